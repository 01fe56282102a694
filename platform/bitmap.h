// Bitmap files. The loader reads the BMP variants common editors write
// (1-, 4- and 8-bit indexed, RLE8, bottom-up and top-down, 24- and 32-bit)
// and maps every pixel by its colour to the nearest entry of the palette it
// is given (lowest index on a tie), as a palette display maps a picture.
// The writer writes 8-bit indexed, bottom-up, uncompressed BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

// Throws plat::Error: err::FileNotFound when the file is missing,
// err::PathAccess when it cannot be read, err::InvalidPicture when it is
// malformed; the message names the file and what is wrong.
Surface LoadBitmapFile(const std::string& path, const Palette& mapTo);
Surface DecodeBitmap(const uint8_t* data, size_t size, const Palette& mapTo, const std::string& nameForErrors);

// The file's bytes for an 8-bit indexed BMP of `s` with `palette`.
std::vector<uint8_t> EncodeBitmap8(const Surface& s, const Palette& palette);

}  // namespace plat
