#include "platform/display.h"

#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Indices to 0x00RRGGBB through a 256-entry table. The table is local, so
// the compiler knows the stores cannot change it. What costs is one table
// read and one store per pixel; with SSE2 (every x86-64) eight indices come
// in one 64-bit load and leave as two 16-byte stores of four pixels.
void ConvertThroughPalette(const uint8_t* src, const Palette& palette, uint32_t* dst, size_t n) {
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette.entries[i];
        lut[i] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
    }
    size_t i = 0;
#if defined(__SSE2__)
    auto four = [&lut](uint64_t s, int shift) {
        const __m128i a = _mm_cvtsi32_si128(static_cast<int>(lut[(s >> shift) & 0xFF]));
        const __m128i b = _mm_cvtsi32_si128(static_cast<int>(lut[(s >> (shift + 8)) & 0xFF]));
        const __m128i c = _mm_cvtsi32_si128(static_cast<int>(lut[(s >> (shift + 16)) & 0xFF]));
        const __m128i d = _mm_cvtsi32_si128(static_cast<int>(lut[(s >> (shift + 24)) & 0xFF]));
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
    };
    // Sixteen a round, so the table reads of two loads overlap.
    for (; i + 16 <= n; i += 16) {
        uint64_t s, t;
        std::memcpy(&s, src + i, 8);  // little-endian: the first index is the lowest byte
        std::memcpy(&t, src + i + 8, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four(s, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), four(s, 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), four(t, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), four(t, 32));
    }
#else
    for (; i + 4 <= n; i += 4) {
        const uint32_t p0 = lut[src[i]], p1 = lut[src[i + 1]], p2 = lut[src[i + 2]], p3 = lut[src[i + 3]];
        dst[i] = p0;
        dst[i + 1] = p1;
        dst[i + 2] = p2;
        dst[i + 3] = p3;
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
