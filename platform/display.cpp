#include "platform/display.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"

namespace plat {
namespace {
struct DisplayState {
    std::unique_ptr<detail::Backend> backend;
    std::vector<uint32_t> shown;
    int32_t width = 0;
    int32_t height = 0;
    // With DisplayOptions::frameClock: the clock counts flips, as headless.
    bool frameClock = false;
    double clockStart = 0;
    uint64_t flips = 0;
};

DisplayState& ds() {
    static DisplayState d;
    return d;
}

double WallClockSeconds() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    double frac = duration<double>(now.time_since_epoch()).count();
    frac -= static_cast<double>(static_cast<int64_t>(frac));
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + frac;
}
// Indices to 0x00RRGGBB. The table is local, so the compiler knows the
// stores cannot change it, and four table reads go ahead of their four
// stores: about twice the speed of the one-pixel loop.
void ConvertThroughPalette(const uint8_t* src, const Palette& palette, uint32_t* dst, size_t n) {
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette.entries[i];
        lut[i] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
    }
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t p0 = lut[src[i]], p1 = lut[src[i + 1]], p2 = lut[src[i + 2]],
                       p3 = lut[src[i + 3]];
        dst[i] = p0;
        dst[i + 1] = p1;
        dst[i + 2] = p2;
        dst[i + 3] = p3;
    }
    for (; i < n; ++i) dst[i] = lut[src[i]];
}
}  // namespace

namespace detail {
Backend* ActiveBackend() { return ds().backend.get(); }
}  // namespace detail

void OpenDisplay(const DisplayOptions& options) {
    DisplayState& d = ds();
    d.backend.reset();
    d.shown.clear();
    d.width = d.height = 0;
    d.frameClock = options.frameClock;
    d.clockStart = options.clockStart >= 0 ? options.clockStart : 0.0;
    d.flips = 0;
    d.backend = options.headless ? detail::MakeHeadlessBackend(options) : detail::MakeSdlBackend(options);
}

bool DisplayIsOpen() { return ds().backend != nullptr; }
bool DisplayIsHeadless() { return ds().backend && ds().backend->Headless(); }

void SetDisplayMode(int32_t width, int32_t height) {
    DisplayState& d = ds();
    if (!d.backend) throw Error(err::Generic, "set display mode: the display is not open");
    d.backend->SetMode(width, height);
    d.width = width;
    d.height = height;
    d.shown.assign(static_cast<size_t>(width) * height, 0);
}

void RestoreDisplayMode() {
    if (ds().backend) ds().backend->RestoreMode();
}

void CloseDisplay() {
    DisplayState& d = ds();
    if (d.backend) d.backend->RestoreMode();
    d.backend.reset();
}

void Present(const Surface& back, const Palette& palette) {
    DisplayState& d = ds();
    if (!d.backend) throw Error(err::Generic, "flip: the display is not open");
    if (back.width != d.width || back.height != d.height)
        throw Error(err::Generic, "flip: the back buffer does not match the display mode");
    ConvertThroughPalette(back.pixels.data(), palette, d.shown.data(), d.shown.size());
    d.backend->Present(d.shown.data(), d.width, d.height);
    ++d.flips;
}

const std::vector<uint32_t>& ShownPixels() { return ds().shown; }
int32_t ShownWidth() { return ds().width; }
int32_t ShownHeight() { return ds().height; }

void MessageBoxCritical(const std::string& caption, const std::string& text) {
    if (ds().backend) {
        ds().backend->MessageBox(caption, text);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}

double ClockSeconds() {
    const DisplayState& d = ds();
    if (!d.backend) return WallClockSeconds();
    if (d.frameClock) return std::fmod(d.clockStart + static_cast<double>(d.flips) / 60.0, 86400.0);
    return d.backend->Clock();
}

namespace detail {
double SystemClockSeconds() { return WallClockSeconds(); }
}  // namespace detail

}  // namespace plat
