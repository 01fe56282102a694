// The bombs' tiles of the sprite sheet, copied straight into the frame being
// composed, so whatever the bomb pass draws later covers them.
#pragma once

#include <cstdint>

// The bomb of sprite frame 0-3, from the second row when it is about to blow.
void DrawBombTile(int x, int y, uint8_t spriteFrame, bool warning);
// A burning cell.
void DrawFireTile(int x, int y);

// While it lives, the bomb pass is drawing: a fire tile copied over a cell
// whose last copy was the fire tile is left out, since a keyed copy of the
// same tile over itself changes no pixel. Full blasts hand the same cells to
// the fire many times over (every arm's ring 0, crossing arms, bombs side
// by side).
// A pass that draws nothing (`on` false) keeps no cache.
class BombDrawing {
public:
    explicit BombDrawing(bool on);
    ~BombDrawing();
    BombDrawing(const BombDrawing&) = delete;
    BombDrawing& operator=(const BombDrawing&) = delete;

private:
    bool on_;
};
