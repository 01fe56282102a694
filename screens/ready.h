// The ready screen: each player's keys, between the menu and the battle.
#pragma once

#include "platform/window.h"

plat::Screen& R_Ready();
