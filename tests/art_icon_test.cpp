// The desktop icon the art tool writes: every size of the icon theme, each
// the same sprite scaled by a whole multiple with square pixels, on a
// transparent ground.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/media/display.h"
#include "app/start/icon.h"

namespace {

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

Rgba ReadRgba(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("not a PNG: " + path);
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << path << " has no alpha channel";
    image.format = PNG_FORMAT_RGBA;
    Rgba r{int(image.width), int(image.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, r.px.data(), 0, nullptr)) throw std::runtime_error(path);
    return r;
}

std::string IconFile(int n) { return std::string(PYROKIT_ICON_DIR) + "/pyrokit-" + std::to_string(n) + ".png"; }

TEST(Icon, EverySizeIsTheSmallestScaledUp) {
    const Rgba base = ReadRgba(IconFile(16));
    ASSERT_EQ(base.width, 16);
    ASSERT_EQ(base.height, 16);
    int opaque = 0, clear = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t a = base.At(x, y)[3];
            EXPECT_TRUE(a == 0 || a == 255) << x << "," << y;
            (a == 255 ? opaque : clear) += 1;
        }
    EXPECT_GT(opaque, 64) << "the sprite is drawn";
    EXPECT_GT(clear, 16) << "its ground is transparent";

    for (int n : {32, 48, 64, 128, 256}) {
        SCOPED_TRACE(n);
        const Rgba icon = ReadRgba(IconFile(n));
        ASSERT_EQ(icon.width, n);
        ASSERT_EQ(icon.height, n);
        const int k = n / 16;
        int differ = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) differ += std::memcmp(icon.At(x, y), base.At(x / k, y / k), 4) != 0;
        EXPECT_EQ(differ, 0);
    }
}

// The window's icon is made at run time from the built sprite sheet, the
// same way: it is the desktop icon's 64-pixel size, pixel for pixel.
TEST(Icon, TheWindowsIconIsTheDesktopIcon) {
    const auto sprites = LoadBitmapSurface(std::string(PYROKIT_GAME_DIR) + "/spr_R.bmp");
    const std::vector<uint32_t> window = IconPixels(*sprites, 64);
    const Rgba desktop = ReadRgba(IconFile(64));
    ASSERT_EQ(window.size(), size_t(64 * 64));
    int differ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* d = desktop.At(x, y);
            const uint32_t p = window[size_t(y) * 64 + x];
            const uint32_t want =
                d[3] == 0 ? 0u : (uint32_t(d[3]) << 24) | (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
            differ += p != want;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_THROW(IconPixels(*sprites, 40), plat::Error);
}

}  // namespace
