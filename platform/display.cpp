#include "platform/display.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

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
    std::string title = "PYROKIT";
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
// Indices to 0x00RRGGBB. What costs is one table read and one store per
// pixel, so two neighbouring indices are looked up together in a table of
// all 65536 pairs. The pair table is built again only when the colours
// change (a few times a second at most: the glow, the status lines'
// pulse), and a frame uses few pairs, so its lines stay in the cache.
struct PairTable {
    uint32_t colours[256] = {};
    std::vector<uint64_t> pairs;  // index pair (low byte first) -> two pixels
};

void ConvertThroughPalette(const uint8_t* src, const Palette& palette, uint32_t* dst, size_t n) {
    static PairTable table;
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette.entries[i];
        lut[i] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
    }
    if (table.pairs.empty() || std::memcmp(lut, table.colours, sizeof lut) != 0) {
        std::memcpy(table.colours, lut, sizeof lut);
        table.pairs.resize(65536);
        uint64_t* p = table.pairs.data();
        for (int hi = 0; hi < 256; ++hi)
            for (int lo = 0; lo < 256; ++lo) *p++ = (uint64_t(lut[hi]) << 32) | lut[lo];
    }
    size_t i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight pixels a round, four table reads in flight (sixteen a round
    // measured slower). Little-endian: the first index is the lowest byte,
    // and the first pixel of a pair the lower half of its entry.
    const uint64_t* pairs = table.pairs.data();
    for (; i + 8 <= n; i += 8) {
        uint64_t s;
        std::memcpy(&s, src + i, 8);
        const uint64_t a = pairs[s & 0xFFFF], b = pairs[(s >> 16) & 0xFFFF];
        const uint64_t c = pairs[(s >> 32) & 0xFFFF], d = pairs[s >> 48];
        std::memcpy(dst + i, &a, 8);
        std::memcpy(dst + i + 2, &b, 8);
        std::memcpy(dst + i + 4, &c, 8);
        std::memcpy(dst + i + 6, &d, 8);
    }
#endif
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
#ifdef __EMSCRIPTEN__
    d.backend = options.headless ? detail::MakeHeadlessBackend(options) : detail::MakeWebBackend(options);
#else
    d.backend = options.headless ? detail::MakeHeadlessBackend(options) : detail::MakeSdlBackend(options);
#endif
    if (d.title != "PYROKIT") d.backend->SetTitle(d.title);
}

void SetWindowTitle(const std::string& title) {
    DisplayState& d = ds();
    if (title == d.title) return;
    d.title = title;
    if (d.backend) d.backend->SetTitle(title);
}

const std::string& WindowTitle() { return ds().title; }

bool DisplayIsOpen() { return ds().backend != nullptr; }
bool DisplayIsHeadless() { return ds().backend && ds().backend->Headless(); }
bool ClockIsFrameClock() { return ds().frameClock || DisplayIsHeadless(); }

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
    // Through a pointer the optimisers cannot see through, so that the loop
    // stays in a function of its own: the web build rewrites this one (it
    // suspends in the back end's Present) and its loops run slower there.
    static void (*volatile convert)(const uint8_t*, const Palette&, uint32_t*, size_t) = ConvertThroughPalette;
    convert(back.pixels.data(), palette, d.shown.data(), d.shown.size());
    d.backend->Present(d.shown.data(), d.width, d.height);
    ++d.flips;
}

void SetWindowIcon(std::vector<uint32_t> pixels, int32_t size) {
    if (size <= 0 || pixels.size() != static_cast<size_t>(size) * size)
        throw Error(err::InvalidParams, "window icon: the pixels are no square of the size given");
    if (ds().backend) ds().backend->SetIcon(std::move(pixels), size);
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

void RestartFrameClock() {
    DisplayState& d = ds();
    d.flips = 0;
    if (d.backend) d.backend->RestartClock();
}

namespace detail {
double SystemClockSeconds() { return WallClockSeconds(); }
}  // namespace detail

}  // namespace plat
