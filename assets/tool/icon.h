// The desktop icon: one sprite of the game's own art, scaled up by whole
// multiples with every pixel kept square, on a transparent ground.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_source.h"

namespace art {

// The sizes the desktop's icon theme (hicolor) looks for.
inline constexpr int32_t IconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` pixels square, 0xAARRGGBB, rows top to bottom; `size`
// must be a whole multiple of the sprite's 16 pixels.
std::vector<uint32_t> IconPixels(const Sheet& sprites, int32_t size);

// Writes DIR/pyrokit-N.png for every size.
void WriteIcons(const std::vector<Sheet>& sheets, const std::string& dir);

}  // namespace art
