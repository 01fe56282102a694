// The missile rain: its pace, its random cells, its end after twenty bombs,
// and where it sits in the battle frame.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_screen.h"
#include "bombs_fixture.h"
#include "platform/random.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

struct PaceCase {
    int speed;
    // The speed times 1.25, rounded up to a whole frame: 12 gives 15, 13 gives 16.25 and so 17, 1
    // gives 1.25 and so 2.
    int every;  // frames between two rain bombs
};

class RainPaceTest : public ::testing::TestWithParam<PaceCase> {
protected:
    void SetUp() override { OpenBombRound(static_cast<uint8_t>(GetParam().speed)); }
};

INSTANTIATE_TEST_SUITE_P(Speeds, RainPaceTest,
                         ::testing::Values(PaceCase{12, 15}, PaceCase{13, 17}, PaceCase{20, 25}, PaceCase{1, 2}),
                         [](const auto& tp) { return "GameSpeed" + std::to_string(tp.param.speed); });

TEST_P(RainPaceTest, ARainBombFallsEveryOneAndAQuarterSteps) {
    const PaceCase c = GetParam();
    BattleState& s = Battle();
    s.RainOn = True;
    s.RainTick = 0;
    s.RainWave = 0;
    // Checked after every frame, so a bomb that comes early fails as surely as a late one: with 15
    // frames between bombs, frames 1 to 14 expect none and frame 15 the first.
    for (int k = 1; k <= 3 * c.every; ++k) {
        RainMissiles(Battle());
        ASSERT_EQ(s.BombCount, k / c.every) << "frame " << k;
    }
    for (int j = 1; j <= 3; ++j) {
        const BombRecord& b = s.Bomb[j];
        EXPECT_EQ(b.Owner, 5);
        EXPECT_EQ(b.Power, 32);
        EXPECT_NE(b.Cross, False);
        EXPECT_NE(b.Diagonal, False);
        EXPECT_NE(b.Pierce, False);
        // One short of the count at which a bomb blows: at speed 12 it lands with 251, and the
        // next pass makes it 252.
        EXPECT_EQ(b.Fuse, 21 * c.speed - 1);
    }
    EXPECT_EQ(s.RainWave, 3);
    EXPECT_EQ(s.Man[5].Mode, "M.L.R.S");
}

class RainTest : public ::testing::Test {
protected:
    void SetUp() override { OpenBombRound(); }
    BattleState& s = Battle();

    // Needs the rain on and its tick at 0, as it is at the start or just after a bomb; 15 frames
    // is the pace at speed 12. No bomb may burn out meanwhile, since the count must rise by
    // exactly one.
    void RainUntilNextBomb() {
        const int before = s.BombCount;
        for (int k = 0; k < 15; ++k) RainMissiles(Battle());
        ASSERT_EQ(s.BombCount, before + 1);
    }
};

// 1 + floor(n r) for the next draw.
int NextCell(int n) { return 1 + static_cast<int>(std::floor(static_cast<double>(plat::Rnd()) * n)); }

TEST_F(RainTest, RainBombsLandOnRandomCellsButNeverOnABlock) {
    SetArena({"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}, 1, 8);  // row 8 all blocks
    s.RainOn = True;
    s.RainTick = 0;
    plat::SetRandomState(4321);
    std::vector<Cell> expected;
    for (int k = 0; k < 12; ++k) {
        int x = 0, y = 0;
        // A draw that hits the blocked row throws away both coordinates, and the column is drawn
        // before the row. The expected list holds only if the rain uses up random numbers in this
        // same order.
        do {
            x = NextCell(33);
            y = NextCell(17);
        } while (y == 8);
        expected.push_back({x, y});
    }
    // Back to the same seed, so that the rain draws the numbers the list was made from.
    plat::SetRandomState(4321);
    for (int k = 0; k < 12; ++k) RainUntilNextBomb();
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(Cell(s.Bomb[k + 1].X, s.Bomb[k + 1].Y), expected[k]) << "bomb " << k + 1;
        EXPECT_NE(s.Bomb[k + 1].Y, 8);
    }
}

TEST_F(RainTest, ARainBombOnABombTakesItsCell) {
    plat::SetRandomState(55);
    const int x = NextCell(33), y = NextCell(17);
    const int resting = PlaceBomb(x, y, 2, "NORMAL", 2);
    // Seeded again so that the rain's first draw is the cell where the bomb already lies.
    plat::SetRandomState(55);
    s.RainOn = True;
    s.RainTick = 0;
    RainUntilNextBomb();
    // The cell now names the newer bomb, while the older one keeps its own record and owner.
    EXPECT_EQ(s.BombNo(x, y), 2);
    EXPECT_EQ(s.Bomb[resting].Owner, 2);
}

TEST_F(RainTest, TheRainEndsWithItsTwentiethBombUntilAPlayerStartsItAgain) {
    s.Man[1].Bombs = 2;
    PlaceBomb(10, 9, 2, "M.L.R.S");
    ASSERT_NE(s.RainOn, False);
    s.RainTick = 0;
    s.RainWave = 0;
    for (int k = 1; k <= 20; ++k) {
        RainUntilNextBomb();
        // Bomb 1 is the player's own, which started the rain, so the rain's bombs are numbered 2
        // to 21.
        EXPECT_EQ(s.Bomb[1 + k].Fuse, 21 * 12 - 1) << "rain bomb " << k;
        EXPECT_EQ(s.Bomb[1 + k].Power, 32);
        EXPECT_EQ(s.RainOn != False, k < 20) << "rain bomb " << k;
    }
    EXPECT_EQ(s.RainWave, 0);
    // Sixty frames would bring four more bombs if the rain were still on.
    for (int k = 0; k < 60; ++k) RainMissiles(Battle());
    EXPECT_EQ(s.BombCount, 21);
    EXPECT_EQ(s.RainTick, 0);

    // The spare record is still in the rain's mode: its bombs start nothing.
    CreateBomb(Battle(), 5, 12, 9, "MUTEKI");
    EXPECT_EQ(s.RainOn, False);
    EXPECT_EQ(s.Bomb[22].X, 12);
    EXPECT_EQ(s.Bomb[22].Fuse, 0);

    s.Man[1].Mode = "M.L.R.S";
    CreateBomb(Battle(), 1, 14, 9, "");
    EXPECT_NE(s.RainOn, False);
}

TEST_F(RainTest, RainBombsBlowAtTheNextPassWithTheBangAndGiveNothingBack) {
    uint8_t stock[5];
    for (int p = 1; p <= 4; ++p) stock[p] = s.Man[p].Bombs;
    s.RainOn = True;
    s.RainTick = 0;
    RainUntilNextBomb();
    // Stopped here so that no second rain bomb can join the counts below.
    s.RainOn = False;
    const BombRecord& b = s.Bomb[1];
    Pass();
    EXPECT_EQ(b.Fuse, 21 * 12);
    EXPECT_EQ(SoundEffect, 1);
    EXPECT_TRUE(FireAt(b.X, b.Y));
    // The bomb's record outlives the pass it blows in by 65 more at power 32, and goes in the one
    // after.
    Passes(2 * 32 + 1);
    EXPECT_EQ(s.BombCount, 1);
    Pass();
    EXPECT_EQ(s.BombCount, 0);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(s.Man[p].Bombs, stock[p]);
}

// In the battle loop the rain steps after the frame is composed: a rain bomb
// is first advanced by the next frame's pass.
TEST_F(RainTest, TheRainStepsAfterTheBombPassOfItsFrame) {
    // Static because the callback captures nothing; the values outlive a run, so the frame count
    // is set back before each.
    static int frames = 0;
    static int16_t fuseAfterLanding = -1, fuseNextFrame = -1;
    frames = 0;
    RunBattleFrames(R_Battle(), 17, [] {
        BattleState& st = Battle();
        ++frames;
        if (frames == 1) {
            ParkPlayers();
            st.RainOn = True;
            st.RainTick = 0;
        }
        // Fifteen rain steps lie between the callbacks of frames 1 and 16, so the bomb has just
        // landed. If a pass had already advanced it, the fuse would read 252 here and not 251; -1
        // means that there is not exactly one bomb.
        if (frames == 16) fuseAfterLanding = st.BombCount == 1 ? st.Bomb[1].Fuse : -1;
        if (frames == 17) fuseNextFrame = st.Bomb[1].Fuse;
    });
    EXPECT_EQ(fuseAfterLanding, 21 * 12 - 1);
    EXPECT_EQ(fuseNextFrame, 21 * 12);
}

}  // namespace
