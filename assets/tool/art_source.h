// The art's text sources: pixel grids with palette legends, and the sheets
// they are placed on. See assets/README.md for the format.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace art {

// A source file that cannot be built: the message is "file:line: what".
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One placed tile: where it went and what it is called, for the contact sheet.
struct Tile {
    std::string name;
    plat::Rect rect;
};

struct Sheet {
    std::string file;  // the BMP file name, e.g. "spr_R.bmp"
    plat::Surface pixels;
    std::vector<Tile> tiles;  // in source order
    bool isFont = false;
};

// Reads one source file and builds its sheet, enforcing the art rules:
// every pixel placed at most once, inside the sheet; palette entries 16 to
// 19 only as the glyph colour of their own font band.
Sheet BuildSheet(const std::string& path);

}  // namespace art
