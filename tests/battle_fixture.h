// Shared set-up of the battle tests: a data folder with small sheets whose
// every tile is told apart by its pixels, a headless display prepared the
// way start-up prepares it, and readers for what ends up in the back buffer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace battle_test {

constexpr uint8_t kGreen = 20;  // the background entry

// Writes `s` as an 8-bit BMP file with the game's palette.
void WriteBmp(const std::filesystem::path& path, const plat::Surface& s);

// Each 16 x 16 cell carries its column and row in its first pixels, a body
// of entry 14 and two transparent pixels, so a copy of the wrong cell, a
// misplaced copy or an unkeyed copy all show.
inline plat::Surface SignedSheet(int width, int height) {
    plat::Surface s = plat::MakeSurface(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = x / 16, r = y / 16, u = x % 16, v = y % 16;
            uint8_t px = 14;
            if (v == 0 && u == 0) px = static_cast<uint8_t>(1 + c);
            if (v == 0 && u == 1) px = static_cast<uint8_t>(1 + r);
            if ((u == 15 && v == 15) || (u == 7 && v == 7)) px = 0;
            s.Row(y)[x] = px;
        }
    }
    return s;
}

// The body colour of each band: entry s for bands 15-19, which the game
// recolours; fixed green, red, blue and yellow for bands 20-23.
inline uint8_t BandBody(int slot) {
    static const uint8_t fixed[4] = {8, 6, 4, 2};
    return slot <= 19 ? static_cast<uint8_t>(slot) : fixed[slot - 20];
}

// A font of 26 x 2 glyphs per band; every glyph carries its column, glyph
// row and band in its first four pixels.
inline plat::Surface SignedFont() {
    plat::Surface s = plat::MakeSurface(416, 288);
    for (int y = 0; y < 288; ++y) {
        for (int x = 0; x < 416; ++x) {
            const int slot = 15 + y / 32, g = (y / 16) % 2, c = x / 16, u = x % 16, v = y % 16;
            uint8_t px = BandBody(slot);
            if (v == 0 && u == 0) px = static_cast<uint8_t>(1 + c % 13);
            if (v == 0 && u == 1) px = static_cast<uint8_t>(1 + c / 13);
            if (v == 0 && u == 2) px = static_cast<uint8_t>(1 + g);
            if (v == 0 && u == 3) px = static_cast<uint8_t>(slot - 14);
            if (u == 15 && v == 15) px = 0;
            s.Row(y)[x] = px;
        }
    }
    return s;
}

// A folder of this test process, removed when it ends.
inline std::filesystem::path ScratchDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("pyrokit_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// A folder with FONT.bmp, spr_R.bmp and surf_r.bmp made of signed cells.
const std::string& SignedDataDir();

// The settings start-up gives, with the round options at their defaults.
void DefaultSettings(int16_t screenTop);

// A headless display, flip chain, palette, font surface and drawing state
// as start-up leaves them.
void OpenBattleDisplay(int16_t screenTop, double clockStart = 0);

void FillBackBuffer(uint8_t index);
// True when the 16 x 16 square at (x, y) of the back buffer shows `tile` of
// `sheet` copied with the colour key over a square of `under`.
bool ShowsTile(int x, int y, const plat::Surface& sheet, const plat::Rect& tile, uint8_t under, bool keyed = true);

bool ShowsOnly(int x, int y, uint8_t index);

// Reads back bitmap-font text drawn over the background: for each 16-pixel
// cell from (x, y) on, the glyph whose keyed copy gives exactly that cell.
// Stops at the first cell that is background only. `slot` gets the band.
struct ReadText {
    std::string text;
    int slot = 0;  // band of the first glyph; -1 when bands differ
};
ReadText ReadFontText(int x, int y, uint8_t under = kGreen);

// Frames of the real battle screen, ended after `frames` flips.
inline int& FlipsLeft() {
    static int n = 0;
    return n;
}
inline void CountDownFlip() {
    if (--FlipsLeft() == 0) plat::EndProgram(0);
}
// The screen the battle handed over to ("" while none): the run ends there,
// before that screen draws its first frame.
inline std::string& HandedOverTo() {
    static std::string name;
    return name;
}
int RunBattleFrames(plat::Screen& screen, int frames, void (*afterEach)() = nullptr);

}  // namespace battle_test
