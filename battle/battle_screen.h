// The battle screen.
#pragma once

#include "platform/window.h"

plat::Screen& R_Battle();

// One pass of the battle loop: yield, compose the frame, the round-end
// check, the missile rain, flip.
void BattleFrame();

// Leaves the round for the menu screen. Inside the battle loop it does not
// return: nothing more of the frame runs.
void ShowMenu();
