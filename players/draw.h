// Drawing a player and its four status lines under the arena.
#pragma once

#include <cstdint>

// The mode timers of player p (1-4): runs down the mode time, turns the
// walking animation and counts the frames since death. False once the
// death is complete: the player is no longer drawn.
bool ManTimers(int p);
// The mode timers, then player p's tile (p 1-4) in a drawn frame.
void DrawMan(int p);
// Yields first, then draws the mode, bombs, power and time lines of player
// p; `pulse` (85, 170 or 255) is the brightness of the mode word's colour.
void DrawText_G(int p, int pulse);
