// Surfaces: clipped and keyed copies, boxes, and the nearest palette entry.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "platform/surface.h"

namespace {

// Checks Blt, FillBox and NearestEntry on surfaces of a few pixels, where the right answer can be
// worked out for each pixel. Slow, plain models, Expected and ExpectedBox, compute the result in
// 64-bit arithmetic, and the whole pixel buffer is compared, so a stray write shows as well as a
// missing one. The value below marks pixels that must stay as they were; it differs from the
// pattern's indices 0 to 9 and from the two box colours.
constexpr uint8_t kUntouched = 0xEE;

// Neighbouring pixels differ, so a copy that is off by one shows. At width 5 the rows alternate
// between 0 to 4 and 5 to 9.
plat::Surface Pattern(int32_t w, int32_t h) {
    plat::Surface s = plat::MakeSurface(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.Row(y)[x] = static_cast<uint8_t>((x + 5 * y) % 10);
    return s;
}

plat::Surface Filled(int32_t w, int32_t h, uint8_t v) {
    plat::Surface s = plat::MakeSurface(w, h);
    std::fill(s.pixels.begin(), s.pixels.end(), v);
    return s;
}

// What a copy must give, pixel by pixel: a destination pixel shows the
// source pixel that lands on it when that pixel lies in the rectangle and in
// the source, and is not skipped by the key.
plat::Surface Expected(const plat::Surface& before, int32_t x, int32_t y, const plat::Surface& src, const plat::Rect& r,
                       bool keyed) {
    plat::Surface out = before;
    // The coordinates are 64-bit because the cases reach the ends of the 32-bit range: X -
    // INT32_MIN is already 2147483648 at X = 0.
    for (int64_t Y = 0; Y < out.height; ++Y) {
        for (int64_t X = 0; X < out.width; ++X) {
            // Maps a destination pixel back to the source. With x = -2 and r.left = 0, column 0
            // shows source column 2.
            int64_t sx = X - x + r.left, sy = Y - y + r.top;
            // Right and bottom are exclusive, so an empty or inverted rectangle lets no pixel
            // through.
            if (sx < r.left || sx >= r.right || sy < r.top || sy >= r.bottom) continue;
            // This must come before the read below, since the rectangle may reach outside the
            // source.
            if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
            uint8_t v = src.Row(int32_t(sy))[sx];
            // Both ends of the key range are transparent. Skipping needs the keyed flag and a
            // source that has a key.
            if (keyed && src.hasColorKey && v >= src.colorKeyLow && v <= src.colorKeyHigh) continue;
            out.Row(int32_t(Y))[X] = v;
        }
    }
    return out;
}

// x and y say where the rectangle's top-left corner lands in the destination, even when that
// corner lies outside the source.
struct BltCase {
    const char* what;
    int32_t x, y;
    plat::Rect r;
};

// Chosen for a 5 by 4 source and a 7 by 6 destination. When the rectangle starts before the
// source, the picture shifts: with x = 1 and left = -2, source column 0 lands in column 3.
const BltCase kBltCases[] = {
    {"whole source inside", 1, 1, {0, 0, 5, 4}},
    {"part of the source", 2, 1, {1, 1, 4, 3}},
    {"negative position", -2, -1, {0, 0, 5, 4}},
    {"over the right and bottom edges", 5, 4, {0, 0, 5, 4}},
    {"rectangle starts before the source", 1, 1, {-2, -1, 3, 2}},
    {"rectangle runs past the source", 0, 0, {3, 2, 9, 8}},
    {"rectangle larger than the source on all sides", -1, -1, {-3, -3, 8, 8}},
    {"wholly right of the destination", 7, 0, {0, 0, 5, 4}},
    {"wholly left of the destination", -5, 0, {0, 0, 5, 4}},
    {"wholly below the destination", 0, 6, {0, 0, 5, 4}},
    {"wholly above the destination", 0, -4, {0, 0, 5, 4}},
    {"wholly outside the source", 0, 0, {5, 0, 8, 4}},
    {"wholly before the source", 2, 2, {-3, -3, 0, 0}},
    {"empty rectangle", 1, 1, {3, 3, 3, 3}},
    {"inverted rectangle", 1, 1, {4, 3, 1, 1}},
    {"far negative position", INT32_MIN, INT32_MIN, {0, 0, 5, 4}},
    {"far positive position", INT32_MAX, INT32_MAX, {0, 0, 5, 4}},
    {"rectangle spanning the whole range", 0, 0, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
    {"range-wide rectangle placed to show the source",
     INT32_MIN + 1,
     INT32_MIN + 1,
     {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX}},
};

// keyed is what the caller asks of Blt, hasKey is what the source carries. The modes include each
// without the other, and both of those must copy every index.
struct KeyMode {
    const char* what;
    bool keyed;
    bool hasKey;
    uint8_t lo, hi;
};

const KeyMode kKeyModes[] = {
    {"plain copy of a keyed source", false, true, 0, 0},
    {"keyed, index 0 transparent", true, true, 0, 0},
    {"keyed, indices 3 to 5 transparent", true, true, 3, 5},
    {"keyed copy of a source without a key", true, false, 0, 0},
};

TEST(Blt, ClipsToBothSurfacesPixelExactly) {
    for (const KeyMode& k : kKeyModes) {
        for (const BltCase& c : kBltCases) {
            plat::Surface src = Pattern(5, 4);
            src.hasColorKey = k.hasKey;
            src.colorKeyLow = k.lo;
            src.colorKeyHigh = k.hi;
            plat::Surface dst = Filled(7, 6, kUntouched);
            // Worked out before Blt changes dst.
            plat::Surface want = Expected(dst, c.x, c.y, src, c.r, k.keyed);
            plat::Blt(dst, c.x, c.y, src, c.r, k.keyed);
            EXPECT_EQ(dst.pixels, want.pixels) << c.what << " / " << k.what;
        }
    }
}

TEST(Blt, KeyedCopySkipsOnlyKeyIndices) {
    plat::Surface src = Pattern(5, 4);  // holds every index 0 to 9
    // The key bounds keep their defaults, which the loop below expects to cover index 0 alone.
    src.hasColorKey = true;
    plat::Surface dst = Filled(5, 4, kUntouched);
    plat::Blt(dst, 0, 0, src, {0, 0, 5, 4}, true);
    int zeros = 0;
    for (size_t i = 0; i < src.pixels.size(); ++i) {
        if (src.pixels[i] == 0) {
            ++zeros;
            EXPECT_EQ(dst.pixels[i], kUntouched);
        } else {
            EXPECT_EQ(dst.pixels[i], src.pixels[i]);
        }
    }
    // Guards against a pattern without zeros, with which the skipping would go untested.
    EXPECT_GT(zeros, 0);
}

TEST(Blt, CopyWithinOneSurfaceReadsTheOriginal) {
    // The areas overlap, so a simple forward copy would read pixels it had already written: moved
    // down and right, (0,0) lands on (1,1), which is itself the source of (2,2).
    const BltCase cases[] = {
        {"down and right over itself", 1, 1, {0, 0, 4, 3}},
        {"up and left over itself", 0, 0, {1, 1, 6, 5}},
        {"along a row", 2, 0, {0, 0, 4, 5}},
    };
    for (const BltCase& c : cases) {
        for (bool keyed : {false, true}) {
            plat::Surface s = Pattern(6, 5);
            s.hasColorKey = true;
            // Taken while s still holds the original pixels; Blt then overwrites s in place.
            plat::Surface want = Expected(s, c.x, c.y, s, c.r, keyed);
            plat::Blt(s, c.x, c.y, s, c.r, keyed);
            EXPECT_EQ(s.pixels, want.pixels) << c.what << (keyed ? " keyed" : "");
        }
    }
}

// A palette where entry i is grey i, so colours name their index.
std::shared_ptr<plat::Palette> Greys() {
    auto p = std::make_shared<plat::Palette>();
    for (int i = 0; i < 256; ++i) p->entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

// Both grey levels and palette indices, because entry i of Greys is grey i. The expected pixels
// can therefore use them directly.
constexpr uint8_t kFill = 10, kFore = 200;

plat::Surface BoxSurface(int32_t drawWidth) {
    plat::Surface s = Filled(8, 6, kUntouched);
    s.palette = Greys();
    s.fillColor = plat::Rgb(kFill, kFill, kFill);
    s.foreColor = plat::Rgb(kFore, kFore, kFore);
    s.drawWidth = drawWidth;
    return s;
}

// [l, r) x [t, b) filled, its outermost `w` pixels in the fore colour.
std::vector<uint8_t> ExpectedBox(int64_t l, int64_t t, int64_t r, int64_t b, int64_t w) {
    // Same 8 by 6 size as BoxSurface; the two must change together.
    std::vector<uint8_t> out(8 * 6, kUntouched);
    for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 8; ++x) {
            if (x < l || x >= r || y < t || y >= b) continue;
            // The outline is measured from the box's own edges, not from the clipped ones. With l
            // = -2 and w = 1 the left outline is off the surface and column 0 shows the fill. A
            // width of 0 makes no pixel an edge, and a width beyond the box makes all of them one.
            bool edge = x < l + w || x >= r - w || y < t + w || y >= b - w;
            out[size_t(y * 8 + x)] = edge ? kFore : kFill;
        }
    return out;
}

TEST(DrawBox, CornersInAnyOrderGiveTheSameBox) {
    // The same two corners in all four orders; FillBox has to sort x and y separately.
    const int32_t corners[][4] = {{1, 1, 6, 5}, {6, 5, 1, 1}, {6, 1, 1, 5}, {1, 5, 6, 1}};
    for (const auto& c : corners) {
        plat::Surface s = BoxSurface(1);
        plat::FillBox(s, c[0], c[1], c[2], c[3]);
        // Column 6 and row 5, the larger edges, stay as they were.
        EXPECT_EQ(s.pixels, ExpectedBox(1, 1, 6, 5, 1)) << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
    }
}

TEST(DrawBox, OutlineWidthAndClipping) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2, width;
        // The box expected after sorting, with r and b exclusive. It may lie partly off the
        // surface, and four zeros mean nothing is drawn.
        int64_t l, t, r, b;
    } cases[] = {
        {"outline two wide", 0, 0, 7, 6, 2, 0, 0, 7, 6},
        {"no outline at width 0", 1, 1, 6, 5, 0, 1, 1, 6, 5},
        {"outline wider than the box", 2, 2, 5, 4, 9, 2, 2, 5, 4},
        {"top-left corner off the surface", -2, -2, 4, 3, 1, -2, -2, 4, 3},
        {"bottom-right corner off the surface", 5, 3, 11, 9, 1, 5, 3, 11, 9},
        {"covers more than the surface", -3, -3, 20, 20, 1, -3, -3, 20, 20},
        {"wholly off the surface", 9, 0, 12, 4, 1, 9, 0, 12, 4},
        {"empty: both x equal", 3, 1, 3, 5, 1, 0, 0, 0, 0},
        {"the whole 32-bit range", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, INT32_MIN, INT32_MIN, INT32_MAX,
         INT32_MAX},
        {"huge outline width", 0, 0, 8, 6, INT32_MAX, 0, 0, 8, 6},
    };
    for (const Case& c : cases) {
        plat::Surface s = BoxSurface(c.width);
        plat::FillBox(s, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(s.pixels, ExpectedBox(c.l, c.t, c.r, c.b, c.width)) << c.what;
    }
}

TEST(NearestEntry, SmallestDistanceLowestIndexOnATie) {
    plat::Palette p;
    // White fills the other entries, so they are far from the dark colours asked for, and index 0
    // holds the first exact match for white.
    for (auto& e : p.entries) e = {255, 255, 255, 0};
    p.entries[4] = {100, 0, 0, 0};
    p.entries[9] = {120, 0, 0, 0};
    p.entries[2] = {0, 0, 200, 0};
    p.entries[7] = {0, 0, 200, 0};
    struct Case {
        uint32_t colour;
        uint8_t index;
    } cases[] = {
        {plat::Rgb(110, 0, 0), 4},  // equally far from 4 and 9
        {plat::Rgb(111, 0, 0), 9},
        {plat::Rgb(0, 0, 200), 2},      // exact, held by 2 and 7
        {plat::Rgb(255, 255, 255), 0},  // exact, held by most entries
        {plat::Rgb(0, 0, 0), 4},
        {plat::Rgb(0, 0, 120), 2},
        {0xFF000000u | plat::Rgb(120, 0, 0), 9},  // bits above blue are not a colour
    };
    // 110 is 10 away from both entry 4 (100) and entry 9 (120), so the lower index wins; 111 is 11
    // and 9 away, so entry 9 does. Black is nearest to entry 4, at 100 against 120 and 200.
    for (const Case& c : cases) EXPECT_EQ(plat::NearestEntry(&p, c.colour), c.index) << std::hex << c.colour;
    // Without a palette the answer is index 0.
    EXPECT_EQ(plat::NearestEntry(nullptr, plat::Rgb(120, 0, 0)), 0);
}

}  // namespace
