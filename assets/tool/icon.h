// The desktop icon files, in every size of the icon theme (the icon itself
// is app/start/icon.h's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_source.h"

namespace art {

// The sizes the desktop's icon theme (hicolor) looks for.
inline constexpr int32_t IconSizes[] = {16, 32, 48, 64, 128, 256};

// Writes DIR/pyrokit-N.png for every size.
void WriteIcons(const std::vector<Sheet>& sheets, const std::string& dir);

}  // namespace art
