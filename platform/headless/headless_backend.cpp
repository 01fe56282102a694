// The back end for tests and automation: no window, no audio device, no
// pacing. A virtual clock advances 1/60 s per flip.
#include <cstdio>

#include "platform/backend.h"
#include "platform/window.h"

namespace plat::detail {
namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const DisplayOptions& o) : clock_(o.clockStart >= 0 ? o.clockStart : 0.0) {}
    bool Headless() const override { return true; }
    void SetMode(int32_t, int32_t) override {}
    void RestoreMode() override {}
    void Present(const uint32_t*, int32_t, int32_t) override {
        clock_ += 1.0 / 60.0;
        if (clock_ >= 86400.0) clock_ -= 86400.0;
    }
    void PollEvents() override {}
    void MessageBox(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    double Clock() override { return clock_; }

private:
    double clock_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const DisplayOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace plat::detail
