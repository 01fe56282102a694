#include "platform/surface.h"

#include <algorithm>
#include <cstring>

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
    return NearestEntry(palette, uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF),
                        uint8_t((colour >> 16) & 0xFF));
}

void Blt(Surface& dst, int32_t x, int32_t y, const Surface& src, const Rect& r, bool keyed) {
    // Clip the source rectangle to the source, then the destination.
    int32_t sl = std::max(r.left, 0), st = std::max(r.top, 0);
    int32_t sr = std::min(r.right, src.width), sb = std::min(r.bottom, src.height);
    int32_t dx = x + (sl - r.left), dy = y + (st - r.top);
    if (dx < 0) { sl -= dx; dx = 0; }
    if (dy < 0) { st -= dy; dy = 0; }
    sr = std::min(sr, sl + (dst.width - dx));
    sb = std::min(sb, st + (dst.height - dy));
    int32_t w = sr - sl, h = sb - st;
    if (w <= 0 || h <= 0) return;

    if (!keyed || !src.hasColorKey) {
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(dst.Row(dy + row) + dx, src.Row(st + row) + sl, static_cast<size_t>(w));
        return;
    }
    const uint8_t lo = src.colorKeyLow, hi = src.colorKeyHigh;
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* s = src.Row(st + row) + sl;
        uint8_t* d = dst.Row(dy + row) + dx;
        if (lo == 0 && hi == 0) {
            // The usual key: index 0 transparent. Branch-free so it vectorises.
            for (int32_t i = 0; i < w; ++i) d[i] = s[i] != 0 ? s[i] : d[i];
        } else {
            for (int32_t i = 0; i < w; ++i)
                if (s[i] < lo || s[i] > hi) d[i] = s[i];
        }
    }
}

namespace {
void FillClipped(Surface& s, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t index) {
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, s.width);
    b = std::min(b, s.height);
    if (l >= r || t >= b) return;
    for (int32_t y = t; y < b; ++y) std::memset(s.Row(y) + l, index, static_cast<size_t>(r - l));
}
}  // namespace

void DrawBox(Surface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t l = std::min(x1, x2), r = std::max(x1, x2);
    int32_t t = std::min(y1, y2), b = std::max(y1, y2);
    if (l >= r || t >= b) return;
    const Palette* pal = dst.palette.get();
    FillClipped(dst, l, t, r, b, NearestEntry(pal, dst.fillColor));
    int32_t w = std::max(dst.drawWidth, 0);
    if (w == 0) return;
    uint8_t fore = NearestEntry(pal, dst.foreColor);
    FillClipped(dst, l, t, r, std::min(t + w, b), fore);
    FillClipped(dst, l, std::max(b - w, t), r, b, fore);
    FillClipped(dst, l, t, std::min(l + w, r), b, fore);
    FillClipped(dst, std::max(r - w, l), t, r, b, fore);
}

}  // namespace plat
