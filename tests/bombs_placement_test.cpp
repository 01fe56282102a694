// Putting bombs down: the kind words, the stock, the spare record's bombs,
// the slot, the folding at the edges, the random cells and the rain trigger.
#include <gtest/gtest.h>

#include <cmath>

#include "app/settings/settings.h"
#include "bombs_fixture.h"
#include "platform/random.h"
#include "players/items.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

// Puts bombs down through CreateBomb, directly or through PlaceBomb, and reads back the record,
// the cell's bomb number, the table's count and the owner's stock. Tests that need an empty or
// exact stock set it themselves, because PlaceBomb raises an empty stock of players 1 to 4 to one.
// Where a cell is drawn at random, the test seeds the generator, takes the expected draws, seeds
// it again and only then places the bomb. Passes are run only where a bomb's return to the stock
// matters.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { OpenBombRound(); }
    BattleState& s = Battle();
};

// What a kind word makes of a bomb of a power-7 player; -1: the fuse starts
// at 0.
struct KindCase {
    const char* word;
    // The power the bomb ends up with: 7 where the word keeps the player's own, 32 or 1 where the
    // word sets it.
    int power;
    bool cross, diagonal, pierce, warp;
    int fuseSteps;  // the fuse starts at this many times GameSpeed
    bool warning;
};

class KindTest : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override { OpenBombRound(); }
};

// A start at 13 steps is 156 at speed 12, the point where the warning look begins, so those bombs
// have 8 of the 21 steps left.
const KindCase kKindCases[] = {
    {"NORMAL", 7, true, false, false, false, 0, false},
    {"KICK", 7, true, false, false, false, 0, false},
    {"FAST", 7, true, false, false, false, 0, false},
    {"maxhyper", 7, true, false, false, false, 0, false},  // words compare exactly
    {"MAXHYPER", 32, true, false, true, false, 0, false},
    {"MAX", 32, true, false, false, false, 0, false},
    {"MIN", 1, true, false, false, false, 0, false},
    {"NANAME", 7, false, true, false, false, 0, false},
    {"KINGBOMB", 32, true, true, false, false, 0, false},
    {"NANAHYP", 32, false, true, true, false, 0, false},
    {"HYPER", 7, true, false, true, false, 0, false},
    {"KINGHYPER", 32, true, true, true, false, 0, false},
    {"MUTEKI", 32, true, true, true, false, 0, false},
    {"WARP", 7, true, false, false, true, 0, false},
    {"WARPHYPER", 32, true, false, true, true, 0, false},
    {"WARPKING", 32, true, true, false, true, 0, false},
    {"MEGANTE", 32, true, true, true, false, 13, true},
    {"KAGEKI", 32, true, true, true, false, 13, true},
};

INSTANTIATE_TEST_SUITE_P(EveryWord, KindTest, ::testing::ValuesIn(kKindCases), [](const auto& tp) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so other characters are dropped.
    // The index added below keeps names unique even if two words shrink to the same letters.
    for (const char* c = tp.param.word; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name + "_" + std::to_string(tp.index);
});

void ExpectKind(const BombRecord& b, const KindCase& k) {
    EXPECT_EQ(b.Kind, k.word);
    EXPECT_EQ(b.Power, k.power);
    EXPECT_EQ(b.Cross != False, k.cross);
    EXPECT_EQ(b.Diagonal != False, k.diagonal);
    EXPECT_EQ(b.Pierce != False, k.pierce);
    EXPECT_EQ(b.Warp != False, k.warp);
    EXPECT_EQ(b.Fuse, k.fuseSteps * GameSpeed);
    EXPECT_EQ(b.Warning != False, k.warning);
    EXPECT_EQ(b.Owner, 1);
    // 99 is the starting value of an arm that nothing has cut short yet.
    for (uint8_t r : b.Reach) EXPECT_EQ(r, 99);
    EXPECT_EQ(b.KickDirection, "");
    EXPECT_EQ(b.SpriteFrame, 0);
    EXPECT_EQ(b.Radius, 0);
}

TEST_P(KindTest, TheOwnersModeWordMakesTheBomb) {
    PlaceBomb(10, 9, 7, GetParam().word);
    // Read from record 1, which the first bomb of a round takes. The number PlaceBomb returns is
    // looked up at (10, 9), where a warped bomb need not be.
    ExpectKind(Battle().Bomb[1], GetParam());
}

TEST_P(KindTest, AKindWordGivenByTheCallerReplacesTheMode) {
    PlaceBomb(10, 9, 7, "NORMAL", 1, GetParam().word);
    ExpectKind(Battle().Bomb[1], GetParam());
}

TEST_F(PlacementTest, StockIsTakenAndAnEmptyStockPlacesNothing) {
    s.Man[2].Bombs = 1;
    s.Man[2].Power = 3;
    s.Man[2].Mode = "NORMAL";
    // Called directly, because PlaceBomb would refill the stock and the second call below could
    // not be refused.
    CreateBomb(Battle(), 2, 10, 9, "");
    EXPECT_EQ(s.Man[2].Bombs, 0);
    EXPECT_EQ(s.BombCount, 1);
    EXPECT_EQ(s.BombNo(10, 9), 1);
    // A refused bomb must not use up random numbers either, or the draws after it would shift.
    const uint32_t draws = plat::RandomState();
    CreateBomb(Battle(), 2, 12, 9, "");
    EXPECT_EQ(s.BombCount, 1);
    EXPECT_EQ(s.BombNo(12, 9), 0);
    EXPECT_EQ(s.Bomb[2].Owner, 0);
    EXPECT_EQ(plat::RandomState(), draws);
}

TEST_F(PlacementTest, TheSpareRecordNeedsNoStockAndItsBombsGiveNothingBack) {
    uint8_t stock[5];
    for (int p = 1; p <= 4; ++p) stock[p] = s.Man[p].Bombs;
    s.Man[5].Bombs = 0;
    s.Man[5].Power = 2;
    s.Man[5].Mode = "";
    CreateBomb(Battle(), 5, 10, 9, "");
    CreateBomb(Battle(), 5, 20, 9, "MUTEKI");
    EXPECT_EQ(s.BombCount, 2);
    EXPECT_EQ(s.Bomb[1].Owner, 5);
    EXPECT_EQ(s.Man[5].Bombs, 0);
    // Through the whole life of both bombs up to their removal.
    for (int k = 0; k < 21 * 12 + 2 * 32 + 2; ++k) Pass();
    // The "MUTEKI" bomb has power 32 and lives longest: 252 + 2 x 32 + 2 = 318 passes, the length
    // of the loop above. The power-2 bomb is gone after 258.
    EXPECT_EQ(s.BombCount, 0);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(s.Man[p].Bombs, stock[p]) << "player " << p;
    EXPECT_EQ(s.Man[5].Bombs, 0);
}

TEST_F(PlacementTest, ThePlayersBombComesBackWhenItIsRemoved) {
    s.Man[1].Bombs = 1;
    PlaceBomb(10, 9, 2);
    EXPECT_EQ(s.Man[1].Bombs, 0);
    // 257 passes, one short of the removal: the bomb has long blown, yet its place in the stock is
    // still owed.
    Passes(21 * 12 + 2 * 2 + 1);
    EXPECT_EQ(s.Man[1].Bombs, 0);
    Pass();
    EXPECT_EQ(s.Man[1].Bombs, 1);
    EXPECT_EQ(s.BombCount, 0);
    EXPECT_EQ(s.Bomb[1].Owner, 0);
}

TEST_F(PlacementTest, AReturningBombCountsPastTheItemsLimit) {
    s.Man[1].Bombs = 99;
    PlaceBomb(10, 9, 2);
    // The stock runs 99, then 98 with the bomb out, 99 with the item and 100 when the bomb comes
    // back, so the return is not held at 99.
    s.Item(s.Man[1].X, s.Man[1].Y) = 7;  // a bomb item taken while the bomb is out
    ChkItemNow(1);
    ASSERT_EQ(s.Man[1].Bombs, 99);
    Passes(21 * 12 + 2 * 2 + 2);
    EXPECT_EQ(s.Man[1].Bombs, 100);
}

TEST_F(PlacementTest, ANewBombTakesTheLowestFreeRecord) {
    s.Man[1].Bombs = 9;
    for (int x = 2; x <= 6; ++x) CreateBomb(Battle(), 1, static_cast<int16_t>(x), 5, "");
    s.Bomb[2].Owner = 0;
    s.Bomb[4].Owner = 0;
    // Owners are cleared by hand, so the count must be lowered to match: records 1, 3 and 5 are
    // live. The new bombs fill the gaps 2 and 4 before going on to 6.
    s.BombCount = 3;
    CreateBomb(Battle(), 1, 20, 5, "");
    EXPECT_EQ(s.BombNo(20, 5), 2);
    CreateBomb(Battle(), 1, 21, 5, "");
    EXPECT_EQ(s.BombNo(21, 5), 4);
    CreateBomb(Battle(), 1, 22, 5, "");
    EXPECT_EQ(s.BombNo(22, 5), 6);
}

TEST_F(PlacementTest, AFullTablePlacesNothingAndKeepsTheStock) {
    // Fills records 1 to 599, leaving record 0 unused, since number 0 on a cell means no bomb.
    // Columns wrap within 1 to 33, so many bombs share a cell.
    for (int j = 1; j < kBombSlots; ++j) CreateBomb(Battle(), 5, static_cast<int16_t>(1 + j % 33), 9, "");
    ASSERT_EQ(s.BombCount, 599);
    s.Man[1].Bombs = 3;
    // A copy, not a reference, so it keeps the old values. This bomb stands in column 1 + 599 % 33
    // = 6, so a refused bomb for column 5 written over it would show.
    const BombRecord last = s.Bomb[599];
    CreateBomb(Battle(), 1, 5, 5, "");
    CreateBomb(Battle(), 5, 5, 5, "");
    EXPECT_EQ(s.BombCount, 599);
    EXPECT_EQ(s.Man[1].Bombs, 3);
    EXPECT_EQ(s.BombNo(5, 5), 0);
    EXPECT_EQ(s.Bomb[599].X, last.X);
    EXPECT_EQ(s.Bomb[0].Owner, 0);
}

struct FoldCase {
    int column, row, x, y;
};

class FoldTest : public ::testing::TestWithParam<FoldCase> {
protected:
    void SetUp() override { OpenBombRound(); }
};

// The inner arena is 33 columns by 17 rows, and a cell outside it is shifted by that size: column
// -1 becomes 32, column 35 becomes 2, row 0 becomes 17. Columns 1 and 33 and row 17 stay as they
// are.
INSTANTIATE_TEST_SUITE_P(Edges, FoldTest,
                         ::testing::Values(FoldCase{0, 5, 33, 5}, FoldCase{-1, 5, 32, 5}, FoldCase{-2, 5, 31, 5},
                                           FoldCase{34, 5, 1, 5}, FoldCase{35, 5, 2, 5}, FoldCase{33, 5, 33, 5},
                                           FoldCase{1, 5, 1, 5}, FoldCase{5, 0, 5, 17}, FoldCase{5, -1, 5, 16},
                                           FoldCase{5, 18, 5, 1}, FoldCase{5, 19, 5, 2}, FoldCase{5, 17, 5, 17},
                                           FoldCase{-1, 19, 32, 2}),
                         [](const auto& tp) {
                             // A minus sign is not allowed in a test name, so -1 is written "m1".
                             auto n = [](int v) { return (v < 0 ? "m" : "") + std::to_string(std::abs(v)); };
                             return "col" + n(tp.param.column) + "_row" + n(tp.param.row);
                         });

TEST_P(FoldTest, BlocksNearAnEdgeGoOnAtTheOppositeSide) {
    const FoldCase c = GetParam();
    Battle().Man[5].Power = 32;
    // PlaceBomb does not fit here: it would look up the bomb number at the unfolded cell, such as
    // column -1.
    CreateBomb(Battle(), 5, static_cast<int16_t>(c.column), static_cast<int16_t>(c.row), "MEGANTE");
    const BombRecord& b = Battle().Bomb[1];
    EXPECT_EQ(b.X, c.x);
    EXPECT_EQ(b.Y, c.y);
    EXPECT_EQ(Battle().BombNo(c.x, c.y), 1);
}

// 1 + floor(n r) for the next draw.
int NextCell(int n) { return 1 + static_cast<int>(std::floor(static_cast<double>(plat::Rnd()) * n)); }

TEST_F(PlacementTest, AWarpBombTakesTheColumnDrawFirstThenTheRow) {
    plat::SetRandomState(777);
    // The two initialisers run from left to right, so the column takes the first draw. Swapping
    // them would change the expected cell.
    const int x = NextCell(33), y = NextCell(17);
    plat::SetRandomState(777);
    PlaceBomb(2, 2, 3, "WARP");
    EXPECT_EQ(s.Bomb[1].X, x);
    EXPECT_EQ(s.Bomb[1].Y, y);
    EXPECT_EQ(s.BombNo(x, y), 1);
    // The draw may happen to give the very cell asked for, and then it is rightly not empty.
    if (x != 2 || y != 2) {
        EXPECT_EQ(s.BombNo(2, 2), 0);
    }
}

TEST_F(PlacementTest, AWarpBombNeverLandsOnABlockButMayLandInAWall) {
    // Every inner cell a block but one breakable wall and one floor cell.
    for (int y = 1; y <= 17; ++y)
        for (int x = 1; x <= 33; ++x) s.Terrain(x, y) = kBlock;
    s.Terrain(5, 3) = kBreakable;
    s.Terrain(30, 15) = kFloor;
    std::set<Cell> landed;
    s.Man[1].Bombs = 99;
    s.Man[1].Mode = "WARP";
    // Only 2 of the 561 inner cells can be landed on, so blocks must be drawn again until one
    // comes up. Thirty bombs make hitting both all but certain, and the fixture's fixed seed makes
    // the outcome repeatable. Bombs already on the cell do not keep later ones away.
    for (int k = 0; k < 30; ++k) {
        CreateBomb(Battle(), 1, 10, 10, "");
        // No pass runs in between, so no record is freed and bomb k sits in record k + 1.
        const BombRecord& b = s.Bomb[k + 1];
        landed.insert({b.X, b.Y});
    }
    EXPECT_EQ(landed, (std::set<Cell>{{5, 3}, {30, 15}}));
}

TEST_F(PlacementTest, APlayerInTheRainModeStartsTheRainWithThisVeryBomb) {
    plat::SetRandomState(99);
    const int x = NextCell(33), y = NextCell(17);
    plat::SetRandomState(99);
    PlaceBomb(10, 9, 2, "M.L.R.S");
    EXPECT_NE(s.RainOn, False);
    const BombRecord& b = s.Bomb[1];
    EXPECT_EQ(b.Kind, "M.L.R.S");
    EXPECT_EQ(b.X, x);
    EXPECT_EQ(b.Y, y);
    // The player's power of 2 and the cell asked for are both overridden by the rain.
    EXPECT_EQ(b.Power, 32);
    EXPECT_NE(b.Cross, False);
    EXPECT_NE(b.Diagonal, False);
    EXPECT_NE(b.Pierce, False);
    // 251, one short of the blast at 252, so the bomb blows at the next pass.
    EXPECT_EQ(b.Fuse, 21 * 12 - 1);
}

TEST_F(PlacementTest, TheRainWordAsAKindOrTheSparesModeStartsNoRain) {
    PlaceBomb(10, 9, 2, "NORMAL", 1, "M.L.R.S");
    EXPECT_EQ(s.RainOn, False);
    // Owner 5 has the word as its mode this time, and the bomb stays an ordinary one: it keeps its
    // cell and a fuse of 0.
    PlaceBomb(12, 9, 2, "M.L.R.S", 5);
    EXPECT_EQ(s.RainOn, False);
    EXPECT_EQ(s.Bomb[2].X, 12);
    EXPECT_EQ(s.Bomb[2].Fuse, 0);
}

TEST_F(PlacementTest, WhileItRainsEveryNewBombIsARainBomb) {
    s.RainOn = True;
    // "NANAME" alone gives no straight arms, no piercing and the owner's power, so the checks
    // below tell what the rain adds from what the kind decided.
    PlaceBomb(10, 9, 2, "NANAME", 3);
    const BombRecord& b = s.Bomb[1];
    EXPECT_EQ(b.Power, 32);
    EXPECT_EQ(b.Cross, False);  // as the kind left it
    EXPECT_NE(b.Diagonal, False);
    EXPECT_NE(b.Pierce, False);
    EXPECT_EQ(b.Fuse, 21 * 12 - 1);
    // The cell is random, so it is taken from the record itself rather than from the place asked
    // for.
    EXPECT_EQ(s.BombNo(b.X, b.Y), 1);
}

}  // namespace
