// The game's Booleans, kept as the old 16-bit values: true is -1, false 0.
#pragma once

#include <cstdint>

using VBool = int16_t;
constexpr VBool True = -1;
constexpr VBool False = 0;
