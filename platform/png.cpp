/*
 * Turns 32-bit pixels into a PNG held in memory, then hands the finished bytes to WriteWholeFile.
 * Both public functions go through Write, which checks the size, calls Encode and turns either
 * stage's failure into an Error. Inside Encode, libpng passes its output to AppendBytes, and its
 * errors jump back through PngError.
 */
#include <png.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/output_file.h"

namespace plat {

namespace {

// libpng's failures come back here: its own message is kept off standard
// error (the game's line says what failed), and the encoder unwinds.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    // The pointer is the vector that Encode registered with png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void NoFlush(png_structp) {}

// The whole file in memory first: what reaches the disk is written and
// checked in one place.
bool Encode(const uint32_t* pixels, int32_t width, int32_t height, bool alpha, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
    // PngError lands here with a nonzero result. The row buffer is built before this point, so the
    // jump skips no destructor and the return frees it normally.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, so the row offset is not computed in 32 bits.
        const uint32_t* p = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* o = &row[static_cast<size_t>(x) * channels];
            // PNG wants bytes in red, green, blue, alpha order, whatever the machine's byte order:
            // 0x80FF4020 gives FF, 40, 20 and, with alpha, 80.
            o[0] = uint8_t(p[x] >> 16);
            o[1] = uint8_t(p[x] >> 8);
            o[2] = uint8_t(p[x]);
            if (alpha) o[3] = uint8_t(p[x] >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void Write(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, bool alpha) {
    // Must precede Encode, whose casts would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0) throw Error(err::InvalidParams, path + ": nothing to write");
    std::vector<uint8_t> bytes;
    if (!Encode(pixels, width, height, alpha, bytes)) throw Error(err::OutOfMemory, path + ": the PNG cannot be made");
    std::string error;
    if (!WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        throw Error(err::PathAccess, error);
}

}  // namespace

// The top byte of each pixel is ignored here, and the file has three channels.
void WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    Write(path, pixels, width, height, false);
}

void WritePngRgba(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    Write(path, pixels, width, height, true);
}

}  // namespace plat
