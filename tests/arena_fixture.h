// Small hand-made arenas for the battle tests: a few rows of text become
// the map, so a test shows the cells it is about.
//
//   '.' floor   '+' breakable wall   'X' unbreakable block   '#' border
//   '1'-'7' an item of that kind on the floor
//
// SetArena first gives the whole map open floor inside the border, then
// writes the rows with their top-left character at (x0, y0). Bombs and
// players are placed by the test itself.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "battle/round_setup.h"
#include "battle/state.h"
#include "battle_fixture.h"

namespace battle_test {

inline void OpenFloor() {
    BattleState& s = Battle();
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) {
            const bool edge = x == 0 || y == 0 || x == kMapWidth - 1 || y == kMapHeight - 1;
            s.Terrain(x, y) = edge ? kBorder : kFloor;
            s.Item(x, y) = 0;
            s.BombNo(x, y) = 0;
        }
}

// Writes the rows (of const char* or std::string) over the map as it is,
// top-left character at (x0, y0).
template <typename Rows>
void WriteArenaRows(const Rows& rows, int x0, int y0) {
    BattleState& s = Battle();
    int y = y0;
    for (const auto& row : rows) {
        const std::string r = row;
        for (size_t i = 0; i < r.size(); ++i) {
            const int x = x0 + static_cast<int>(i);
            ASSERT_TRUE(x >= 0 && x < kMapWidth && y >= 0 && y < kMapHeight) << "cell off the map: " << x << "," << y;
            const char c = r[i];
            int16_t t = kFloor, item = 0;
            switch (c) {
                case '.': break;
                case '+': t = kBreakable; break;
                case 'X': t = kBlock; break;
                case '#': t = kBorder; break;
                default:
                    ASSERT_TRUE(c >= '1' && c <= '7') << "unknown arena character '" << c << "'";
                    item = static_cast<int16_t>(c - '0');
            }
            s.Terrain(x, y) = t;
            s.Item(x, y) = item;
        }
        ++y;
    }
}

inline void SetArena(std::initializer_list<const char*> rows, int x0 = 0, int y0 = 0) {
    OpenFloor();
    WriteArenaRows(rows, x0, y0);
}

// A headless display and a round set up as the battle starts one (sheets
// loaded, players in their corners), with the whole map then open floor.
inline void OpenRound(int16_t screenTop = 40) {
    OpenBattleDisplay(screenTop);
    g_Start();
    OpenFloor();
}

}  // namespace battle_test
