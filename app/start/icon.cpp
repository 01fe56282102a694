#include "app/start/icon.h"

#include <string>

#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/start/ending.h"
#include "app/start/system.h"
#include "platform/display.h"

namespace {

// The lit bomb: it reads at 16 pixels on light and dark panels alike,
// where the black one vanishes on a dark panel.
constexpr plat::Rect kIconTile{0, 96, 16, 112};

// Large enough for the window managers that scale it down, crisp in those
// that show it as it is.
constexpr int32_t kWindowIconSize = 64;

}  // namespace

std::vector<uint32_t> IconPixels(const plat::Surface& sprites, int32_t size) {
    const int32_t w = kIconTile.right - kIconTile.left;
    if (size <= 0 || size % w != 0)
        throw plat::Error(plat::err::InvalidParams,
                          "an icon of " + std::to_string(size) + " pixels is no whole multiple of the sprite");
    if (sprites.width < kIconTile.right || sprites.height < kIconTile.bottom)
        throw plat::Error(plat::err::InvalidParams, "the sprite sheet is too small for the icon's sprite");
    const int32_t k = size / w;
    const auto& palette = GamePalette();
    std::vector<uint32_t> out(size_t(size) * size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint8_t v = sprites.Row(kIconTile.top + y / k)[kIconTile.left + x / k];
            // Entry 0 is the sprite's transparent ground, as in a keyed copy.
            if (v == 0) continue;
            const plat::PaletteEntry& e = palette[v];
            out[size_t(y) * size + x] = 0xFF000000u | (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
        }
    return out;
}

void SetGameWindowIcon() {
    if (!plat::DisplayIsOpen() || plat::DisplayIsHeadless()) return;
    Quietly([] {
        const auto sprites = LoadBitmapSurface(ProgramFile("spr_R.bmp"));
        plat::SetWindowIcon(IconPixels(*sprites, kWindowIconSize), kWindowIconSize);
    });
}
