// A picture of every tile of every sheet, at twice its size on the floor
// green, each with its rectangle written beside it; and a small arena made
// of the tiles, to see them together as the game shows them.
#pragma once

#include <string>
#include <vector>

#include "art_source.h"

namespace art {
void WriteContactSheet(const std::vector<Sheet>& sheets, const std::string& pngPath);
}
