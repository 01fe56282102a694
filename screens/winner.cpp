#include "screens/winner.h"

#include <string>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/settings/settings.h"
#include "platform/types.h"
#include "screens/screen_parts.h"

namespace {

// Anchors of the hidden images Image3 and Image2.
constexpr int32_t kMarkerX = 32, kRowX = 168, kAnchorTop = 80;
constexpr int32_t kRowRoom = 29;  // icons between x 168 and 632

}  // namespace

WinRow WinRowFor(int32_t wins) {
    if (wins <= kRowRoom) return {wins > 0 ? wins : 0, false};
    // The count's digits take the place of as many icons, so the row still
    // ends at x 632.
    const int32_t digits = int32_t(std::to_string(wins).size());
    return {kRowRoom - digits, true};
}

void bltWinner(const plat::Surface* sprites, plat::Rect& r) {
    if (sprites == nullptr) return;
    for (int i = 1; i <= 4; ++i) {
        r.top = 16 * (i - 1);
        r.bottom = 16 * i;
        r.right = 16;
        const int32_t y = kAnchorTop - 40 + 16 * (i - 1) + ScreenTop;
        if (RoundWinner[i - 1] == True) BltFast(*BackBuffer, kMarkerX, y, *sprites, r, DDBLTFAST_SRCCOLORKEY_WAIT);
        const WinRow row = WinRowFor(Wins[i - 1]);
        for (int32_t j = 0; j < row.icons; ++j)
            BltFast(*BackBuffer, kRowX + 16 * j, y, *sprites, r, DDBLTFAST_SRCCOLORKEY_WAIT);
        if (row.count) {
            // In the colour of the player's name on the same row.
            const PlayerLabel& c = kPlayerLabels[i - 1];
            DrawFontText(std::to_string(Wins[i - 1]), int16_t(kRowX + 16 * row.icons), int16_t(y), c.slot, c.colour);
        }
    }
}
