// Text in the game's own 16 x 16 bitmap font (FontSurface) and the logo.
#pragma once

#include <cstdint>
#include <string_view>

// Draws `text` at (x, y) of BackBuffer in colour slot `slot` (15-23). A
// colour other than 0 first becomes the slot's colour (uploading entries 0
// to 20 when it changed).
void DrawFontText(std::string_view text, int16_t x, int16_t y, int32_t slot, uint32_t colour);
// `text` in small glyphs, for labels that do not fit a cap at full size:
// the ink of each glyph (its 12 x 14 middle) squeezed into 5 x 7 pixels, a
// pixel inked when any pixel of its part is, with one blank column after
// each glyph. The same slots and colours as DrawFontText.
constexpr int32_t kSmallInkWidth = 5, kSmallGlyphAdvance = 6, kSmallGlyphHeight = 7;
void DrawSmallFontText(std::string_view text, int16_t x, int16_t y, int32_t slot, uint32_t colour);
// `text` in glyphs `scale` times the font's size (each pixel a scale x
// scale block), a glyph every 16 x scale pixels; the same slots and colours.
void DrawLargeFontText(std::string_view text, int16_t x, int16_t y, int32_t scale, int32_t slot, uint32_t colour);
// Whether the font has a glyph of its own for `c` (digits, capitals, the
// blank and a few signs); any other character is drawn as one "other" glyph.
bool FontHasGlyph(char32_t c);
void DrawLogo();
void DrawLogoRow(int16_t x, int16_t y, std::string_view pattern);
