#include "bombs/tiles.h"

#include "app/display.h"
#include "battle/state.h"

namespace {

void CopyTile(int x, int y, const plat::Rect& tile) {
    BattleState& s = Battle();
    BltFast(*BackBuffer, s.PlayfieldX + 16 * x, s.PlayfieldY + 16 * y, *s.SpriteSheet, tile,
            DDBLTFAST_SRCCOLORKEY_WAIT);
}

}  // namespace

void DrawBombTile(int x, int y, uint8_t spriteFrame, bool warning) {
    const int left = 16 * spriteFrame, top = warning ? 96 : 80;
    CopyTile(x, y, {left, top, left + 16, top + 16});
}

void DrawFireTile(int x, int y) { CopyTile(x, y, {64, 80, 80, 96}); }
