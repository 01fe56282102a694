// The back end for tests and automation: no window, no audio device, no
// pacing. A virtual clock advances 1/60 s per flip.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat::detail {
namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const DisplayOptions& o) : start_(o.clockStart >= 0 ? o.clockStart : 0.0) {}
    bool Headless() const override { return true; }
    void SetMode(int32_t, int32_t) override {}
    void RestoreMode() override {}
    void Present(const uint32_t*, int32_t, int32_t) override { ++flips_; }
    void PollEvents() override {}
    void MessageBox(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    // Worked out from the flip count rather than summed, so that sixty
    // flips are exactly one second and midnight comes back to 0.
    double Clock() override {
        double t = start_ + static_cast<double>(flips_) / 60.0;
        return std::fmod(t, 86400.0);
    }
    void RestartClock() override { flips_ = 0; }

private:
    double start_;
    uint64_t flips_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const DisplayOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace plat::detail
