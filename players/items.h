// Items: what a burnt wall may leave, and what a player gets by stepping
// onto it.
#pragma once

#include <cstdint>

// The item appearance of a burnt wall at (x, y): with a chance of ItemRate
// in 101 the cell gets an item of kind 1 to 7.
void ItemAppearance(int x, int y);
