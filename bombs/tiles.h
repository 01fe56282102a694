// The bombs' tiles of the sprite sheet, copied straight into the frame being
// composed, so whatever the bomb pass draws later covers them.
#pragma once

#include <cstdint>

// The bomb of sprite frame 0-3, from the second row when it is about to blow.
void DrawBombTile(int x, int y, uint8_t spriteFrame, bool warning);
// A burning cell.
void DrawFireTile(int x, int y);
