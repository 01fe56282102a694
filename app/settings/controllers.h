// Game controllers for the players: pad n drives player n with the keys of
// that player's row, and the list that --list-controllers prints.
#pragma once

#include <string>
#include <vector>

#include "platform/pads.h"

// Binds slots 1 to 4 to the players' direction and bomb keys and names the
// player's mapping file (gamecontrollerdb.txt in the user's configuration
// folder). Before the display is opened: the pads are opened with it.
void SetUpControllers();

// The lines --list-controllers prints for what the system sees.
std::string ControllerListText(const std::vector<plat::ControllerInfo>& controllers);
