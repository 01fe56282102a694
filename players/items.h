// Items: what a burnt wall may leave, and what a player gets by stepping
// onto it.
#pragma once

#include <cstdint>

struct RoundState;
struct FrameEvents;

// The item appearance of a burnt wall at (x, y): with a chance of ItemRate
// in 101 the cell gets an item of kind 1 to 7.
void ItemAppearance(RoundState& s, int x, int y);
// Player p (1-4) takes what lies on its cell: a mode box gives a mode drawn
// at random, kinds 5 to 7 step speed, power and stock. Re-seeds the random
// source at every call, item or not.
void chkItem(RoundState& s, FrameEvents& ev, int p);
