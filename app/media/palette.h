// The game's palette and the conversions around it.
#pragma once

#include <array>
#include <cstdint>

#include "app/media/game_palette.h"
#include "platform/surface.h"

// Builds PaletteEntries, creates Palette from it and attaches it to Primary,
// then BackBuffer.
void SetupPalette();
// red = bits 0-7, green = bits 8-15, blue = bits 16-23; flags 0.
plat::PaletteEntry RgbToPaletteEntry(uint32_t colour);
// The upload every caller makes after changing PaletteEntries: entries 0 to
// 20 reach the screen, 21 to 255 stay as they were.
void UploadPalette();
