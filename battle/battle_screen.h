// The battle screen.
#pragma once

#include "platform/window.h"

plat::Screen& R_Battle();

// Leaves the round for the menu screen. Inside the battle loop it does not
// return: nothing more of the frame runs.
void ShowMenu();
