/*
 * Draws one player's share of the battle frame: the tile on the playfield, then four status lines.
 * BltEvents calls DrawMan first, only for a player marked as shown, yields, and then calls
 * DrawText_G whether or not the tile was drawn. Both take their data from the ManRecord and their
 * position from the shared view or ScreenTop.
 */
#include "battle/man_drawing.h"

#include <cmath>
#include <string>
#include <string_view>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/settings/settings.h"
#include "platform/window.h"
#include "round/round_view.h"
#include "round/rule_words.h"

namespace {

bool IsPlainMode(std::string_view m) { return m == mode::Normal || m == mode::Die; }

// First walking column of each facing.
int FacingColumn(std::string_view direction) {
    if (direction == facing::Left) return 2;
    if (direction == facing::Up) return 4;
    if (direction == facing::Right) return 6;
    return 0;  // down
}

// "BOMB:05", "POW :12": numbers of one digit get a leading zero.
std::string NumberLine(const char* label, int value) {
    return std::string(label) + (value <= 9 ? "0" : "") + std::to_string(value);
}

}  // namespace

void DrawMan(int p, const ManRecord& m) {
    plat::Rect tile;
    if (m.Dead == False) {
        // Each facing has two columns, each player a row: player 2 facing left with AnimFrame 1
        // gets column 3, so the tile {48, 16, 64, 32}.
        const int n = FacingColumn(m.Direction) + m.AnimFrame;
        tile = {16 * n, 16 * (p - 1), 16 * n + 16, 16 * p};
    } else {
        // The dead tiles don't depend on p, so every player shares these two.
        tile = m.AnimFrame == 0 ? plat::Rect{80, 80, 96, 96} : plat::Rect{80, 96, 96, 112};
    }
    RoundView& v = View();
    BltFast(*BackBuffer, v.PlayfieldX + 16 * m.X, v.PlayfieldY + 16 * m.Y, *v.SpriteSheet, tile,
            DDBLTFAST_SRCCOLORKEY_WAIT);
}

void DrawText_G(int p, const ManRecord& m, int pulse) {
    // Columns are 160 pixels apart: player 1 starts at 16, player 4 at 496.
    const int16_t x = static_cast<int16_t>(160 * p - 144);

    // These values stand for plain modes and for any ModeClass outside 1 to 4.
    int32_t slot = 15;
    uint32_t colour = 0;
    if (!IsPlainMode(m.Mode)) {
        const uint32_t v = static_cast<uint32_t>(pulse);
        switch (m.ModeClass) {
            case 1:
                slot = 17;
                colour = plat::Rgb(v, 0, 0);
                break;
            case 2:
                slot = 19;
                colour = plat::Rgb(v, v, 0);
                break;
            case 3: {
                // Halves go to the even neighbour: 54, 108, 161 for the pulses.
                const auto g = static_cast<uint32_t>(std::nearbyint(pulse / 1.58));
                slot = 18;
                colour = plat::Rgb(0, g, v);
                break;
            }
            case 4:
                slot = 16;
                colour = plat::Rgb(0, v, 0);
                break;
            default: break;  // no group: drawn like NORMAL
        }
    }
    DrawFontText(m.Mode, x, static_cast<int16_t>(ScreenTop + 304), slot, colour);

    // Slots 20 to 23, one for each player.
    const int32_t own = 19 + p;
    DrawFontText(NumberLine("BOMB:", m.Bombs), x, static_cast<int16_t>(ScreenTop + 320), own, 0);
    DrawFontText(NumberLine("POW :", m.Power), x, static_cast<int16_t>(ScreenTop + 336), own, 0);
    DrawFontText(NumberLine("TIME:", m.ModeTimer), x, static_cast<int16_t>(ScreenTop + 352), own, 0);
}
