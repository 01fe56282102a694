/*
 * Connects the game's colour table to the display; SetupPalette needs Primary and BackBuffer to
 * exist, and UploadPalette needs the Palette it creates.
 */
#include "app/media/palette.h"

#include "app/media/display.h"
#include "app/media/game_palette.h"
#include "platform/surface.h"

void SetupPalette() {
    PaletteEntries = GamePalette();
    Palette = CreatePalette(PaletteEntries);
    AttachPalette(*Primary, Palette);
    AttachPalette(*BackBuffer, Palette);
}

// Red sits in the lowest byte: 0x0000FF is pure red.
plat::PaletteEntry RgbToPaletteEntry(uint32_t colour) {
    return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF), 0};
}

void UploadPalette() { SetPaletteEntries(*Palette, 0, 21, PaletteEntries); }
