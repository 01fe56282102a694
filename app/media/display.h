// The shared display objects and the display operations every screen uses.
// The operations raise plat::Error on failure; start-up's error path and the
// screens' frame loops see them as they come.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/surface.h"

// The display object: exists between CreateDisplayObject and the end.
struct DisplayObject {
    int32_t cooperativeLevel = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool modeSet = false;
};

extern std::unique_ptr<DisplayObject> dd;
extern std::unique_ptr<plat::Surface> Primary;
extern plat::Surface* BackBuffer;  // owned by the flip chain
extern std::shared_ptr<plat::Palette> Palette;
extern std::array<plat::PaletteEntry, 256> PaletteEntries;  // the program's copy
extern std::unique_ptr<plat::Surface> FontSurface;
extern plat::FontSpec TextFont;

// Cooperative levels.
constexpr int32_t DDSCL_FULLSCREEN_EXCLUSIVE = 83;
constexpr int32_t DDSCL_NORMAL = 8;
// Fast-copy flags: wait, and wait with the source colour key.
constexpr int32_t DDBLTFAST_WAIT = 16;
constexpr int32_t DDBLTFAST_SRCCOLORKEY_WAIT = 17;

void CreateDisplayObject();
void SetCooperativeLevel(int32_t level);
void SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t refresh, int32_t flags);
void RestoreDisplayMode();
void RestoreAllSurfaces();
void CreateFlipChain();  // Primary, and its back buffer
plat::Surface* GetBackBuffer();
// Releases Primary and its back buffer (leaving from the menu does so
// before it saves).
void ReleaseFlipChain();

// An off-screen plain surface of the bitmap's size and pixels. The file's
// colours are mapped to the game's palette (SetupPalette's table).
std::unique_ptr<plat::Surface> LoadBitmapSurface(const std::string& path);
void SetColorKey(plat::Surface& s, uint8_t low, uint8_t high);

void BltFast(plat::Surface& dst, int32_t x, int32_t y, const plat::Surface& src, const plat::Rect& r, int32_t flags);
void DrawBox(plat::Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void DrawText(plat::Surface& s, int32_t x, int32_t y, std::string_view text);
void SetForeColor(plat::Surface& s, uint32_t colour);
void SetFillColor(plat::Surface& s, uint32_t colour);
void SetDrawWidth(plat::Surface& s, int32_t width);
void SetFontTransparency(plat::Surface& s, bool transparent);
void SetFont(plat::Surface& s, const plat::FontSpec& font);

// Shows BackBuffer through Primary's palette, then runs what the
// automation options ask for after this flip (screenshots, state, the end
// of a --frames run, the next frame's scripted keys).
void Flip();

std::shared_ptr<plat::Palette> CreatePalette(const std::array<plat::PaletteEntry, 256>& entries);
// Copies entries[first .. first+count) into the palette object; colours on
// the screen change at once (with the next flip, as everything shows).
void SetPaletteEntries(plat::Palette& palette, int32_t first, int32_t count,
                       const std::array<plat::PaletteEntry, 256>& entries);
void AttachPalette(plat::Surface& s, const std::shared_ptr<plat::Palette>& palette);

// Called after every flip; the automation layer installs it.
void SetAfterFlipHook(void (*hook)());
// Drops every display object (for tests and the end of the program).
void ReleaseDisplayObjects();
