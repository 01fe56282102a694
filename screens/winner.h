// The winner tally of the menu: a marker for the last round's winner and a
// row of icons for every player's wins.
#pragma once

#include <cstdint>

#include "platform/surface.h"

// Draws the tally from the menu's sprite surface (`sprites`, MenuSprites;
// nothing without one), setting the source rectangle the menu's copies
// share (`cap`, CapRect) to each player's icon.
void bltWinner(const plat::Surface* sprites, plat::Rect& cap);

// How many icons a row of `wins` draws, and whether the count follows them
// as digits: the row holds 29 icons, so a longer one ends in its count.
struct WinRow {
    int32_t icons = 0;
    bool count = false;
};
WinRow WinRowFor(int32_t wins);
