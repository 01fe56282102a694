// Where the game's picture starts on the screen, a setting of the display
// mode start-up chose; app/settings/settings.cpp owns it with the others.
#pragma once

#include <cstdint>

extern const int16_t& ScreenTop;  // 40 in the 640 x 480 mode, 0 in 640 x 400
void SetScreenTop(int16_t top);
