// 8-bit surfaces with an attached palette: the stand-in for the old display
// component's off-screen and flip-chain surfaces.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace plat {

// A palette object. Surfaces that share one (the flip chain and the font
// surface) see a change of its entries at once.
struct Palette {
    std::array<PaletteEntry, 256> entries{};
};

// The system font object: a face name as the game names it (it may be a
// Japanese name such as "ＭＳ ゴシック"), a size in points, boldness and the
// character set the form asked for (128 Japanese, 255 OEM, 0 western).
struct FontSpec {
    std::string face;
    double size = 12.0;
    bool bold = false;
    int charset = 0;
    bool operator==(const FontSpec&) const = default;
};

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;       // row after row, pitch == width
    std::shared_ptr<Palette> palette;  // may be null: then colours map to entry 0

    // Source colour key: indices in [colorKeyLow, colorKeyHigh] are skipped
    // by keyed copies.
    bool hasColorKey = false;
    uint8_t colorKeyLow = 0;
    uint8_t colorKeyHigh = 0;

    // Drawing state; it belongs to the surface and is kept until changed.
    uint32_t foreColor = 0;
    uint32_t fillColor = 0;
    FontSpec font;
    bool fontTransparent = false;
    int32_t drawWidth = 1;

    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// A surface of the given size, all pixels 0.
Surface MakeSurface(int32_t width, int32_t height);

// The palette index a colour value shows as: the entry with the smallest
// squared RGB distance, the lowest index on a tie. A null palette gives 0.
uint8_t NearestEntry(const Palette* palette, uint32_t colour);
uint8_t NearestEntry(const Palette* palette, uint8_t r, uint8_t g, uint8_t b);

// Fast copy of rectangle `r` of `src` to (x, y) of `dst`, clipped to both
// surfaces: whatever lies outside either one is neither read nor written.
// With `keyed`, source pixels inside the source's colour key are skipped
// (a source without a key copies everything).
void Blt(Surface& dst, int32_t x, int32_t y, const Surface& src, const Rect& r, bool keyed);

// Box with corners in any order, covering [min x, max x) x [min y, max y):
// like the old component's rectangle, the larger edges are not drawn.
// Filled with the fill colour and outlined drawWidth pixels wide in the fore
// colour, both mapped through the surface's palette. Clipped to the surface.
void FillBox(Surface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Text through the system font object of the surface (platform/font.cpp):
// top-left of the text at (x, y), monochrome, in the fore colour; with
// fontTransparent false the cells are first filled with the fill colour.
// UTF-8 in; clipped to the surface.
void RenderText(Surface& dst, int32_t x, int32_t y, std::string_view utf8);

}  // namespace plat
