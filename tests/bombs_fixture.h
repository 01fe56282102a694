// Bombs on small hand-made arenas: a round with open floor and the players
// parked on the border out of every blast's way, bombs put down through
// CreateBomb, frames of the bomb pass over a plain back buffer, and readers
// for the fire and bomb tiles it leaves there.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/media/sound.h"
#include "app/record/automation.h"
#include "app_support.h"
#include "arena_fixture.h"
#include "bombs/bombs.h"
#include "rules_now.h"

namespace bomb_test {

using namespace battle_test;
using Cell = std::pair<int, int>;
using Cells = std::set<Cell>;

constexpr plat::Rect kFireTile{64, 80, 80, 96};
inline plat::Rect BombTile(int frame, bool warning) {
    const int top = warning ? 96 : 80;
    return {16 * frame, top, 16 * frame + 16, top + 16};
}

inline int Px(int x) { return View().PlayfieldX + 16 * x; }
inline int Py(int y) { return View().PlayfieldY + 16 * y; }

// Blasts reach no border cell, so players standing there are safe.
inline void ParkPlayers() {
    for (int p = 1; p <= 4; ++p) Battle().Man[p].X = Battle().Man[p].Y = 0;
}

inline void OpenBombRound(uint8_t speed = 12) {
    OpenRound();
    GameSpeed = speed;
    ItemRate = 0;
    SoundOn = True;
    TakeProgramSettings(Battle());
    SoundEffect = 0;
    ParkPlayers();
    plat::SetRandomState(12345);
}

// A bomb of `owner` with `power`, made from the owner's mode word `mode`
// (or the kind word); gives its number.
inline int PlaceBomb(int x, int y, int power, const std::string& mode = "NORMAL", uint8_t owner = 1,
                     const std::string& kind = "") {
    ManRecord& m = Battle().Man[owner];
    m.Power = static_cast<uint8_t>(power);
    m.Mode = mode;
    if (owner <= 4 && m.Bombs == 0) m.Bombs = 1;
    CreateBomb(Battle(), owner, static_cast<int16_t>(x), static_cast<int16_t>(y), kind);
    return Battle().BombNo(x, y);
}

// One bomb pass over a back buffer of plain background.
inline void Pass() {
    FillBackBuffer(kGreen);
    BombPassNow();
}
inline void Passes(int n) {
    for (int k = 0; k < n; ++k) Pass();
}

inline bool FireAt(int x, int y) { return ShowsTile(Px(x), Py(y), *View().SpriteSheet, kFireTile, kGreen); }
inline bool BombTileAt(int x, int y, int frame, bool warning) {
    return ShowsTile(Px(x), Py(y), *View().SpriteSheet, BombTile(frame, warning), kGreen);
}

// Every cell that shows the fire tile.
inline Cells FireCells() {
    Cells out;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            if (FireAt(x, y)) out.insert({x, y});
    return out;
}

// Rings `from` to `to` of the four straight arms around (x, y) on open floor.
inline Cells Plus(int x, int y, int from, int to) {
    Cells out;
    for (int i = from; i <= to; ++i) {
        out.insert({x - i, y});
        out.insert({x + i, y});
        out.insert({x, y - i});
        out.insert({x, y + i});
    }
    return out;
}

// The --trace lines written while it lives, for the sound starts.
class TraceLog {
public:
    TraceLog() {
        RunOptions o;
        o.traceFile = dir_ / "trace.txt";
        std::string error;
        EXPECT_TRUE(StartAutomation(o, error)) << error;
    }
    ~TraceLog() { StopAutomation(); }
    // The lines "FRAME sound E" as "sound E", in order.
    std::vector<std::string> Sounds() {
        StopAutomation();
        std::vector<std::string> out;
        std::ifstream in(dir_ / "trace.txt");
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(" sound ");
            if (at != std::string::npos) out.push_back(line.substr(at + 1));
        }
        return out;
    }

private:
    apptest::TempDir dir_;
};

}  // namespace bomb_test
