// The title screen.
#pragma once

#include "platform/window.h"

plat::Screen& R_Title();
