#include "platform/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat {

Surface MakeSurface(int32_t width, int32_t height) {
    Surface s;
    s.width = std::max(0, width);
    s.height = std::max(0, height);
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
    return s;
}

uint8_t NearestEntry(const Palette* palette, uint8_t r, uint8_t g, uint8_t b) {
    if (palette == nullptr) return 0;
    int best = 0;
    int32_t bestDist = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette->entries[i];
        int32_t dr = int32_t(e.red) - r, dg = int32_t(e.green) - g, db = int32_t(e.blue) - b;
        int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t NearestEntry(const Palette* palette, uint32_t colour) {
    return NearestEntry(palette, uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF));
}

namespace {
// Sixteen pixels at once through the compiler's portable vector types
// (SSE2 on x86-64, NEON on ARM): the source where it is not 0, else what
// is there. A plain loop is not vectorised at -O2.
using Pixels16 = uint8_t __attribute__((vector_size(16)));

inline void KeyedRun16(uint8_t* d, const uint8_t* s) {
    Pixels16 sv, dv;
    std::memcpy(&sv, s, 16);
    std::memcpy(&dv, d, 16);
    const Pixels16 transparent = reinterpret_cast<Pixels16>(sv == 0);
    const Pixels16 out = sv | (dv & transparent);
    std::memcpy(d, &out, 16);
}
}  // namespace

void Blt(Surface& dst, int32_t x, int32_t y, const Surface& src, const Rect& r, bool keyed) {
    // Clip in 64 bits: a rectangle or position near the ends of the 32-bit
    // range must clip, not wrap around.
    int64_t sl = std::max<int64_t>(r.left, 0), st = std::max<int64_t>(r.top, 0);
    int64_t sr = std::min<int64_t>(r.right, src.width), sb = std::min<int64_t>(r.bottom, src.height);
    int64_t dx = int64_t(x) + (sl - r.left), dy = int64_t(y) + (st - r.top);
    if (dx < 0) {
        sl -= dx;
        dx = 0;
    }
    if (dy < 0) {
        st -= dy;
        dy = 0;
    }
    sr = std::min<int64_t>(sr, sl + (dst.width - dx));
    sb = std::min<int64_t>(sb, st + (dst.height - dy));
    const int64_t w = sr - sl, h = sb - st;
    if (w <= 0 || h <= 0) return;

    // A copy within one surface reads what it has not yet overwritten.
    std::vector<uint8_t> copy;
    const uint8_t* base = src.pixels.data();
    int64_t pitch = src.width;
    if (&src == &dst) {
        copy.resize(static_cast<size_t>(w * h));
        for (int64_t row = 0; row < h; ++row)
            std::memcpy(copy.data() + row * w, base + (st + row) * pitch + sl, static_cast<size_t>(w));
        base = copy.data();
        pitch = w;
        sl = st = 0;
    }
    auto srcRow = [&](int64_t row) { return base + (st + row) * pitch + sl; };
    auto dstRow = [&](int64_t row) { return dst.pixels.data() + (dy + row) * dst.width + dx; };

    if (!keyed || !src.hasColorKey) {
        if (w == 16) {
            // The arena's tiles: a fixed-size copy the compiler turns into
            // one 16-byte move instead of a call per row.
            for (int64_t row = 0; row < h; ++row) std::memcpy(dstRow(row), srcRow(row), 16);
            return;
        }
        for (int64_t row = 0; row < h; ++row) std::memcpy(dstRow(row), srcRow(row), static_cast<size_t>(w));
        return;
    }
    const uint8_t lo = src.colorKeyLow, hi = src.colorKeyHigh;
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* s = srcRow(row);
        uint8_t* d = dstRow(row);
        if (lo == 0 && hi == 0) {
            // The usual key: index 0 transparent. Branch-free, and in blocks
            // of a fixed 16 so that the compiler vectorises it at -O2 too.
            int64_t i = 0;
            for (; i + 16 <= w; i += 16) KeyedRun16(d + i, s + i);
            for (; i < w; ++i) d[i] = s[i] != 0 ? s[i] : d[i];
        } else {
            for (int64_t i = 0; i < w; ++i)
                if (s[i] < lo || s[i] > hi) d[i] = s[i];
        }
    }
}

namespace {
void FillClipped(Surface& s, int64_t l, int64_t t, int64_t r, int64_t b, uint8_t index) {
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    r = std::min<int64_t>(r, s.width);
    b = std::min<int64_t>(b, s.height);
    if (l >= r || t >= b) return;
    for (int64_t y = t; y < b; ++y) std::memset(s.Row(static_cast<int32_t>(y)) + l, index, static_cast<size_t>(r - l));
}
}  // namespace

void FillBox(Surface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t l = std::min(x1, x2), r = std::max(x1, x2);
    const int64_t t = std::min(y1, y2), b = std::max(y1, y2);
    if (l >= r || t >= b) return;
    const Palette* pal = dst.palette.get();
    FillClipped(dst, l, t, r, b, NearestEntry(pal, dst.fillColor));
    if (dst.drawWidth <= 0) return;
    // An outline wider than half the box just covers it.
    const int64_t wx = std::min<int64_t>(dst.drawWidth, r - l);
    const int64_t wy = std::min<int64_t>(dst.drawWidth, b - t);
    const uint8_t fore = NearestEntry(pal, dst.foreColor);
    FillClipped(dst, l, t, r, t + wy, fore);
    FillClipped(dst, l, b - wy, r, b, fore);
    FillClipped(dst, l, t, l + wx, b, fore);
    FillClipped(dst, r - wx, t, r, b, fore);
}

}  // namespace plat
