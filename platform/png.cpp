#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/display.h"

namespace plat {

namespace {

void Write(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, bool alpha) {
    if (width <= 0 || height <= 0) throw Error(err::InvalidParams, path + ": nothing to write");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw Error(err::PathAccess, path + ": cannot be written");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw Error(err::OutOfMemory, path + ": no memory for the PNG writer");
    }
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw Error(err::PathAccess, path + ": writing the PNG failed");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* p = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* o = &row[static_cast<size_t>(x) * channels];
            o[0] = uint8_t(p[x] >> 16);
            o[1] = uint8_t(p[x] >> 8);
            o[2] = uint8_t(p[x]);
            if (alpha) o[3] = uint8_t(p[x] >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) throw Error(err::PathAccess, path + ": writing the PNG failed");
}

}  // namespace

void WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    Write(path, pixels, width, height, false);
}

void WritePngRgba(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    Write(path, pixels, width, height, true);
}

}  // namespace plat
