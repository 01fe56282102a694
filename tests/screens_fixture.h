// Shared set-up of the screen tests: the battle tests' headless display and
// signed bitmaps, a signed title picture beside them, the menu's state of a
// fresh run, and a way to run a screen until another one shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "battle_fixture.h"
#include "platform/window.h"
#include "screens/menu.h"

namespace screens_test {

using namespace battle_test;

inline void OpenScreens(int16_t screenTop) {
    static const bool picture = [] {
        WriteBmp(std::filesystem::path(SignedDataDir()) / "kop.bmp", SignedSheet(80, 48));
        return true;
    }();
    (void)picture;
    OpenBattleDisplay(screenTop);
    ResetMenuState();
}

// Reads `count` glyphs of the bitmap font drawn over anything (a key cap):
// only the glyphs' opaque pixels are compared, and their first pixels tell
// every glyph apart. "!" for a cell that holds no glyph.
inline std::string ReadGlyphsOver(int x, int y, int count) {
    static const char* row0[21] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " ",
                                   "?", "-", ":", ";", ",", ".", "←", "↓", "→", "↑"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string found = "!";
        for (int slot = 15; slot <= 23 && found == "!"; ++slot)
            for (int g = 0; g < 2 && found == "!"; ++g)
                for (int c = 0; c < 26 && found == "!"; ++c) {
                    const int top = 32 * slot - 480 + 16 * g;
                    bool same = true;
                    for (int v = 0; v < 16 && same; ++v)
                        for (int u = 0; u < 16 && same; ++u) {
                            const uint8_t src = FontSurface->Row(top + v)[16 * c + u];
                            same = src == 0 || BackBuffer->Row(y + v)[x + 16 * i + u] == src;
                        }
                    if (same) found = g == 1 ? std::string(1, char('A' + c)) : c < 21 ? row0[c] : "#";
                }
        out += found;
    }
    return out;
}

inline std::string CurrentName() {
    plat::Screen* s = plat::CurrentScreen();
    return s != nullptr ? s->Name() : "";
}

// Runs `first` until a flip of a screen other than it (or `limit` flips),
// calling `each` after every flip with the flip's number.
inline int RunUntilHandOver(plat::Screen& first, int limit, std::function<void(int)> each = {}) {
    static std::function<void(int)> hook;
    static std::string name;
    static int flips = 0, most = 0;
    hook = std::move(each);
    name = first.Name();
    flips = 0;
    most = limit;
    SetAfterFlipHook([] {
        ++flips;
        if (hook) hook(flips);
        if (CurrentName() != name || flips >= most) plat::EndProgram(0);
    });
    plat::ShowScreen(first);
    const int status = plat::RunScreens();
    SetAfterFlipHook(nullptr);
    hook = {};
    return status;
}

// Presses and releases `vk` before the first frame of `screen`, then runs
// `frames` frames of it (or until it hands over).
inline int PressAndRun(plat::Screen& screen, uint8_t vk, int frames = 1) {
    plat::QueueKeyEvent({true, vk});
    plat::QueueKeyEvent({false, vk});
    return RunUntilHandOver(screen, frames);
}

}  // namespace screens_test
