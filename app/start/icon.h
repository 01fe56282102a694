// The game's icon: one sprite of its own art, the lit bomb, scaled up by a
// whole multiple with every pixel kept square, on a transparent ground.
// The desktop icon files and the window's icon are both made from it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

// The icon at `size` pixels square, 0xAARRGGBB, rows top to bottom, from
// the sprite sheet's indices in the game's palette; `size` must be a whole
// multiple of the sprite's 16 pixels (plat::Error otherwise).
std::vector<uint32_t> IconPixels(const plat::Surface& sprites, int32_t size);

// The window's icon, from spr_R.bmp of the program's directory. Without a
// window, or when the sheet cannot be read, nothing happens: the menu
// reports a missing sheet when it needs it.
void SetGameWindowIcon();
