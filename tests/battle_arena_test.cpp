// Round set-up: the arena over many seeds, the exact order of the random
// draws, the players' start values and what carries over between rounds.
#include <gtest/gtest.h>

#include "app/settings/settings.h"
#include "app/start/system.h"
#include "battle/round_setup.h"
#include "battle/state.h"
#include "battle_expected.h"
#include "battle_fixture.h"
#include "platform/random.h"

namespace {

using namespace battle_test;

// Starts rounds from fixed random seeds and compares the resulting state with values the tests
// work out for themselves. The fixture resets settings and battle state and points the program at
// generated sheets; StartSeeded then fixes the seed and runs g_Start, so options such as pattern
// or wall rate must be set before it. ActualTerrain copies the arena out for comparison with
// ExpectedTerrain, whose own generator has to end in the same state as the game's. The last tests
// need no round: they check the zeroed state and the map's memory layout.
Arena ActualTerrain() {
    Arena a{};
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 35; ++x) a[y][x] = Battle().Terrain(x, y);
    return a;
}

// The same four 3 x 3 squares that ExpectedTerrain clears of walls, just inside the border.
bool InCorner(int x, int y) {
    const bool cx = (x >= 1 && x <= 3) || (x >= 31 && x <= 33);
    const bool cy = (y >= 1 && y <= 3) || (y >= 15 && y <= 17);
    return cx && cy;
}

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefaultSettings(40);
        ResetBattleState();
        SetProgramDir(SignedDataDir());
    }
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }

    void StartSeeded(uint32_t seed) {
        plat::SetFixedSeed(seed);
        g_Start();
    }
};

TEST_F(ArenaTest, EveryCellTakesItsDrawsInRowOrder) {
    struct Case {
        uint32_t seed;
        int pattern, wallRate;
    };
    // A draw lies in 0 to 100, so a wall rate of 101 turns each wall draw into a wall and 0 turns
    // none. 0xFFFFFF and 0 are the two ends of the 24-bit state.
    const Case cases[] = {{1, 0, 67}, {2, 1, 67}, {3, 2, 40}, {4, 3, 67},     {5, 4, 67},         {6, 5, 90},
                          {7, 6, 67}, {8, 7, 10}, {9, 8, 67}, {12345, 4, 67}, {0xFFFFFF, 8, 101}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " pattern " + std::to_string(c.pattern));
        SetHardWallPattern(static_cast<uint8_t>(c.pattern));
        SetWallRate(static_cast<uint8_t>(c.wallRate));
        StartSeeded(c.seed);
        Lcg rng{c.seed & 0xFFFFFFu};
        // ExpectedTerrain takes rng by reference and advances it through its own draws, so the
        // state compared below is the one after the last cell.
        EXPECT_EQ(ActualTerrain(), ExpectedTerrain(rng, c.pattern, c.wallRate));
        // Nothing else drew: the generator stands exactly where the cells left it.
        EXPECT_EQ(plat::RandomState(), rng.x);
    }
}

TEST_F(ArenaTest, DrawCountPerCellFollowsThePattern) {
    // With blocks certain (threshold 101) a pattern cell becomes a block on
    // its one draw and every other cell takes its one wall draw. OFF makes
    // every cell a pattern cell that never becomes a block: two draws each.
    struct Case {
        int pattern, draws;
    };
    // 19 rows of 35 cells make 665. The wall rate is left alone because the wall draw is taken
    // whatever its outcome.
    const Case cases[] = {{1, 665}, {2, 665}, {3, 665}, {0, 2 * 665}};
    for (const Case& c : cases) {
        SetHardWallPattern(static_cast<uint8_t>(c.pattern));
        StartSeeded(777);
        // Counts the game's draws from outside by stepping a second generator from the same seed
        // until the states meet. The state repeats only after 2^24 steps, so the first meeting
        // gives the count; the 5000 cap ends the loop when they do not meet.
        Lcg rng{777};
        while (rng.x != plat::RandomState() && rng.draws < 5000) rng.D();
        EXPECT_EQ(rng.draws, c.draws) << "pattern " << c.pattern;
    }
}

TEST_F(ArenaTest, InvariantsOverManySeeds) {
    for (int pattern = 0; pattern <= 8; ++pattern) {
        SetHardWallPattern(static_cast<uint8_t>(pattern));
        const Pattern p = kPatterns[pattern];
        for (uint32_t seed = 0; seed < 60; ++seed) {
            StartSeeded(seed * 104729u + static_cast<uint32_t>(pattern));
            const BattleState& s = Battle();
            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < 35; ++x) {
                    const int t = s.Terrain(x, y);
                    SCOPED_TRACE(testing::Message() << "pattern " << pattern << " cell " << x << "," << y);
                    ASSERT_EQ(s.Item(x, y), 0);
                    ASSERT_EQ(s.BombNo(x, y), 0);
                    if (x == 0 || x == 34 || y == 0 || y == 18) {
                        ASSERT_EQ(t, 3);
                        continue;
                    }
                    ASSERT_GE(t, 0);
                    ASSERT_LE(t, 2);
                    const bool patternCell = x % p.spacing == 0 && y % p.spacing == 0;
                    // Threshold 101 lies above the highest draw, 100, so in these three patterns a
                    // block stands on each inner pattern cell and on no other.
                    if (pattern >= 1 && pattern <= 3) {
                        ASSERT_EQ(t == 2, patternCell);
                    }
                    // OFF has spacing 1, which makes each cell a pattern cell, so it needs its own
                    // clause. The RAND patterns also have spacing 1, and for them this check does
                    // not apply.
                    if (pattern == 0 || !patternCell) {
                        ASSERT_NE(t, 2);
                    }
                    // Corner clearing removes walls only; a block may stay, so 2 is allowed here.
                    if (InCorner(x, y)) {
                        ASSERT_NE(t, 1);
                    }
                }
        }
    }
}

TEST_F(ArenaTest, WallRateBounds) {
    SetHardWallPattern(0);
    for (int rate : {0, 101}) {
        SetWallRate(static_cast<uint8_t>(rate));
        for (uint32_t seed : {11u, 222u, 3333u}) {
            StartSeeded(seed);
            for (int y = 1; y < 18; ++y)
                for (int x = 1; x < 34; ++x) {
                    // Reads as (rate == 0 || InCorner(x, y)) ? 0 : 1, so at 101 each inner cell
                    // outside the corners is a wall.
                    const int want = rate == 0 || InCorner(x, y) ? 0 : 1;
                    ASSERT_EQ(Battle().Terrain(x, y), want) << x << "," << y << " rate " << rate;
                }
        }
    }
}

TEST_F(ArenaTest, CornersKeepTheirBlocks) {
    // NORMAL puts a block on (2, 2) and on the other even-even corner cells;
    // a player may start boxed in.
    SetHardWallPattern(1);
    // With walls certain, a 0 in a corner can only come from the clearing.
    SetWallRate(101);
    StartSeeded(99);
    for (auto [x, y] : {std::pair{2, 2}, {32, 2}, {2, 16}, {32, 16}}) EXPECT_EQ(Battle().Terrain(x, y), 2);
    for (auto [x, y] : {std::pair{1, 1}, {33, 1}, {1, 17}, {33, 17}, {3, 3}, {31, 15}})
        EXPECT_EQ(Battle().Terrain(x, y), 0);
    EXPECT_EQ(Battle().Terrain(4, 1), 1);  // just outside the corner
}

TEST_F(ArenaTest, PlayersStartInTheirCornersWithTheStrengthTable) {
    struct Case {
        int strength, bombs, power;
    };
    // Strengths 0 to 4 have their own values; 5 and 255 lie past them and give no bombs and no
    // power.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 5}, {4, 5, 7}, {5, 0, 0}, {255, 0, 0}};
    const int cells[5][2] = {{0, 0}, {1, 1}, {33, 1}, {1, 17}, {33, 17}};
    // Differs from the 12 of DefaultSettings, so a StepWait of 7 shows that the current speed was
    // taken.
    SetGameSpeed(7);
    for (const Case& c : cases) {
        SetStartStrength(static_cast<uint8_t>(c.strength));
        StartSeeded(5);
        for (int p = 1; p <= 4; ++p) {
            const ManRecord& m = Battle().Man[p];
            SCOPED_TRACE(testing::Message() << "strength " << c.strength << " player " << p);
            EXPECT_EQ(m.X, cells[p][0]);
            EXPECT_EQ(m.Y, cells[p][1]);
            EXPECT_EQ(m.Bombs, c.bombs);
            EXPECT_EQ(m.Power, c.power);
            EXPECT_EQ(m.Mode, "NORMAL");
            EXPECT_EQ(m.StepWait, 7);
            EXPECT_EQ(m.Direction, "↓");
            EXPECT_EQ(m.Dead, False);
            EXPECT_EQ(m.DeathCount, 0);
            EXPECT_EQ(m.ModeTimer, 0);
            EXPECT_EQ(m.Shield, False);
        }
    }
}

// Runs two set-ups with a used state between them. The values written differ from what a fresh
// set-up gives, so the checks can tell a reset field from one left alone.
TEST_F(ArenaTest, SetUpResetsTheRoundAndKeepsTheCarryOver) {
    BattleState& s = Battle();
    StartSeeded(1);
    // A round in progress.
    ManRecord& m2 = s.Man[2];
    m2.X = 5, m2.Y = 6, m2.Power = 9, m2.Bombs = 12, m2.Mode = "SHEELD", m2.ModeTimer = 40;
    m2.DeathCount = 7, m2.StepWait = 3, m2.TimerTick = 4, m2.AnimCount = 5, m2.Direction = "→";
    m2.AnimFrame = 1, m2.Dead = True, m2.ModeClass = 1, m2.Shield = True;
    // Record 5 lies outside the four players placed in the corners, and its mode and power outlast
    // the next set-up.
    s.Man[5].Mode = "M.L.R.S";
    s.Man[5].Power = 32;
    s.Bomb[1].Owner = 2;
    s.Bomb[1].Kind = "KICK";
    s.Bomb[599].Owner = 5;
    s.Bomb[599].Reach.fill(99);
    s.BombNo(5, 5) = 1;
    s.Item(7, 7) = 3;
    s.BombCount = 2;
    s.RainOn = True;
    s.RainTick = 11;
    s.RainWave = 19;
    s.FrameTiming = {13, 17, True, {1, 2, 3, 4}, 0.25f};
    View().LastTime = 123.5f;
    View().FramesPerSecond = 59.5f;
    // The fixture's top was 40; moving it to 0 before the second set-up shows that PlayfieldY is
    // worked out anew.
    SetScreenTop(0);

    StartSeeded(2);
    EXPECT_EQ(View().PlayfieldX, 40);
    EXPECT_EQ(View().PlayfieldY, 0);
    EXPECT_EQ(s.Man[2].X, 33);
    EXPECT_EQ(s.Man[2].Mode, "NORMAL");
    EXPECT_EQ(s.Man[2].DeathCount, 0);
    EXPECT_EQ(s.Man[2].Dead, False);
    EXPECT_EQ(s.Man[2].Shield, False);
    EXPECT_EQ(s.Man[2].ModeClass, 0);
    EXPECT_EQ(s.Man[2].AnimFrame, 0);
    for (int i = 0; i < kBombSlots; ++i) {
        ASSERT_EQ(s.Bomb[i].Owner, 0) << i;
        ASSERT_EQ(s.Bomb[i].Kind, "") << i;
        ASSERT_EQ(s.Bomb[i].Reach[0], 0) << i;
    }
    EXPECT_EQ(s.BombNo(5, 5), 0);
    EXPECT_EQ(s.Item(7, 7), 0);
    EXPECT_EQ(s.BombCount, 0);
    EXPECT_EQ(s.RainOn, False);
    // Kept from round to round.
    EXPECT_EQ(s.Man[5].Mode, "M.L.R.S");
    EXPECT_EQ(s.Man[5].Power, 32);
    EXPECT_EQ(s.RainTick, 11);
    EXPECT_EQ(s.RainWave, 19);
    EXPECT_EQ(s.FrameTiming.FrameCount, 13);
    EXPECT_EQ(View().LastTime, 123.5f);
    EXPECT_EQ(View().FramesPerSecond, 59.5f);
    EXPECT_EQ(s.FrameTiming.Blink, 17);
    EXPECT_EQ(s.FrameTiming.BlinkFalling, True);
    EXPECT_EQ(s.FrameTiming.StepCount, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.FrameTiming.ShrinkPace, 0.25f);
}

TEST_F(ArenaTest, SheetsAreLoadedEveryRoundSpritesKeyed) {
    StartSeeded(3);
    ASSERT_TRUE(View().SpriteSheet && View().TileSheet);
    EXPECT_EQ(View().SpriteSheet->width, 128);
    EXPECT_EQ(View().TileSheet->width, 48);
    EXPECT_TRUE(View().SpriteSheet->hasColorKey);
    EXPECT_EQ(View().SpriteSheet->colorKeyLow, 0);
    EXPECT_EQ(View().SpriteSheet->colorKeyHigh, 0);
    EXPECT_FALSE(View().TileSheet->hasColorKey);
    // The file has 1 in this pixel (column 0 plus 1), so 99 could only survive if the old sheet
    // were reused.
    View().SpriteSheet->pixels[0] = 99;
    StartSeeded(3);
    EXPECT_NE(View().SpriteSheet->pixels[0], 99);  // a fresh copy of the file
}

TEST_F(ArenaTest, MissingSheetRaisesOutOfTheSetUp) {
    const auto dir = ScratchDir("battle_nosheets");
    std::filesystem::copy_file(std::filesystem::path(SignedDataDir()) / "surf_r.bmp", dir / "surf_r.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    // ScratchDir accepts a folder that is already there, so a leftover sheet is removed; a file
    // that does not exist is no error for remove.
    std::filesystem::remove(dir / "spr_R.bmp");
    SetProgramDir(dir.string());
    try {
        StartSeeded(1);
        FAIL() << "no error for a missing spr_R.bmp";
    } catch (const plat::Error& e) {
        EXPECT_EQ(e.number, plat::err::FileNotFound);
        EXPECT_NE(std::string(e.what()).find("spr_R.bmp"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST(BattleStateTest, FreshStateIsAllZero) {
    ResetBattleState();
    const BattleState& s = Battle();
    for (int p = 0; p <= 5; ++p) {
        EXPECT_EQ(s.Man[p].Mode, "");
        EXPECT_EQ(s.Man[p].Direction, "");
        EXPECT_EQ(s.Man[p].X, 0);
        EXPECT_EQ(s.Man[p].Dead, False);
    }
    EXPECT_EQ(BattleState::ManBlank.Mode, "");
    for (const BombRecord& b : s.Bomb) ASSERT_EQ(b.Owner, 0);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 35; ++x) ASSERT_EQ(s.Terrain(x, y) | s.Item(x, y) | s.BombNo(x, y), 0);
    EXPECT_EQ(View().LastTime, 0.0f);
    EXPECT_EQ(s.FrameTiming.Blink, 0);
    EXPECT_EQ(s.RainTick, 0);
    EXPECT_FALSE(View().SpriteSheet);
}

TEST(BattleStateTest, MapKeepsTheLayerFastest) {
    // Cell (x, y) holds its three layers side by side; cells follow row by row.
    BattleState& s = Battle();
    const int16_t* base = &s.Map[0][0][0];
    // Row 2 starts 2 * 35 cells in, so (4, 2) is cell 74, its terrain is element 222 and its item
    // 223.
    EXPECT_EQ(&s.Terrain(4, 2) - base, 3 * (4 + 35 * 2));
    EXPECT_EQ(&s.Item(4, 2) - base, 3 * (4 + 35 * 2) + 1);
    // The last cell is 34 + 35 * 18 = 664 and its bomb number is element 3 * 664 + 2 = 1994, the
    // last of 1995.
    EXPECT_EQ(&s.BombNo(34, 18) - base, 3 * 665 - 1);
}

}  // namespace
