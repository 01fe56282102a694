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

#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/state.h"
#include "com/com_player.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/random.h"
#include "platform/window.h"

namespace battle_test {

constexpr uint8_t kGreen = 20;  // the background entry

inline void WriteBmp(const std::filesystem::path& path, const plat::Surface& s) {
    std::vector<uint8_t> bytes = plat::EncodeBitmap8(s, GamePaletteObject());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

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
inline const std::string& SignedDataDir() {
    static const std::string dir = [] {
        auto d = ScratchDir("battle_tests");
        static struct Remove {
            std::filesystem::path path;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remove{d};
        WriteBmp(d / "FONT.bmp", SignedFont());
        WriteBmp(d / "spr_R.bmp", SignedSheet(128, 152));
        WriteBmp(d / "surf_r.bmp", SignedSheet(48, 16));
        return d.string();
    }();
    return dir;
}

// The settings start-up gives, with the round options at their defaults.
inline void DefaultSettings(int16_t screenTop) {
    ResetProgramState();
    ScreenTop = screenTop;
    GameSpeed = 12;
    SoundOn = False;
    SetStartRoundOptions();
}

// A headless display, flip chain, palette, font surface and drawing state
// as start-up leaves them.
inline void OpenBattleDisplay(int16_t screenTop, double clockStart = 0) {
    plat::ResetWindowSystem();
    com::SetSeats({});  // every slot a person's
    ReleaseDisplayObjects();
    SetAfterFlipHook(nullptr);
    DefaultSettings(screenTop);
    ResetBattleState();
    SetProgramDir(SignedDataDir());
    plat::DisplayOptions o;
    o.headless = true;
    o.clockStart = clockStart;
    plat::OpenDisplay(o);
    CreateDisplayObject();
    TakeOverDisplay(screenTop == 0);
}

inline void FillBackBuffer(uint8_t index) { std::fill(BackBuffer->pixels.begin(), BackBuffer->pixels.end(), index); }

// True when the 16 x 16 square at (x, y) of the back buffer shows `tile` of
// `sheet` copied with the colour key over a square of `under`.
inline bool ShowsTile(int x, int y, const plat::Surface& sheet, const plat::Rect& tile, uint8_t under,
                      bool keyed = true) {
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            const uint8_t src = sheet.Row(tile.top + v)[tile.left + u];
            const uint8_t want = (keyed && src == 0) ? under : src;
            if (BackBuffer->Row(y + v)[x + u] != want) return false;
        }
    return true;
}

inline bool ShowsOnly(int x, int y, uint8_t index) {
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            if (BackBuffer->Row(y + v)[x + u] != index) return false;
    return true;
}

// Reads back bitmap-font text drawn over the background: for each 16-pixel
// cell from (x, y) on, the glyph whose keyed copy gives exactly that cell.
// Stops at the first cell that is background only. `slot` gets the band.
struct ReadText {
    std::string text;
    int slot = 0;  // band of the first glyph; -1 when bands differ
};
inline ReadText ReadFontText(int x, int y, uint8_t under = kGreen) {
    static const char* row0[21] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " ",
                                   "?", "-", ":", ";", ",", ".", "←", "↓", "→", "↑"};
    ReadText out;
    for (int i = 0;; ++i) {
        const int cx = x + 16 * i;
        if (cx + 16 > BackBuffer->width || ShowsOnly(cx, y, under)) break;
        bool found = false;
        for (int slot = 15; slot <= 23 && !found; ++slot)
            for (int g = 0; g < 2 && !found; ++g)
                for (int c = 0; c < 26 && !found; ++c) {
                    const int top = 32 * slot - 480 + 16 * g;
                    if (!ShowsTile(cx, y, *FontSurface, {16 * c, top, 16 * c + 16, top + 16}, under)) continue;
                    found = true;
                    if (g == 1) out.text += static_cast<char>('A' + c);
                    else out.text += c < 21 ? row0[c] : "#";
                    if (i == 0) out.slot = slot;
                    else if (out.slot != slot) out.slot = -1;
                }
        if (!found) {
            out.text += "!";  // not a glyph of the font
            break;
        }
    }
    return out;
}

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
inline int RunBattleFrames(plat::Screen& screen, int frames, void (*afterEach)() = nullptr) {
    static void (*each)() = nullptr;
    static const char* first = nullptr;
    each = afterEach;
    first = screen.Name();
    FlipsLeft() = frames;
    HandedOverTo().clear();
    SetAfterFlipHook([] {
        if (each) each();
        CountDownFlip();
    });
    plat::SetScreenShownHook([](const char* name) {
        if (std::string(name) == first) return;
        HandedOverTo() = name;
        plat::EndProgram(0);
    });
    plat::ShowScreen(screen);
    const int status = plat::RunScreens();
    SetAfterFlipHook(nullptr);
    plat::SetScreenShownHook(nullptr);
    return status;
}

}  // namespace battle_test
