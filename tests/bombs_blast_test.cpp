// The blast: its course ring by ring, what ends or shortens an arm, chain
// reactions in table order, and the players it kills.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/settings/settings.h"
#include "battle/frame.h"
#include "bombs_fixture.h"
#include "platform/random.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

// The bomb blows at the next pass.
void Prime(int n) { Battle().Bomb[n].Fuse = static_cast<int16_t>(21 * GameSpeed - 1); }

class BlastTest : public ::testing::Test {
protected:
    void SetUp() override { OpenBombRound(); }
    BattleState& s = Battle();

    // The fire of each step of the blast of bomb n, then its removal.
    void ExpectCourse(int n, const std::vector<Cells>& steps) {
        Prime(n);
        for (size_t k = 0; k < steps.size(); ++k) {
            Pass();
            EXPECT_EQ(FireCells(), steps[k]) << "step " << k + 1;
            EXPECT_EQ(s.Bomb[n].Owner, 1) << "step " << k + 1;
        }
        Pass();
        EXPECT_EQ(s.Bomb[n].Owner, 0) << "removed after step " << steps.size();
        EXPECT_TRUE(FireCells().empty());
    }
};

TEST_F(BlastTest, PowerThreeGrowsARingAStepAndBurnsOutFromTheCentre) {
    const int n = PlaceBomb(10, 9, 3);
    ExpectCourse(
        n, {Plus(10, 9, 0, 1), Plus(10, 9, 0, 2), Plus(10, 9, 0, 3), Plus(10, 9, 2, 3), Plus(10, 9, 3, 3), {}, {}, {}});
}

TEST_F(BlastTest, PowerOneGrowsEveryThirdStepAndIsCutOffByItsWindow) {
    const int n = PlaceBomb(10, 9, 1);
    ExpectCourse(n, {{{10, 9}}, {{10, 9}}, Plus(10, 9, 0, 1), Plus(10, 9, 0, 1)});
}

TEST_F(BlastTest, ADiagonalBombBurnsOnlyItsFourDiagonalArms) {
    const int n = PlaceBomb(5, 5, 2, "NANAME");
    Prime(n);
    Passes(2);
    EXPECT_EQ(FireCells(), (Cells{{5, 5}, {4, 4}, {3, 3}, {6, 4}, {7, 3}, {4, 6}, {3, 7}, {6, 6}, {7, 7}}));
}

TEST_F(BlastTest, AMaxBombExpandsForThirtyTwoStepsUntilTheBorderStopsIt) {
    const int n = PlaceBomb(10, 9, 1, "MAX");
    Prime(n);
    Passes(32);
    EXPECT_EQ(s.Bomb[n].Radius, 32);
    EXPECT_TRUE(FireAt(33, 9));
    EXPECT_TRUE(FireAt(1, 9));
    EXPECT_FALSE(FireAt(34, 9));
    EXPECT_EQ(s.Bomb[n].Reach[2], 24);  // the border at ring 24
    Pass();
    EXPECT_FALSE(FireAt(10, 9));  // burning out
}

TEST_F(BlastTest, APowerZeroBombBurnsOnlyItsCentreForTwoFrames) {
    const int n = PlaceBomb(10, 9, 0);
    ExpectCourse(n, {{{10, 9}}, {{10, 9}}});
}

// One blast along row 9 of a hand-made arena. In `row`, 'B' is the bomb on
// the floor and 'W' a bomb inside a breakable wall; the border '#' at
// column 0 stops the left arm.
struct ReachCase {
    const char* name;
    const char* row;
    const char* mode;
    int power;
    int itemRate;
    std::vector<const char*> fire;  // per step: 'F' where row 9 burns
    const char* after;              // row 9 then; '?' any item
    int leftReach, rightReach;      // Reach[0] and Reach[2] then
};

const ReachCase kReachCases[] = {
    {"WallEndsTheArm", "#B.+....", "NORMAL", 3, 0, {".FF.....", ".FFF....", ".FF....."}, "#.......", 1, 2},
    {"PiercingArmGoesOnThroughTheWall",
     "#B.+....",
     "HYPER",
     3,
     0,
     {".FF.....", ".FFF....", ".FFFF..."},
     "#.......",
     1,
     99},
    {"ItemBurnsAtTheFrontAndCutsTheArm",
     "#B..3....",
     "NORMAL",
     4,
     0,
     {".FF......", ".FFF.....", ".FFFF....", ".FF......"},
     "#........",
     1,
     2},
    {"PiercingArmBurnsTheItemAndGoesOn",
     "#B..3....",
     "HYPER",
     4,
     0,
     {".FF......", ".FFF.....", ".FFFF....", ".FFFFF..."},
     "#........",
     1,
     99},
    {"BorderAndBlockStopEvenAPiercingArm",
     "#BX.....",
     "HYPER",
     3,
     0,
     {".F......", ".F......", ".F......"},
     "#.X.....",
     1,
     1},
    {"ABurntWallsItemIsLeftStanding",
     "#B+.....",
     "NORMAL",
     3,
     101,
     {".FF.....", ".F......", ".F......"},
     "#.?.....",
     1,
     1},
    {"PiercingArmPassesTheItemBehindItsFront",
     "#B+.....",
     "HYPER",
     3,
     101,
     {".FF.....", ".FFF....", ".FFFF..."},
     "#.?.....",
     1,
     99},
    {"BombInAWallBurnsItWithItsFirstArm",
     "#..W....",
     "NORMAL",
     2,
     0,
     {"...FF...", "...FFF..", ".....F.."},
     "#.......",
     0,
     99},
    {"PiercingBombInAWallKeepsItsFirstArm",
     "#..W....",
     "HYPER",
     2,
     0,
     {"..FFF...", ".FFFFF..", ".F...F.."},
     "#.......",
     99,
     99},
};

class ReachTest : public ::testing::TestWithParam<ReachCase> {
protected:
    void SetUp() override { OpenBombRound(); }
};

INSTANTIATE_TEST_SUITE_P(Rules, ReachTest, ::testing::ValuesIn(kReachCases),
                         [](const auto& tp) { return tp.param.name; });

TEST_P(ReachTest, TheArmBurnsAsFarAsItsLimit) {
    const ReachCase& c = GetParam();
    BattleState& s = Battle();
    SetItemRate(static_cast<uint8_t>(c.itemRate));
    TakeProgramSettings(s);
    std::string row = c.row;
    const int bx = static_cast<int>(row.find_first_of("BW"));
    row[bx] = row[bx] == 'W' ? '+' : '.';
    SetArena({row.c_str()}, 0, 9);
    const int n = PlaceBomb(bx, 9, c.power, c.mode);
    Prime(n);
    for (size_t k = 0; k < c.fire.size(); ++k) {
        Pass();
        std::string shown;
        for (size_t x = 0; x < row.size(); ++x) shown += FireAt(static_cast<int>(x), 9) ? 'F' : '.';
        EXPECT_EQ(shown, c.fire[k]) << "step " << k + 1;
    }
    std::string after;
    for (size_t x = 0; x < row.size(); ++x) {
        const int t = s.Terrain(static_cast<int>(x), 9), item = s.Item(static_cast<int>(x), 9);
        after += item != 0 ? (c.after[x] == '?' ? '?' : static_cast<char>('0' + item)) : ".+X#"[t];
    }
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(s.Bomb[n].Reach[0], c.leftReach);
    EXPECT_EQ(s.Bomb[n].Reach[2], c.rightReach);
}

// 1 + floor(n r) for the next draw.
int NextCell(int n) { return 1 + static_cast<int>(std::floor(static_cast<double>(plat::Rnd()) * n)); }

TEST_F(BlastTest, AWarpedBombOnAnItemKeepsItsArmsWhole) {
    // A seed that takes the bomb well inside the arena.
    uint32_t seed = 1;
    int x = 0, y = 0;
    for (;; ++seed) {
        plat::SetRandomState(seed);
        x = NextCell(33);
        y = NextCell(17);
        if (x >= 6 && x <= 28 && y >= 6 && y <= 12) break;
    }
    s.Item(x, y) = 3;
    plat::SetRandomState(seed);
    PlaceBomb(2, 2, 3, "WARP");
    const int n = 1;
    ASSERT_EQ(s.Bomb[n].X, x);
    Prime(n);
    Passes(3);
    EXPECT_EQ(FireCells(), Plus(x, y, 0, 3));
    for (int a = 0; a < 4; ++a) EXPECT_EQ(s.Bomb[n].Reach[a], 99) << "arm " << a;
    // The front never stood on ring 0 after the first step, so the item
    // under the bomb is still there.
    EXPECT_EQ(s.Item(x, y), 3);
}

struct ChainCase {
    const char* name;
    bool blowerFirst;  // the blowing bomb has the lower number
};

class ChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override { OpenBombRound(); }
};

INSTANTIATE_TEST_SUITE_P(TableOrder, ChainTest,
                         ::testing::Values(ChainCase{"HigherNumberBlowsInTheSameFrame", true},
                                           ChainCase{"LowerNumberBlowsInTheNextFrame", false}),
                         [](const auto& tp) { return tp.param.name; });

TEST_P(ChainTest, ABlastSetsOffTheBombItReaches) {
    const bool first = GetParam().blowerFirst;
    BattleState& s = Battle();
    TraceLog trace;
    int a = 0, b = 0;
    if (first) {
        a = PlaceBomb(10, 9, 2, "NORMAL", 5);
        b = PlaceBomb(12, 9, 2, "NORMAL", 5);
    } else {
        b = PlaceBomb(12, 9, 2, "NORMAL", 5);
        a = PlaceBomb(10, 9, 2, "NORMAL", 5);
    }
    Prime(a);
    Pass();
    EXPECT_EQ(s.Bomb[b].Fuse, 1);
    Pass();  // a's front reaches b at ring 2
    EXPECT_EQ(s.Bomb[a].Reach[2], 1);
    if (first) {
        EXPECT_EQ(s.Bomb[b].Fuse, 21 * 12 + 1);
        EXPECT_TRUE(FireAt(13, 9));
        Pass();
    } else {
        EXPECT_EQ(s.Bomb[b].Fuse, 21 * 12);
        EXPECT_FALSE(FireAt(13, 9));
        Pass();
        EXPECT_EQ(s.Bomb[b].Fuse, 21 * 12 + 1);
        EXPECT_TRUE(FireAt(13, 9));
    }
    // b's blast over a's cell leaves the blowing a alone.
    EXPECT_EQ(s.Bomb[a].Fuse, 21 * 12 + 2);
    // b's window is one step short: 2 x 2 + 1 steps, then it is removed.
    const int bStepsSoFar = first ? 2 : 1;
    Passes(2 * 2 + 1 - bStepsSoFar);
    EXPECT_EQ(s.Bomb[b].Owner, 5);
    Pass();
    EXPECT_EQ(s.Bomb[b].Owner, 0);
    // Only the bomb that counted down made the bang.
    EXPECT_EQ(trace.Sounds(), std::vector<std::string>{"sound 1"});
}

class DeathTest : public BlastTest {
protected:
    // A whole frame, so the dead player's count runs as it does in play.
    void Frame() {
        FillBackBuffer(kGreen);
        BltEvents(SampleFrameInput());
    }
    void Stand(int p, int x, int y) {
        s.Man[p].X = static_cast<uint8_t>(x);
        s.Man[p].Y = static_cast<uint8_t>(y);
    }
};

TEST_F(DeathTest, TwoBlastsInOneFramePlayTheDeathTwiceLaterOnesNever) {
    TraceLog trace;
    Stand(2, 10, 9);
    const int a = PlaceBomb(8, 9, 2, "NORMAL", 5), b = PlaceBomb(12, 9, 2, "NORMAL", 5);
    Prime(a);
    Prime(b);
    Frame();
    EXPECT_EQ(s.Man[2].Dead, False);
    Frame();
    EXPECT_NE(s.Man[2].Dead, False);
    EXPECT_EQ(s.Man[2].Mode, "- DIE -");
    Frame();  // ring 2 still burns over the body
    EXPECT_EQ(trace.Sounds(), (std::vector<std::string>{"sound 1", "sound 1", "sound 6", "sound 6"}));
    for (int p : {1, 3, 4}) EXPECT_EQ(s.Man[p].Dead, False);
}

TEST_F(DeathTest, AShieldedPlayerSurvivesEveryBlast) {
    Stand(3, 11, 9);
    s.Man[3].Shield = True;
    s.Man[3].Mode = "SHEELD";
    for (int k = 0; k < 3; ++k) {
        const int n = PlaceBomb(10, 9, 2, "NORMAL", 5);
        Prime(n);
        Passes(7);
    }
    EXPECT_EQ(s.Man[3].Dead, False);
    EXPECT_EQ(s.Man[3].Mode, "SHEELD");
}

TEST_F(DeathTest, TheWallAPlayerStandsInShieldsItOnce) {
    SetArena({"+"}, 12, 9);
    Stand(4, 12, 9);
    const int a = PlaceBomb(10, 9, 2, "NORMAL", 5);
    Prime(a);
    Passes(2);
    EXPECT_EQ(s.Terrain(12, 9), kFloor);
    EXPECT_EQ(s.Man[4].Dead, False);
    Passes(6);
    EXPECT_EQ(s.Man[4].Dead, False);
    const int b = PlaceBomb(14, 9, 2, "NORMAL", 5);
    Prime(b);
    Passes(2);
    EXPECT_NE(s.Man[4].Dead, False);
}

TEST_F(DeathTest, StepsIntoTheFireAreDeadlyAtTheNextPass) {
    const int n = PlaceBomb(10, 9, 3, "NORMAL", 5);
    Prime(n);
    Passes(2);
    Stand(1, 11, 9);  // into ring 1, still burning
    EXPECT_EQ(s.Man[1].Dead, False);
    Pass();
    EXPECT_NE(s.Man[1].Dead, False);
}

}  // namespace
