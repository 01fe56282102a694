// Round set-up's rules: an empty bomb table, four fresh players in the
// corners and a new random arena, drawn from the round's random word.
#include "platform/random.h"
#include "round/chosen_rules.h"
#include "round/round_frame.h"
#include "round/rule_words.h"

namespace {

struct BlockPattern {
    int Threshold;  // a pattern cell is a block when its draw is below this
    int Spacing;    // pattern cells: column and row multiples of this
};

// HardWallPattern 0-8: OFF, NORMAL, HALF, QUATE, RAND30, RAND99, HASH30,
// HASH50, HASH70. The RAND rows use 15 and 50 in 101, not the 30 and 99
// their names suggest; players know the arenas by these numbers.
constexpr BlockPattern kBlockPatterns[9] = {
    {0, 1}, {101, 2}, {101, 3}, {101, 4}, {15, 1}, {50, 1}, {30, 2}, {50, 2}, {70, 2},
};

struct StartStock {
    uint8_t Bombs;
    uint8_t Power;
};
// StartStrength 0-4: HARD, NORMAL, EASY, KID, BABY.
constexpr StartStock kStartStock[5] = {{1, 1}, {1, 2}, {2, 3}, {3, 5}, {5, 7}};

struct Cell {
    int x, y;
};
constexpr Cell kStartCells[5] = {{0, 0}, {1, 1}, {33, 1}, {1, 17}, {33, 17}};

// One draw of 101 choices. r has 24 bits, so r * 101 is exact in double
// precision and its integer part is the true one.
int DrawD() { return static_cast<int>(static_cast<double>(plat::Rnd()) * 101.0); }

// Every cell takes one or two draws, row by row, the border included: the
// number of draws of each cell decides the sequence for the rest of the
// arena, so the order and the count of the draws are kept exactly.
void GenerateTerrain(RoundState& s, const BlockPattern& pat) {
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            int16_t& t = s.Terrain(x, y);
            bool placed = false;
            if (x % pat.Spacing == 0 && y % pat.Spacing == 0) {
                if (DrawD() < pat.Threshold) {
                    t = kBlock;
                    placed = true;
                }
            }
            if (!placed) t = DrawD() < s.WallRate ? kBreakable : kFloor;
            if (y == 0 || y == kMapHeight - 1) t = kBorder;
            if (x == 0 || x == kMapWidth - 1) t = kBorder;
        }
    }
}

// The players' corners lose their breakable walls; blocks stay, so a player
// may start boxed in (unless the corners are open).
void ClearCorners(RoundState& s) {
    constexpr Cell kCornerOrigins[4] = {{1, 1}, {1, 15}, {31, 1}, {31, 15}};
    for (const Cell& c : kCornerOrigins)
        for (int y = c.y; y < c.y + 3; ++y)
            for (int x = c.x; x < c.x + 3; ++x)
                if (s.Terrain(x, y) == kBreakable) s.Terrain(x, y) = kFloor;
}

}  // namespace

void ArrangeRound(RoundState& s) {
    s.Bomb.fill(RoundState::BombBlank);
    for (int p = 1; p <= 4; ++p) s.Man[p] = RoundState::ManBlank;
    s.RainOn = False;
    s.BombCount = 0;
    s.RingsClosed = 0;
    s.RoundFrames = 0;

    const BlockPattern pat = s.HardWallPattern < 9 ? kBlockPatterns[s.HardWallPattern] : BlockPattern{0, 1};
    for (int x = 0; x < kMapWidth; ++x)
        for (int y = 0; y < kMapHeight; ++y) s.BombNo(x, y) = 0;
    for (int x = 0; x < kMapWidth; ++x)
        for (int y = 0; y < kMapHeight; ++y) s.Item(x, y) = 0;
    GenerateTerrain(s, pat);
    if (s.OpenCorners != False) OpenStartCorners(s);
    ClearCorners(s);

    for (int p = 1; p <= 4; ++p) {
        ManRecord& m = s.Man[p];
        m.X = static_cast<uint8_t>(kStartCells[p].x);
        m.Y = static_cast<uint8_t>(kStartCells[p].y);
    }
    for (int p = 1; p <= 4; ++p) {
        ManRecord& m = s.Man[p];
        if (s.StartStrength < 5) {
            m.Bombs = kStartStock[s.StartStrength].Bombs;
            m.Power = kStartStock[s.StartStrength].Power;
        }
        m.Mode = mode::Normal;
        m.StepWait = s.GameSpeed;
        m.Direction = facing::Down;
    }
}
