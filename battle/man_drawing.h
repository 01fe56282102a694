// Drawing a player and its four status lines under the arena, as the
// player's turn of the frame left it.
#pragma once

#include "round/round_state.h"

// Player p's (1-4) tile: its facing and walking frame, or the death tile.
void DrawMan(int p, const ManRecord& m);
// The mode, bombs, power and time lines of player p; `pulse` (85, 170 or
// 255) is the brightness of the mode word's colour.
void DrawText_G(int p, const ManRecord& m, int pulse);
// The colour slot of the mode word (15 to 23) and the colour it sets there
// (0: it sets none, the plain modes).
void ModeWordColour(const ManRecord& m, int pulse, int32_t& slot, uint32_t& colour);
