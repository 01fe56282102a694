// How the system font object resolves and measures (platform/font.cpp).
// Drawing itself is plat::RenderText of platform/surface.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace plat::font {

struct FaceInfo {
    std::string family;  // of the font file that was found
    std::string file;
    int32_t pixelSize = 0;    // points * 96 / 72, rounded
    int32_t ascent = 0;       // pixels from the top of the cell to the baseline
    int32_t height = 0;       // of the text cell
    bool boldFace = false;    // a bold face of its own was found
    bool emboldened = false;  // bold asked for, none found: thickened
};

// The face a font object draws with; empty when no font can be found.
std::optional<FaceInfo> Describe(const FontSpec& spec);

// The width of the text's cell in pixels: the sum of the glyph advances.
int32_t TextWidth(const FontSpec& spec, std::string_view utf8);

// Looks for fonts only in `dirs` (none at all with an empty list), or again
// where the system keeps them with nullopt. Forgets every cached face.
void UseFontDirectories(const std::optional<std::vector<std::string>>& dirs);

}  // namespace plat::font
