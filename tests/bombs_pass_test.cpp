// The bomb pass: a bomb's life counted in frames, the walk over the table,
// and kicked bombs travelling and bouncing.
#include <gtest/gtest.h>

#include <cmath>

#include "bombs_fixture.h"
#include "platform/random.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

// Steps bombs through the pass one frame at a time and compares records, tiles and sounds with
// values computed from the frame count. The fuse counts passes: one step is GameSpeed passes, the
// warning look starts at step 13, the blast at step 21, and removal comes 2 x power + 2 passes
// after that. Tests open a fresh round first, then place bombs, and some set the fuse by hand to
// skip ahead. The kick tests count one cell per step, and the bounce test predicts the random turn
// by replaying the generator's state.
class LifeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { OpenBombRound(static_cast<uint8_t>(GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Speeds, LifeTest, ::testing::Values(12, 1),
                         [](const auto& tp) { return "GameSpeed" + std::to_string(tp.param); });

// Frame k after placement: the tile shown, the blast, the sound and the
// removal, checked on every frame of a power-3 bomb's life.
TEST_P(LifeTest, EveryFrameOfABombsLife) {
    const int f = GetParam(), power = 3;
    BattleState& s = Battle();
    s.Man[1].Bombs = 1;
    const int n = PlaceBomb(10, 9, power);
    ASSERT_EQ(n, 1);
    // At speed 12 the blast falls on pass 252 and the removal on pass 260; at speed 1 on passes 21
    // and 29. The burning time of 8 passes does not scale with the speed.
    const int blast = 21 * f, removal = blast + 2 * power + 2;
    for (int k = 1; k <= removal; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Cleared before the pass, so a sound seen afterwards was started by this very frame.
        SoundEffect = 0;
        Pass();
        const BombRecord& b = s.Bomb[n];
        if (k < blast) {
            // Tile 0 shows during the first step and the one after it, then the four tiles cycle.
            // At speed 12, pass 11 gives 0, pass 12 gives 0, pass 24 gives 1 and pass 60 gives (5
            // - 1) % 4 = 0 again.
            const int frame = k < f ? 0 : (k / f - 1) % 4;
            const bool warning = k >= 13 * f;
            EXPECT_EQ(b.Fuse, k);
            EXPECT_EQ(b.SpriteFrame, frame);
            EXPECT_EQ(b.Warning != False, warning);
            EXPECT_TRUE(BombTileAt(10, 9, frame, warning));
            EXPECT_EQ(s.BombNo(10, 9), n);
            EXPECT_EQ(SoundEffect, 0);
        } else if (k < removal) {
            EXPECT_EQ(SoundEffect, k == blast ? 1 : 0);
            EXPECT_FALSE(BombTileAt(10, 9, b.SpriteFrame, true));
            // The blast frees the cell at once, but the stock and the table's count change only at
            // the removal.
            EXPECT_EQ(s.BombNo(10, 9), 0);
            EXPECT_EQ(s.Man[1].Bombs, 0);
            EXPECT_EQ(s.BombCount, 1);
        } else {
            EXPECT_EQ(b.Owner, 0);
            EXPECT_EQ(s.BombCount, 0);
            EXPECT_EQ(s.Man[1].Bombs, 1);
            EXPECT_TRUE(ShowsOnly(Px(10), Py(9), kGreen));
        }
    }
}

// The reference s is bound while the fixture is constructed, before SetUp opens the round, so it
// relies on Battle() giving the same object throughout.
class PassTest : public ::testing::Test {
protected:
    void SetUp() override { OpenBombRound(); }
    BattleState& s = Battle();
};

TEST_F(PassTest, ShortFuseBombsBlowAfterEightSteps) {
    const int n = PlaceBomb(10, 9, 7, "KAGEKI");
    Pass();
    EXPECT_TRUE(BombTileAt(10, 9, 0, true));
    // The fuse starts at 13 x 12 = 156. One pass and these 94 bring it to 251, the last frame
    // before the blast at 252.
    Passes(8 * 12 - 2);
    EXPECT_TRUE(BombTileAt(10, 9, 3, true));
    EXPECT_EQ(SoundEffect, 0);
    Pass();
    EXPECT_EQ(Battle().Bomb[n].Fuse, 21 * 12);
    EXPECT_EQ(SoundEffect, 1);
    EXPECT_TRUE(FireAt(10, 9));
}

TEST_F(PassTest, TheWalkStopsAfterTheLiveBombsItStartedWith) {
    // Owner 5 draws on no stock, so ten bombs can be placed in records 1 to 10 without topping
    // anything up.
    for (int x = 1; x <= 10; ++x) PlaceBomb(2 * x, 5, 1, "NORMAL", 5);
    for (int j : {2, 3, 4, 6, 7, 8}) s.Bomb[j].Owner = 0;
    s.BombCount = 3;  // records 1, 5 and 9; record 10 lies beyond the count
    Pass();
    for (int j : {1, 5, 9}) EXPECT_EQ(s.Bomb[j].Fuse, 1) << "bomb " << j;
    EXPECT_EQ(s.Bomb[10].Fuse, 0);
    EXPECT_FALSE(BombTileAt(20, 5, 0, false));
}

TEST_F(PassTest, ABombRemovedDuringThePassStillCountsForTheWalk) {
    PlaceBomb(10, 9, 1, "NORMAL", 5);
    PlaceBomb(20, 9, 1, "NORMAL", 5);
    // The pass raises the fuse from 255 to 256, which is 252 + 2 x 1 + 2, the removal point for
    // power 1. Were the walk to use the lowered count of 1, it would stop before bomb 2.
    s.Bomb[1].Fuse = 21 * 12 + 2 * 1 + 1;  // removed in this pass
    Pass();
    EXPECT_EQ(s.Bomb[1].Owner, 0);
    EXPECT_EQ(s.BombCount, 1);
    EXPECT_EQ(s.Bomb[2].Fuse, 1);
    EXPECT_TRUE(BombTileAt(20, 9, 0, false));
}

TEST_F(PassTest, WithNoBombsThePassDrawsNothing) {
    Pass();
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) ASSERT_TRUE(ShowsOnly(Px(x), Py(y), kGreen));
}

TEST_F(PassTest, AHigherNumberedBombCoversALowerOneOnTheSameCell) {
    PlaceBomb(10, 9, 1, "NORMAL", 5);
    PlaceBomb(10, 9, 1, "KAGEKI", 5);
    Pass();
    EXPECT_TRUE(BombTileAt(10, 9, 0, true));
    EXPECT_EQ(s.BombNo(10, 9), 2);
}

// The kick as the player's step does it.
void Kick(BombRecord& b, const char* direction) {
    b.KickDirection = direction;
    // Restarting the fuse puts a whole step of 12 passes before the first move.
    b.Fuse = 0;
    b.Warning = False;
}

TEST_F(PassTest, AKickedBombMovesOneCellEveryStepOverWallsAndItems) {
    SetArena({"..+3....."}, 10, 9);
    const int n = PlaceBomb(10, 9, 2);
    Kick(s.Bomb[n], "→");
    for (int step = 1; step <= 5; ++step) {
        Passes(11);
        EXPECT_EQ(s.Bomb[n].X, 10 + step - 1);
        Pass();
        EXPECT_EQ(s.Bomb[n].X, 10 + step) << "step " << step;
        EXPECT_EQ(s.BombNo(10 + step, 9), n);
        EXPECT_EQ(s.BombNo(10 + step - 1, 9), 0);
        EXPECT_TRUE(BombTileAt(10 + step, 9, (step - 1) % 4, false));  // drawn on its new cell at once
    }
    EXPECT_EQ(s.Terrain(12, 9), kBreakable);
    EXPECT_EQ(s.Item(13, 9), 3);
}

TEST_F(PassTest, ARestingBombsMoveOnlyWritesItsNumberBack) {
    const int n = PlaceBomb(10, 9, 2);
    // Wiped first, so that the number found afterwards can only come from moveBomb.
    s.BombNo(10, 9) = 0;
    moveBomb(Battle(), 1, n);
    EXPECT_EQ(s.BombNo(10, 9), n);
    EXPECT_EQ(s.Bomb[n].X, 10);
    EXPECT_EQ(s.Bomb[n].KickDirection, "");
}

// The direction a blocked bomb takes: draws of 1 + floor(4 u) until the
// word differs from the old one.
std::string NextTurn(const std::string& old) {
    // The order matters: the draw picks the word by index, so 0.3 gives floor(1.2) = 1, "→". With
    // "→" as the old word that draw is thrown away and another is taken.
    static const char* const words[4] = {"↑", "→", "←", "↓"};
    for (;;) {
        const std::string w = words[static_cast<int>(std::floor(static_cast<double>(plat::Rnd()) * 4))];
        if (w != old) return w;
    }
}

struct BounceCase {
    const char* name;
    const char* row;  // row 9 from column 26 on
    int x;            // where the bomb is kicked "→"
    int stopAt;       // the last cell it reaches
};

class BounceTest : public ::testing::TestWithParam<BounceCase> {
protected:
    void SetUp() override { OpenBombRound(); }
};

// Rows start at column 26, so the block stands at column 30 and stops the bomb at 29. The
// breakable wall at 29 is passed, and the bomb runs on to 33, the last column before the border.
INSTANTIATE_TEST_SUITE_P(Stoppers, BounceTest,
                         ::testing::Values(BounceCase{"Border", "........", 32, 33},
                                           BounceCase{"Block", "....X...", 28, 29},
                                           BounceCase{"BreakableWallIsNoStop", "...+....", 28, 33}),
                         [](const auto& tp) { return tp.param.name; });

TEST_P(BounceTest, ABlockedBombStaysAndTurnsThenLeavesAtTheNextMove) {
    const BounceCase c = GetParam();
    BattleState& s = Battle();
    SetArena({c.row}, 26, 9);
    const int n = PlaceBomb(c.x, 9, 2);
    BombRecord& b = s.Bomb[n];
    Kick(b, "→");
    for (int x = c.x + 1; x <= c.stopAt; ++x) {
        Passes(12);
        ASSERT_EQ(b.X, x);
    }
    // The turn is worked out ahead on the real generator, whose state is then put back, so the
    // blocked bomb draws the same numbers. This holds only while nothing else draws during the
    // next 12 passes.
    const uint32_t state = plat::RandomState();
    const std::string turn = NextTurn("→");
    plat::SetRandomState(state);
    Passes(12);
    EXPECT_EQ(b.X, c.stopAt);
    EXPECT_EQ(b.Y, 9);
    EXPECT_EQ(b.KickDirection, turn);
    EXPECT_EQ(s.BombNo(c.stopAt, 9), n);
    Passes(12);
    // No case for "→" is needed, since the turn always differs from the old direction.
    const int dx = turn == "←" ? -1 : 0, dy = turn == "↑" ? -1 : turn == "↓" ? 1 : 0;
    EXPECT_EQ(b.X, c.stopAt + dx);
    EXPECT_EQ(b.Y, 9 + dy);
}

}  // namespace
