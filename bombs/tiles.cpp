/*
 * Copies bomb and fire tiles into the back buffer, 16 pixels to a cell, and marks the cells where
 * fire lies on top so that repeats within one bomb pass are skipped.
 */
#include "bombs/tiles.h"

#include <cstring>

#include "app/display.h"
#include "round/round_state.h"
#include "round/round_view.h"

namespace {

bool drawing = false;
// The cells whose last copy in this pass was the fire tile.
bool fireOnTop[kMapHeight][kMapWidth];

bool OnMap(int x, int y) { return x >= 0 && y >= 0 && x < kMapWidth && y < kMapHeight; }

void CopyTile(int x, int y, const plat::Rect& tile) {
    RoundView& s = View();
    BltFast(*BackBuffer, s.PlayfieldX + 16 * x, s.PlayfieldY + 16 * y, *s.SpriteSheet, tile,
            DDBLTFAST_SRCCOLORKEY_WAIT);
}

}  // namespace

BombDrawing::BombDrawing(bool on) : on_(on) {
    if (!on_) return;
    // Marks left from the last pass would keep fire out of the new frame.
    std::memset(fireOnTop, 0, sizeof fireOnTop);
    drawing = true;
}

BombDrawing::~BombDrawing() {
    if (on_) drawing = false;
}

void DrawBombTile(int x, int y, uint8_t spriteFrame, bool warning) {
    const int left = 16 * spriteFrame, top = warning ? 96 : 80;
    CopyTile(x, y, {left, top, left + 16, top + 16});
    // The bomb now covers the fire, so later fire here must be copied again.
    if (OnMap(x, y)) fireOnTop[y][x] = false;
}

void DrawFireTile(int x, int y) {
    const bool tracked = drawing && OnMap(x, y);
    if (tracked && fireOnTop[y][x]) return;
    CopyTile(x, y, {64, 80, 80, 96});
    if (tracked) fireOnTop[y][x] = true;
}
