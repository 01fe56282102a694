// The battle screen.
#pragma once

#include "platform/window.h"

plat::Screen& R_Battle();
