/*
 * Supplies the player label table, the palette glow, the round heading and the key legend to the
 * screens that draw them. The legend's caps are copied to BackBuffer, its texts go through
 * DrawFontText, and no helper here flips, so showing the result is left to the caller.
 */
#include "screens/screen_parts.h"

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "platform/types.h"

const PlayerLabel kPlayerLabels[4] = {
    {"GREEN", 16, plat::Rgb(0, 255, 0)},
    {"RED", 17, plat::Rgb(255, 0, 0)},
    {"BLUE", 18, plat::Rgb(0, 164, 255)},
    {"YELLOW", 23, plat::Rgb(255, 255, 0)},
};

uint32_t GlowColour(int16_t counter) {
    if (counter <= 7) return plat::Rgb(170, 170, 0);
    if (counter <= 14) return plat::Rgb(210, 210, 0);
    return plat::Rgb(255, 255, 0);
}

void StepGlow(int16_t& counter) {
    ++counter;
    if (counter >= 22) counter = 0;
    // The counter is wrapped before it is used: 21 becomes 0, and the colour drops from full
    // yellow to (170, 170, 0).
    PaletteEntries[19] = RgbToPaletteEntry(GlowColour(counter));
    UploadPalette();
}

std::string RoundHeaderText(int32_t roundNo) {
    std::string n = std::to_string(roundNo);
    // 7 becomes 007, 42 becomes 042, and 100 is written as it is.
    if (roundNo < 10) return "ROUND  00" + n;
    if (roundNo <= 99) return "ROUND  0" + n;
    return "ROUND  " + n;
}

void DrawRoundHeader() { DrawFontText(RoundHeaderText(RoundNo), 348, int16_t(ScreenTop + 0), 15, kWhite); }

void DrawLegend(const plat::Surface& sprites, int32_t flags) {
    plat::Surface& bb = *BackBuffer;
    BltFast(bb, 4, ScreenTop + 332, sprites, kWideCap, flags);
    DrawFontText("ENT", 16, int16_t(ScreenTop + 335), 15, kWhite);
    BltFast(bb, 4, ScreenTop + 357, sprites, kWideCap, flags);
    DrawFontText("ESC", 16, int16_t(ScreenTop + 360), 15, kWhite);
    DrawFontText("GAME START", 104, int16_t(ScreenTop + 336), 15, kWhite);
    DrawFontText("GAME END", 104, int16_t(ScreenTop + 360), 15, kWhite);
}
