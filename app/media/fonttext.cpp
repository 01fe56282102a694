#include "app/media/fonttext.h"

#include <string>

#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "platform/types.h"
#include "platform/utf8.h"

namespace {

constexpr int32_t Glyph = 16;
constexpr int32_t BlankLeft = 160;
constexpr int32_t OtherLeft = 176;  // every character the font has no glyph for

struct GlyphPlace {
    int32_t left;
    int32_t row;
};

GlyphPlace PlaceOf(char32_t c) {
    if (c >= U'0' && c <= U'9') return {Glyph * int32_t(c - U'0'), 0};
    // Only capitals have glyphs: small letters fall to the "other" glyph.
    if (c >= U'A' && c <= U'Z') return {Glyph * int32_t(c - U'A'), 1};
    switch (c) {
        case U' ': return {BlankLeft, 0};
        case U'-': return {192, 0};
        case U':': return {208, 0};
        case U';': return {224, 0};
        case U',': return {240, 0};
        case U'.': return {256, 0};
        case U'←': return {272, 0};
        case U'↓': return {288, 0};
        case U'→': return {304, 0};
        case U'↑': return {320, 0};
        default: return {OtherLeft, 0};
    }
}

plat::Surface& Font() {
    if (!FontSurface) throw plat::Error(plat::err::Generic, "bitmap font text: no font surface");
    return *FontSurface;
}

plat::Surface& Back() {
    if (BackBuffer == nullptr) throw plat::Error(plat::err::Generic, "bitmap font text: no back buffer");
    return *BackBuffer;
}

// PYROKIT in dots of two by two quarter tiles ("45" over "12"); each
// letter is three dots wide with one dot between letters, and a blank dot
// leads so the word stands off the screen's edge. The seventh row has no
// partner row below it, so the letters' feet are half dots.
const char* const LogoRows[7] = {
    "  454545  45  45  454545  454545  45  45  454545  454545",
    "  121212  12  12  121212  121212  12  12  121212  121212",
    "  45  45  45  45  45  45  45  45  4545      45      45  ",
    "  12  12  12  12  12  12  12  12  1212      12      12  ",
    "  454545    45    4545    45  45  45  45    45      45  ",
    "  121212    12    1212    12  12  12  12    12      12  ",
    "  45        45    45  45  454545  45  45  454545    45  ",
};

// A slot outside the nine bands would index past the palette copy and read
// glyphs from outside the font: refuse it rather than guess.
void SetSlotColour(int32_t slot, uint32_t colour) {
    if (slot < 15 || slot > 23)
        throw plat::Error(plat::err::InvalidParams,
                          "bitmap font text: colour slot " + std::to_string(slot) + " is not 15 to 23");
    if (colour != 0) {
        plat::PaletteEntry e = RgbToPaletteEntry(colour);
        plat::PaletteEntry& stored = PaletteEntries[size_t(slot)];
        // Uploading only on a change keeps identical calls from rewriting
        // entries 0 to 20 of the display every frame.
        if (stored.red != e.red || stored.green != e.green || stored.blue != e.blue) {
            if (!Palette) throw plat::Error(plat::err::Generic, "bitmap font text: no palette to upload");
            stored = e;
            UploadPalette();
        }
    }
}

}  // namespace

void DrawFontText(std::string_view text, int16_t x, int16_t y, int32_t slot, uint32_t colour) {
    SetSlotColour(slot, colour);
    plat::Surface& font = Font();
    plat::Surface& back = Back();
    const int32_t bandTop = 32 * slot - 480;
    int32_t i = 0;
    for (char32_t c : plat::DecodeUtf8(text)) {
        GlyphPlace g = PlaceOf(c);
        const int32_t top = bandTop + Glyph * g.row;
        plat::Rect r{g.left, top, g.left + Glyph, top + Glyph};
        BltFast(back, int32_t(x) + Glyph * i, y, font, r, DDBLTFAST_SRCCOLORKEY_WAIT);
        ++i;
    }
}

void DrawLargeFontText(std::string_view text, int16_t x, int16_t y, int32_t scale, int32_t slot, uint32_t colour) {
    if (scale < 1 || scale > 8)
        throw plat::Error(plat::err::InvalidParams,
                          "bitmap font text: scale " + std::to_string(scale) + " is not 1 to 8");
    SetSlotColour(slot, colour);
    const plat::Surface& font = Font();
    plat::Surface& back = Back();
    const int32_t bandTop = 32 * slot - 480;
    int32_t i = 0;
    for (char32_t c : plat::DecodeUtf8(text)) {
        const GlyphPlace g = PlaceOf(c);
        const int32_t top = bandTop + Glyph * g.row;
        for (int32_t sy = 0; sy < Glyph; ++sy)
            for (int32_t sx = 0; sx < Glyph; ++sx) {
                const uint8_t ink = font.Row(top + sy)[g.left + sx];
                if (ink == 0) continue;  // the font's colour key
                for (int32_t by = 0; by < scale; ++by)
                    for (int32_t bx = 0; bx < scale; ++bx) {
                        const int32_t dx = x + (Glyph * i + sx) * scale + bx, dy = y + sy * scale + by;
                        if (dx >= 0 && dy >= 0 && dx < back.width && dy < back.height) back.Row(dy)[dx] = ink;
                    }
            }
        ++i;
    }
}

bool FontHasGlyph(char32_t c) { return c == U' ' || PlaceOf(c).left != OtherLeft; }

void DrawSmallFontText(std::string_view text, int16_t x, int16_t y, int32_t slot, uint32_t colour) {
    SetSlotColour(slot, colour);
    const plat::Surface& font = Font();
    plat::Surface& back = Back();
    const int32_t bandTop = 32 * slot - 480;
    int32_t i = 0;
    for (char32_t c : plat::DecodeUtf8(text)) {
        const GlyphPlace g = PlaceOf(c);
        const int32_t left = g.left + 2, top = bandTop + Glyph * g.row + 1;
        for (int32_t ty = 0; ty < kSmallGlyphHeight; ++ty)
            for (int32_t tx = 0; tx < kSmallInkWidth; ++tx) {
                uint8_t ink = 0;
                for (int32_t sy = 2 * ty; sy < 2 * ty + 2; ++sy)
                    for (int32_t sx = tx * 12 / kSmallInkWidth; sx < (tx + 1) * 12 / kSmallInkWidth; ++sx)
                        if (uint8_t p = font.Row(top + sy)[left + sx]; p != 0) ink = p;
                const int32_t dx = x + kSmallGlyphAdvance * i + tx, dy = y + ty;
                if (ink != 0 && dx >= 0 && dy >= 0 && dx < back.width && dy < back.height) back.Row(dy)[dx] = ink;
            }
        ++i;
    }
}

void DrawLogoRow(int16_t x, int16_t y, std::string_view pattern) {
    plat::Surface& font = Font();
    plat::Surface& back = Back();
    int32_t i = 0;
    for (char32_t c : plat::DecodeUtf8(pattern)) {
        int32_t left = BlankLeft, top = 0;
        switch (c) {
            case U'4':
                left = 336;
                top = 0;
                break;
            case U'5':
                left = 340;
                top = 0;
                break;
            case U'1':
                left = 336;
                top = 4;
                break;
            case U'2':
                left = 340;
                top = 4;
                break;
            default: break;
        }
        // An even tile and the odd one after it overlap by a pixel, so the
        // pair makes one 7-pixel dot with a pixel of air before the next.
        int32_t dx = int32_t(x) + 4 * i + (i % 2 == 0 ? 1 : 0);
        BltFast(back, dx, y, font, plat::Rect{left, top, left + 4, top + 4}, DDBLTFAST_SRCCOLORKEY_WAIT);
        ++i;
    }
}

void DrawLogo() {
    static const int16_t Offsets[7] = {0, 4, 9, 13, 18, 22, 27};
    for (int row = 0; row < 7; ++row) DrawLogoRow(0, int16_t(ScreenTop + Offsets[row]), LogoRows[row]);
}
