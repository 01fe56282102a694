// Drawing a player and its four status lines under the arena.
#pragma once

#include <cstdint>

// Runs down the mode time, turns the walking animation, counts the frames
// since death and draws player p's tile (p 1-4).
void DrawMan(int p);
// Yields first, then draws the mode, bombs, power and time lines of player
// p; `pulse` (85, 170 or 255) is the brightness of the mode word's colour.
void DrawText_G(int p, int pulse);
