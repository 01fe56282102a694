// Players on a hand-made arena: keys held through the yield, a player put
// on a cell in a mode, and the arena read back as text with its bombs.
//
//   as in arena_fixture.h, and 'o' a bomb on the floor, '%' a bomb in a
//   breakable wall
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "arena_fixture.h"
#include "bombs/bombs.h"
#include "platform/window.h"
#include "rules_now.h"

namespace players_test {

using namespace battle_test;

// Press or release keys; the keyboard-state table sees them after the yield.
inline void SetKeys(std::initializer_list<uint8_t> keys, bool down) {
    for (uint8_t k : keys) plat::QueueKeyEvent({down, k});
    plat::DoEvents();
}
inline void Hold(std::initializer_list<uint8_t> keys) { SetKeys(keys, true); }
inline void Release(std::initializer_list<uint8_t> keys) { SetKeys(keys, false); }
inline void ReleaseAll() {
    for (int k = 1; k < 256; ++k) plat::QueueKeyEvent({false, static_cast<uint8_t>(k)});
    plat::DoEvents();
}

inline ManRecord& Put(int p, int x, int y, const char* mode = "NORMAL", uint8_t stepWait = 1) {
    ManRecord& m = Battle().Man[p];
    m.X = static_cast<uint8_t>(x);
    m.Y = static_cast<uint8_t>(y);
    m.Mode = mode;
    m.StepWait = stepWait;
    Battle().FrameTiming.StepCount[p - 1] = 0;
    return m;
}

// Open floor inside the border, the rows at (x0, y0), and a bomb of the
// spare record on every 'o' and '%'.
inline void SetArenaWithBombs(const std::vector<std::string>& rows, int x0, int y0) {
    std::vector<std::string> plain = rows;
    std::vector<std::pair<int, int>> bombs;
    for (size_t r = 0; r < plain.size(); ++r)
        for (size_t i = 0; i < plain[r].size(); ++i) {
            char& c = plain[r][i];
            if (c != 'o' && c != '%') continue;
            bombs.emplace_back(x0 + static_cast<int>(i), y0 + static_cast<int>(r));
            c = c == 'o' ? '.' : '+';
        }
    OpenFloor();
    WriteArenaRows(plain, x0, y0);
    for (auto [x, y] : bombs) CreateBomb(Battle(), 5, static_cast<int16_t>(x), static_cast<int16_t>(y), "");
}

inline std::vector<std::string> ArenaText(int x0, int y0, int w, int h) {
    const BattleState& s = Battle();
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
        std::string r;
        for (int x = x0; x < x0 + w; ++x) {
            const int16_t t = s.Terrain(x, y);
            const bool bomb = s.BombNo(x, y) != 0;
            char c = ".+X#"[t & 3];
            if (t == kFloor && s.Item(x, y) != 0) c = static_cast<char>('0' + s.Item(x, y));
            if (bomb) c = t == kBreakable ? '%' : 'o';
            r += c;
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace players_test
