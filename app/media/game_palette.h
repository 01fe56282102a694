// The game's palette as a table, apart from the display objects it is
// uploaded to: bitmaps are mapped through it when they are loaded.
#pragma once

#include <array>

#include "platform/surface.h"

// The 256 entries SetupPalette builds (flags 2 in every entry).
const std::array<plat::PaletteEntry, 256>& GamePalette();
// The same as a palette object, for mapping bitmap colours.
const plat::Palette& GamePaletteObject();
