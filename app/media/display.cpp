/*
 * Keeps the shared display state and passes drawing on to the platform layer. The calls build on
 * each other: CreateDisplayObject, SetDisplayMode, CreateFlipChain, then GetBackBuffer, after
 * which screens draw into BackBuffer and Flip presents it. Colours come from the palette attached
 * to Primary, not from the one on the back buffer. Most steps taken too early raise plat::Error.
 */
#include "app/media/display.h"

#include "app/media/game_palette.h"
#include "platform/bitmap.h"
#include "platform/display.h"

std::unique_ptr<DisplayObject> dd;
std::unique_ptr<plat::Surface> Primary;
plat::Surface* BackBuffer = nullptr;
std::shared_ptr<plat::Palette> Palette;
std::array<plat::PaletteEntry, 256> PaletteEntries{};
std::unique_ptr<plat::Surface> FontSurface;
plat::FontSpec TextFont;

namespace {
// Owns the surface that BackBuffer merely points to, so BackBuffer must be cleared whenever this
// is released.
std::unique_ptr<plat::Surface> backSurface;
void (*afterFlip)() = nullptr;

// The display component's result codes for what our stand-in refuses.
constexpr int32_t kNoExclusiveMode = static_cast<int32_t>(0x88760000u + 225);
constexpr int32_t kUnsupportedMode = static_cast<int32_t>(0x88760000u + 590);

void NeedDisplay(const char* what) {
    if (!dd) throw plat::Error(plat::err::Generic, std::string(what) + ": no display object");
}
}  // namespace

void CreateDisplayObject() {
    if (!plat::DisplayIsOpen()) throw plat::Error(plat::err::Generic, "the display device is not open");
    dd = std::make_unique<DisplayObject>();
}

void SetCooperativeLevel(int32_t level) {
    NeedDisplay("set cooperative level");
    dd->cooperativeLevel = level;
}

// Only 8-bit modes are taken, as drawing works with palette indices; the last two arguments are
// ignored. The size is recorded after the platform call, so a throw there leaves the old values.
void SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t, int32_t) {
    NeedDisplay("set display mode");
    if (bpp != 8 || width <= 0 || height <= 0) throw plat::Error(kUnsupportedMode, "unsupported display mode");
    plat::SetDisplayMode(width, height);
    dd->width = width;
    dd->height = height;
    dd->modeSet = true;
}

void RestoreDisplayMode() {
    plat::RestoreDisplayMode();
    // The size stays recorded, but CreateFlipChain refuses to run until a mode is set again.
    if (dd) dd->modeSet = false;
}

void RestoreAllSurfaces() {
    // Our surfaces live in ordinary memory and are never lost.
}

// Both surfaces take the size of the current mode. BackBuffer is not set here; that is left to
// GetBackBuffer.
void CreateFlipChain() {
    NeedDisplay("create flip chain");
    if (!dd->modeSet) throw plat::Error(kNoExclusiveMode, "create flip chain: no display mode");
    Primary = std::make_unique<plat::Surface>(plat::MakeSurface(dd->width, dd->height));
    backSurface = std::make_unique<plat::Surface>(plat::MakeSurface(dd->width, dd->height));
}

plat::Surface* GetBackBuffer() {
    if (!backSurface) throw plat::Error(plat::err::Generic, "get back buffer: no flip chain");
    BackBuffer = backSurface.get();
    return BackBuffer;
}

void ReleaseFlipChain() {
    BackBuffer = nullptr;
    backSurface.reset();
    Primary.reset();
}

// Maps through the fixed game table rather than the live Palette, so bitmaps can be loaded before
// SetupPalette has run.
std::unique_ptr<plat::Surface> LoadBitmapSurface(const std::string& path) {
    return std::make_unique<plat::Surface>(plat::LoadBitmapFile(path, GamePaletteObject()));
}

void SetColorKey(plat::Surface& s, uint8_t low, uint8_t high) {
    s.hasColorKey = true;
    s.colorKeyLow = low;
    s.colorKeyHigh = high;
}

void BltFast(plat::Surface& dst, int32_t x, int32_t y, const plat::Surface& src, const plat::Rect& r, int32_t flags) {
    // Bit 0 selects the colour key: DDBLTFAST_SRCCOLORKEY_WAIT is 17 and has it, DDBLTFAST_WAIT is
    // 16 and does not.
    plat::Blt(dst, x, y, src, r, (flags & 1) != 0);
}

void DrawBox(plat::Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { plat::FillBox(s, x1, y1, x2, y2); }

void DrawText(plat::Surface& s, int32_t x, int32_t y, std::string_view text) { plat::RenderText(s, x, y, text); }

void SetForeColor(plat::Surface& s, uint32_t colour) { s.foreColor = colour; }
void SetFillColor(plat::Surface& s, uint32_t colour) { s.fillColor = colour; }
void SetDrawWidth(plat::Surface& s, int32_t width) { s.drawWidth = width; }
void SetFontTransparency(plat::Surface& s, bool transparent) { s.fontTransparent = transparent; }
void SetFont(plat::Surface& s, const plat::FontSpec& font) { s.font = font; }

void Flip() {
    if (!Primary || BackBuffer == nullptr) throw plat::Error(plat::err::Generic, "flip: no flip chain");
    static const plat::Palette black{};
    // The palette is looked up at each flip, so changed entries show without redrawing the
    // surface.
    plat::Present(*BackBuffer, Primary->palette ? *Primary->palette : black);
    if (afterFlip) afterFlip();
}

std::shared_ptr<plat::Palette> CreatePalette(const std::array<plat::PaletteEntry, 256>& entries) {
    auto p = std::make_shared<plat::Palette>();
    p->entries = entries;
    return p;
}

void SetPaletteEntries(plat::Palette& palette, int32_t first, int32_t count,
                       const std::array<plat::PaletteEntry, 256>& entries) {
    // The end may be 256 but not beyond: first 250 with count 6 passes, count 7 is refused before
    // anything is copied.
    if (first < 0 || count < 0 || first + count > 256)
        throw plat::Error(plat::err::InvalidParams, "set palette entries: range out of 0-255");
    for (int32_t i = first; i < first + count; ++i) palette.entries[i] = entries[i];
}

// The surface shares the palette object, so later SetPaletteEntries calls reach it without
// attaching again.
void AttachPalette(plat::Surface& s, const std::shared_ptr<plat::Palette>& palette) { s.palette = palette; }

void SetAfterFlipHook(void (*hook)()) { afterFlip = hook; }

// Can be called in any state, even twice. The hook set by SetAfterFlipHook stays installed.
void ReleaseDisplayObjects() {
    FontSurface.reset();
    BackBuffer = nullptr;
    backSurface.reset();
    Primary.reset();
    Palette.reset();
    dd.reset();
    PaletteEntries = {};
    TextFont = {};
}
