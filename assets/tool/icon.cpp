#include "icon.h"

#include <stdexcept>

#include "app/palette.h"
#include "platform/display.h"

namespace art {
namespace {

// The lit bomb: it reads at 16 pixels on light and dark panels alike,
// where the black one vanishes on a dark panel.
constexpr plat::Rect IconTile{0, 96, 16, 112};

}  // namespace

std::vector<uint32_t> IconPixels(const Sheet& sprites, int32_t size) {
    const int32_t w = IconTile.right - IconTile.left;
    if (size <= 0 || size % w != 0) throw std::runtime_error("an icon of " + std::to_string(size) +
                                                             " pixels is no whole multiple of the sprite");
    const int32_t k = size / w;
    const auto& palette = GamePalette();
    std::vector<uint32_t> out(size_t(size) * size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            uint8_t v = sprites.pixels.Row(IconTile.top + y / k)[IconTile.left + x / k];
            // Entry 0 is the sprite's transparent ground, as in a keyed copy.
            if (v == 0) continue;
            const plat::PaletteEntry& e = palette[v];
            out[size_t(y) * size + x] =
                0xFF000000u | (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
        }
    return out;
}

void WriteIcons(const std::vector<Sheet>& sheets, const std::string& dir) {
    for (const Sheet& s : sheets) {
        if (s.file != "spr_R.bmp") continue;
        for (int32_t n : IconSizes) {
            std::vector<uint32_t> px = IconPixels(s, n);
            plat::WritePngRgba(dir + "/pyrokit-" + std::to_string(n) + ".png", px.data(), n, n);
        }
        return;
    }
    throw std::runtime_error("no sheet spr_R.bmp among the sources");
}

}  // namespace art
