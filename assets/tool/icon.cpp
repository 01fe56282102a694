/*
 * Makes square icon PNGs from the sprite sheet, one for each entry of IconSizes, and throws when
 * that sheet is not among the sources.
 */
#include "icon.h"

#include <stdexcept>

#include "app/start/icon.h"
#include "platform/display.h"

namespace art {

void WriteIcons(const std::vector<Sheet>& sheets, const std::string& dir) {
    for (const Sheet& s : sheets) {
        // The name must match exactly, case included.
        if (s.file != "spr_R.bmp") continue;
        for (int32_t n : IconSizes) {
            std::vector<uint32_t> px = IconPixels(s.pixels, n);
            plat::WritePngRgba(dir + "/pyrokit-" + std::to_string(n) + ".png", px.data(), n, n);
        }
        return;
    }
    throw std::runtime_error("no sheet spr_R.bmp among the sources");
}

}  // namespace art
