// The computer players' danger map and escape search on small hand-made
// arenas, held against the game's own bomb pass: the cells the map says
// burn at a pass are the cells where a player standing there dies in that
// pass, and a way out the search finds is one a player walking it survives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bombs_fixture.h"
#include "com/com_view.h"
#include "com/danger.h"
#include "com/decide.h"
#include "com/escape.h"
#include "players/players.h"
#include "players_fixture.h"
#include "round/round_frame.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

struct PlacedBomb {
    int x, y, power;
    const char* mode;
    int sooner = 0;  // passes the bomb's fuse is put forward
    int after = 0;   // bomb passes run before it is dropped
};

struct DangerCase {
    const char* name;
    std::vector<const char*> rows;  // written at (1, 1)
    std::vector<PlacedBomb> bombs;  // in this order, so numbered 1, 2, ...
    int passesBefore;               // bomb passes run before the map is made
    uint8_t speed;
    bool exact;  // else the map may only add danger
};

void MakeArena(const DangerCase& c) {
    OpenBombRound(c.speed);
    SetArena({}, 0, 0);
    WriteArenaRows(c.rows, 1, 1);
    for (const PlacedBomb& b : c.bombs) {
        Passes(b.after);
        const int no = PlaceBomb(b.x, b.y, b.power, b.mode);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(Battle().Bomb[no].Fuse + b.sooner);
    }
    Passes(c.passesBefore);
}

constexpr int kWatch = 14;  // the cells watched: columns and rows 1 to 13

// Per watched cell and pass, whether a player standing there dies in that
// pass: four cells at a time, the players put back on them before every pass.
std::vector<std::vector<bool>> Kills(const DangerCase& c, int passes) {
    std::vector<std::vector<bool>> dies(com::kCells, std::vector<bool>(passes, false));
    std::vector<int> cells;
    for (int y = 1; y < kWatch; ++y)
        for (int x = 1; x < kWatch; ++x) cells.push_back(com::CellOf(x, y));
    for (size_t first = 0; first < cells.size(); first += 4) {
        MakeArena(c);
        for (int t = 0; t < passes; ++t) {
            for (int p = 1; p <= 4; ++p) {
                ManRecord& m = Battle().Man[p];
                const size_t k = first + p - 1;
                const int cell = k < cells.size() ? cells[k] : 0;
                m.X = static_cast<uint8_t>(com::XOf(cell));
                m.Y = static_cast<uint8_t>(com::YOf(cell));
                m.Dead = False;
                m.Shield = False;
                m.DeathCount = 1;  // no death sound
            }
            Pass();
            for (int p = 1; p <= 4; ++p) {
                const size_t k = first + p - 1;
                if (k < cells.size() && Battle().Man[p].Dead != False) dies[cells[k]][t] = true;
            }
        }
    }
    return dies;
}

class DangerMapTest : public ::testing::TestWithParam<DangerCase> {};

TEST_P(DangerMapTest, BurnsWhereAndWhenTheBlastKills) {
    const DangerCase& c = GetParam();
    MakeArena(c);
    com::ComView v;
    com::FillComView(Battle(), v);
    com::DangerMap d;
    com::DangerOptions o;
    o.wallsOpen = true;
    com::BuildDangerMap(v, o, d);
    ASSERT_GE(d.lastPass, 0);

    const int passes = d.lastPass + 8;
    const auto dies = Kills(c, passes);
    int burning = 0;
    for (int y = 1; y < kWatch; ++y)
        for (int x = 1; x < kWatch; ++x) {
            const int cell = com::CellOf(x, y);
            for (int t = 0; t < passes; ++t) {
                const bool said = d.BurnsDuring(cell, t, t);
                burning += dies[cell][t];
                if (dies[cell][t]) {
                    EXPECT_TRUE(said) << "(" << x << "," << y << ") kills at pass " << t;
                }
                if (c.exact && said) {
                    EXPECT_TRUE(dies[cell][t]) << "(" << x << "," << y << ") said at pass " << t;
                }
            }
        }
    EXPECT_GT(burning, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arenas, DangerMapTest,
    ::testing::Values(
        DangerCase{"OpenFloor", {}, {{6, 6, 3, "NORMAL"}}, 0, 12, true},
        DangerCase{"WallItemAndBlock",
                   {".............", ".....+.......", ".............", ".............", ".............",
                    "...6.....X...", ".............", ".............", "............."},
                   {{6, 6, 5, "NORMAL"}},
                   0,
                   12,
                   true},
        DangerCase{"PierceGoesThroughWalls",
                   {".....+.......", ".....+.......", ".............", ".............", "....+X+......"},
                   {{6, 4, 4, "HYPER"}},
                   0,
                   12,
                   true},
        DangerCase{
            "DiagonalArms", {"..+..........", ".............", "...........X."}, {{5, 4, 4, "NANAME"}}, 0, 12, true},
        DangerCase{"ChainToAHigherNumber", {}, {{4, 6, 3, "NORMAL", 100}, {6, 6, 3, "NORMAL"}}, 0, 12, true},
        DangerCase{"ChainToALowerNumber", {}, {{6, 6, 3, "NORMAL"}, {4, 6, 3, "NORMAL", 100}}, 0, 12, true},
        DangerCase{
            "LaterBlastFindsTheWallBurnt",
            {".............", ".............", ".............", ".............", ".............", ".........+..."},
            {{12, 6, 2, "NORMAL", 100}, {8, 6, 4, "NORMAL"}},
            0,
            12,
            true},
        // A warped bomb may lie inside a wall: a piercing arm burns the
        // wall, then finds the bomb on open floor a step later.
        DangerCase{
            "APiercingArmSetsOffABombInAWall",
            {".............", ".............", ".............", ".............", ".............", ".......+....."},
            {{5, 6, 4, "HYPER", 100}, {8, 6, 3, "NORMAL"}},
            0,
            12,
            true},
        DangerCase{"ABombDroppedIntoTheFireBlows", {}, {{6, 6, 5, "NORMAL"}, {8, 6, 3, "NORMAL", 0, 255}}, 0, 12, true},
        DangerCase{"HalfwayThroughTheBlast", {".......+....."}, {{6, 4, 4, "NORMAL"}}, 253, 12, true},
        DangerCase{"ShortFuse", {}, {{7, 7, 2, "KAGEKI"}}, 0, 12, true},
        DangerCase{"SlowFrontAtSpeedTwenty", {}, {{6, 6, 2, "NORMAL"}}, 0, 20, false},
        DangerCase{"PowerOneAtSpeedTwelve", {}, {{6, 6, 1, "NORMAL"}}, 0, 12, false}),
    [](const ::testing::TestParamInfo<DangerCase>& tp) { return std::string(tp.param.name); });

// The escape search on an arena: the player stands on its own bomb.
struct EscapeCase {
    const char* name;
    std::vector<std::string> rows;  // written at (1, 1)
    int x, y, power;
    std::vector<PlacedBomb> others;  // the spare record's, blowing `blowAfter` passes from the start
    int blowAfter;                   // (less each one's `sooner`)
    bool escapes;
    const char* mode = "NORMAL";  // the player's
};

// Walks the search's way out with the game's own rules, one action at a
// time, the way out searched again at every action; true when it lives.
bool WalkOut(const EscapeCase& c, bool& found) {
    OpenBombRound(12);
    SetArena({}, 0, 0);
    WriteArenaRows(c.rows, 1, 1);
    for (const PlacedBomb& b : c.others) {
        const int no = PlaceBomb(b.x, b.y, b.power, b.mode, 5);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - 1 - c.blowAfter + b.sooner);
    }
    players_test::Put(1, c.x, c.y, c.mode, 12);
    Battle().Man[1].Power = static_cast<uint8_t>(c.power);
    Battle().Man[1].Bombs = 1;
    CreateBomb(Battle(), 1, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), "");
    bool searched = false;
    for (int frame = 0; frame < 700; ++frame) {
        com::ComView v;
        com::FillComView(Battle(), v);
        const com::ViewMan& me = v.man[0];
        uint8_t key = 0;
        if (com::ActsThisFrame(me)) {
            com::DangerMap d;
            com::DangerOptions o;
            o.wallsOpen = true;
            com::BuildDangerMap(v, o, d);
            com::SearchResult r;
            com::SearchSafeCells(v, d, com::CellOf(me.x, me.y), com::PaceOf(me, true, 12), {}, {}, r);
            if (!searched) found = r.nearestSafe >= 0;
            searched = true;
            if (r.nearestSafe >= 0) {
                static constexpr uint8_t kKeys[5] = {0x45, 0x58, 0x53, 0x46, 0};  // E X S F
                key = kKeys[r.safeMove[r.nearestSafe]];
            }
        }
        if (key != 0) players_test::Hold({key});
        Pass();
        KeyCheckNow(1);
        if (key != 0) players_test::Release({key});
        if (Battle().Man[1].Dead != False) return false;
    }
    return true;
}

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// A corridor with one side passage down from its middle (see the "FAST" cases).
const std::vector<std::string> kSidePassage = {"+++++++++", "+.......+", "++++.++++", "++++.++++", "+++++++++"};

TEST_P(EscapeTest, AWayOutFoundIsAWayOutWalked) {
    const EscapeCase& c = GetParam();
    bool found = false;
    const bool lives = WalkOut(c, found);
    EXPECT_EQ(found, c.escapes);
    if (found) {
        EXPECT_TRUE(lives);
    } else {
        EXPECT_FALSE(lives);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arenas, EscapeTest,
    ::testing::Values(EscapeCase{"OpenFloor", {}, 5, 5, 3, {}, 0, true},
                      EscapeCase{"RoundTheCorner", {"+++++++", "+.....+", "++++.++", "+++++++"}, 2, 2, 9, {}, 0, true},
                      EscapeCase{"DeadEnd", {"+++++", "+...+", "+++++"}, 2, 2, 3, {}, 0, false},
                      EscapeCase{"TooFarToRun",
                                 {std::string(25, '+'), "+" + std::string(23, '.') + "+", std::string(23, '+') + ".+"},
                                 2,
                                 2,
                                 23,
                                 {},
                                 0,
                                 false},
                      // The way out crosses the arm of a bomb that blows as the player
                      // gets there: it waits for that blast to burn out before it goes on.
                      EscapeCase{"WaitsForTheOtherBlast",
                                 {"++++++++++++", "+..........+", "++++++++++.+"},
                                 2,
                                 2,
                                 9,
                                 {{11, 5, 3, "NORMAL"}},
                                 110,
                                 true},
                      // A "FAST" player, which acts every frame, in a corridor that a
                      // bomb in it will sweep; the one place out of its way is down the
                      // side passage, whose mouth another blast burns just before. The
                      // gap between the two is a few passes, long after the search
                      // starts: it steps through it, and with no gap it has no way out.
                      EscapeCase{"FastThroughAShortGap",
                                 kSidePassage,
                                 2,
                                 2,
                                 9,
                                 {{5, 4, 2, "NORMAL", 4}, {7, 2, 9, "NORMAL", 0}},
                                 150,
                                 true,
                                 "FAST"},
                      EscapeCase{"FastWithNoGap",
                                 kSidePassage,
                                 2,
                                 2,
                                 9,
                                 {{5, 4, 2, "NORMAL", 2}, {7, 2, 9, "NORMAL", 0}},
                                 150,
                                 false,
                                 "FAST"}),
    [](const ::testing::TestParamInfo<EscapeCase>& tp) { return std::string(tp.param.name); });

// A bomb of the spare record above a corridor's mouth, at (5, 3), power 3,
// blowing in `passes` passes.
void BlastAboveTheMouth(int passes) {
    const int no = PlaceBomb(5, 3, 3, "NORMAL", 5);
    Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - passes);
}

// The keys player p holds at `level` with players 3 and 4 out of the round.
uint8_t DecideWithTwoLeft(int p, int level) {
    Battle().Man[3].Dead = Battle().Man[4].Dead = True;
    com::ComView v;
    com::FillComView(Battle(), v);
    return com::Decide(v, p, level);
}

// Player 2 in a long corridor (row 5 from column 6, blocks above and
// below) that opens only far off; a bomb of the spare record above its
// mouth, at (5, 3), blows in 20 passes; player 1, quick and strong, at
// (5, y) in that bomb's column. The keys player 1 holds at `level`.
uint8_t DecideBesideTheCorridor(int y, int level, uint8_t wait = 1) {
    OpenBombRound(12);
    SetArena({"XXXXXXXXX", ".........", "XXXXXXXXX"}, 6, 4);
    BlastAboveTheMouth(20);
    players_test::Put(1, 5, y, "NORMAL", wait).Power = 9;
    Battle().FrameTiming.StepCount[0] = static_cast<uint8_t>(wait - 1);  // it acts this frame
    Battle().Man[1].Bombs = 1;
    players_test::Put(2, 8, 5, "NORMAL", 12);
    return DecideWithTwoLeft(1, level);
}

// Player 1 stands in the corridor's mouth: a bomb dropped here blows with
// the blast and sweeps the corridor before player 2 can get out. Strength
// 3 leaves it on the run; strength 2 only runs.
TEST(ComDecide, StrengthThreeLeavesAChainedTrapOnTheRun) {
    for (int level : {2, 3}) {
        const uint8_t keys = DecideBesideTheCorridor(5, level);
        EXPECT_EQ((keys & com::kKeyBomb) != 0, level == 3) << "strength " << level;
        EXPECT_NE(keys & ~com::kKeyBomb, 0) << "strength " << level << " runs";
    }
}

// Player 1 in a pocket whose one door is a wall that another blast burns
// open in time: strength 2 bombs the wall beside it and counts on leaving
// by the door; strength 3 counts on no wall burning open and keeps its bomb.
TEST(ComDecide, StrengthThreeCountsOnNoWallBurningOpen) {
    for (int level : {2, 3}) {
        OpenBombRound(12);
        SetArena({"XX+XX", "X...+", "X+++X"}, 3, 4);
        const int no = PlaceBomb(5, 2, 2, "NORMAL", 5);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - 30);  // burns the door in about 30 passes
        players_test::Put(1, 5, 5, "NORMAL", 12).Power = 2;
        Battle().FrameTiming.StepCount[0] = 11;  // it acts this frame
        Battle().Man[1].Bombs = 1;
        players_test::Put(2, 30, 15, "NORMAL", 12);
        Battle().Man[3].Dead = Battle().Man[4].Dead = True;
        com::ComView v;
        com::FillComView(Battle(), v);
        EXPECT_EQ((com::Decide(v, 1, level) & com::kKeyBomb) != 0, level == 2) << "strength " << level;
    }
}

// Player 1 runs from the blast a step above the corridor's mouth, where a
// bomb would be stopped by the blocks; one a step down, in the mouth, blows
// with the blast and leaves player 2 no way out. With the walls gone
// strength 3 takes that step; strength 2 runs.
TEST(ComDecide, StrengthThreeStepsAlongThePathToLeaveAChainedTrap) {
    for (int level : {2, 3}) {
        const uint8_t keys = DecideBesideTheCorridor(4, level);
        EXPECT_EQ(keys == com::kKeyDown, level == 3) << "strength " << level << ": keys " << int(keys);
    }
}

// Player 1 two steps below the corridor's mouth, out of the blast's path:
// a bomb dropped in the mouth would trap player 2, and quick as it is,
// strength 3 walks there through the path. Strength 2 does not look for
// it, and a strength 3 no quicker than player 2 looks one step ahead only.
TEST(ComDecide, StrengthThreeWalksAheadToAChainedTrapOnlyWhenQuicker) {
    struct Case {
        int level;
        uint8_t wait;
        bool walks;
    };
    for (const Case c : {Case{3, 1, true}, Case{3, 12, false}, Case{2, 1, false}}) {
        const uint8_t keys = DecideBesideTheCorridor(7, c.level, c.wait);
        EXPECT_EQ(keys == com::kKeyUp, c.walks)
            << "strength " << c.level << ", step wait " << int(c.wait) << ": keys " << int(keys);
    }
}

// Player 2, strength 3 and quick, on the run in the corridor's mouth from a
// blast above it; player 1 in the corridor beside it, at step wait 12. A
// bomb dropped in the mouth blows with the blast and sweeps the corridor:
// whether player 1 is trapped there, or left a handful of cells at most to
// be safe in, decides whether it is dropped.
struct MouthCase {
    const char* name;
    std::vector<const char*> rows;  // the corridor, at (6, 4)
    int passes;                     // until the blast above the mouth
    bool victimActsNow;
    bool drops;
};

class TrapAtTheMouth : public ::testing::TestWithParam<MouthCase> {};

TEST_P(TrapAtTheMouth, DropsOnlyWhereTheOpponentIsTrappedOrHerded) {
    const MouthCase& c = GetParam();
    OpenBombRound(12);
    OpenFloor();
    WriteArenaRows(c.rows, 6, 4);
    BlastAboveTheMouth(c.passes);
    players_test::Put(1, 6, 5, "NORMAL", 12);
    Battle().FrameTiming.StepCount[0] = c.victimActsNow ? 11 : 5;
    players_test::Put(2, 5, 5, "NORMAL", 1).Power = 9;
    Battle().Man[2].Bombs = 1;
    const uint8_t keys = DecideWithTwoLeft(2, 3);
    EXPECT_EQ((keys & com::kKeyBomb) != 0, c.drops) << "keys " << int(keys);
    EXPECT_NE(keys & ~com::kKeyBomb, 0) << "it runs";
}

INSTANTIATE_TEST_SUITE_P(
    ComDecide, TrapAtTheMouth,
    ::testing::Values(
        // A dead end: nothing gets player 1 out but the mouth.
        MouthCase{"DeadEnd", {"XXXXXXXXXX", ".........X", "XXXXXXXXXX"}, 60, false, true},
        // Player 1 acts in this frame, before player 2: it may step into
        // the mouth before the bomb lands there, and go on out of the lines.
        MouthCase{"DeadEndButTheOpponentStepsFirst", {"XXXXXXXXXX", ".........X", "XXXXXXXXXX"}, 60, true, false},
        // Open far off, past the bomb's reach: nine actions away. In time
        // when the blast comes late, but player 1 would have no cell to be
        // safe in within eight actions: herded, it is dropped all the same.
        MouthCase{"LongWayOutInTime", {"XXXXXXXXXXX", "...........", "XXXXXXXXXXX"}, 200, false, true},
        MouthCase{"LongWayOutTooLate", {"XXXXXXXXXXX", "...........", "XXXXXXXXXXX"}, 30, false, true},
        // A door in the corridor's roof two cells in, onto the open arena:
        // room enough, and nothing is dropped.
        MouthCase{"DoorOntoTheOpen", {"XX.XXXXXXXX", "...........", "XXXXXXXXXXX"}, 60, false, false}),
    [](const ::testing::TestParamInfo<MouthCase>& tp) { return std::string(tp.param.name); });

// Player 1 runs from a blast that sweeps its corridor (row 5, from column
// 6, a dead end); player 2, strength 3 and quick, on the run from the same
// blast in the corridor's mouth, has a bomb of power 1, whose blast does
// not reach player 1: dropped there, it plugs the one way out. Strength 3
// drops it; with a door in the corridor's roof two cells in, with the
// blast so near that player 1 cannot get out anyway, or at strength 2, it
// only runs.
TEST(ComDecide, StrengthThreeCutsOffAnOpponentItsBlastDoesNotReach) {
    struct Case {
        int level;
        const char* roof;
        int passes;  // until the blast
        bool drops;
    };
    for (const Case c : {Case{3, "XXXXXXXXXX", 100, true}, Case{3, "XX.XXXXXXX", 100, false},
                         Case{3, "XXXXXXXXXX", 20, false}, Case{2, "XXXXXXXXXX", 100, false}}) {
        OpenBombRound(12);
        OpenFloor();
        WriteArenaRows(std::vector<std::string>{c.roof, ".........X", "XXXXXXXXXX"}, 6, 4);
        const int no = PlaceBomb(13, 5, 9, "NORMAL", 5);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - c.passes);
        players_test::Put(1, 10, 5, "NORMAL", 12);
        Battle().FrameTiming.StepCount[0] = 5;
        players_test::Put(2, 5, 5, "NORMAL", 1).Power = 1;
        Battle().Man[2].Bombs = 1;
        const uint8_t keys = DecideWithTwoLeft(2, c.level);
        EXPECT_EQ((keys & com::kKeyBomb) != 0, c.drops) << "strength " << c.level << ", " << c.roof << ", " << c.passes;
        EXPECT_NE(keys & ~com::kKeyBomb, 0) << "strength " << c.level << " runs";
    }
}

// Player 1 between a speed item four cells to its left and a power item two
// to its right, with the walls of the round's start still standing far
// off: strength 2 takes the nearer, strength 3 the speed.
TEST(ComDecide, StrengthThreeWantsSpeedAboveAnyOtherItem) {
    for (int level : {2, 3}) {
        OpenBombRound(12);
        OpenFloor();
        const std::string walls(33, '+');
        WriteArenaRows(std::vector<std::string>(4, walls), 1, 14);
        Battle().Item(6, 9) = 5;
        Battle().Item(12, 9) = 6;
        players_test::Put(1, 10, 9, "NORMAL", 12).Power = 2;
        Battle().FrameTiming.StepCount[0] = 11;  // it acts this frame
        players_test::Put(2, 30, 2, "NORMAL", 12);
        EXPECT_EQ(DecideWithTwoLeft(1, level), level == 3 ? com::kKeyLeft : com::kKeyRight) << "strength " << level;
    }
}

// Two players of strength 3 alone on an empty arena, stepping in time, two
// columns and a row apart: each steps to line up with where the other
// stands as the other steps away. The waits that break the dance let one
// of them line up and drop a bomb within a few seconds.
TEST(ComDecide, TwoPlayersSteppingInTimeFallOutOfStep) {
    OpenBombRound(12);
    OpenFloor();
    players_test::Put(1, 30, 5, "NORMAL", 8).Bombs = 5;
    players_test::Put(2, 28, 6, "NORMAL", 8).Bombs = 5;
    Battle().Man[1].Power = Battle().Man[2].Power = 10;
    Battle().Man[3].Dead = Battle().Man[4].Dead = True;
    com::ComView v;
    int frame = 0;
    for (; frame < 600 && Battle().BombCount == 0; ++frame) {
        com::FillComView(Battle(), v);
        std::array<PlayerInput, 4> in{};
        for (int p = 1; p <= 2; ++p) in[p - 1].bits = com::Decide(v, p, 3);
        ASSERT_EQ(SimulateFrame(Battle(), in, false), FrameOutcome::Continue);
    }
    EXPECT_GT(Battle().BombCount, 0) << "no bomb in " << frame << " frames";
}

// An idle player 2 just behind the middle of a long row of blocks, player
// 1 just in front of it, on open floor: as the crow flies no cell is nearer
// to player 2, but no bomb reaches it from there. Measured along the way,
// the pull takes player 1 round the end of the row, and its bombs get it.
TEST(ComDecide, TheHuntGoesRoundARowOfBlocks) {
    for (int level : {1, 2, 3}) {
        OpenBombRound(12);
        OpenFloor();
        WriteArenaRows(std::vector<std::string>{std::string(25, 'X')}, 5, 9);
        players_test::Put(1, 17, 10, "NORMAL", 6).Bombs = 3;
        Battle().Man[1].Power = 5;
        players_test::Put(2, 17, 8, "NORMAL", 12);
        Battle().Man[3].Dead = Battle().Man[4].Dead = True;
        com::ComView v;
        int frame = 0;
        for (; frame < 3000 && Battle().Man[2].Dead == False; ++frame) {
            com::FillComView(Battle(), v);
            std::array<PlayerInput, 4> in{};
            in[0].bits = com::Decide(v, 1, level);
            SimulateFrame(Battle(), in, false);
        }
        EXPECT_NE(Battle().Man[2].Dead, False) << "strength " << level << ": player 2 still standing";
        EXPECT_EQ(Battle().Man[1].Dead, False) << "strength " << level;
    }
}

// Player 1 stands in the path of its own bomb, which blows in 100 passes,
// four cells from player 2 on open floor. With the walls gone strength 3
// stays there, keeping the chance of a bomb that blows with its own; with
// walls left, or at strength 2, it runs at once.
TEST(ComDecide, StrengthThreeLingersInItsOwnPathOnceTheWallsAreGone) {
    struct Case {
        int level;
        bool walls;
        bool stays;
    };
    for (const Case c : {Case{3, false, true}, Case{3, true, false}, Case{2, false, false}}) {
        OpenBombRound(12);
        if (c.walls) SetArena({"++++++++++++"}, 2, 16);
        players_test::Put(1, 10, 9, "NORMAL", 12).Bombs = 2;
        const int no = PlaceBomb(10, 7, 5, "NORMAL", 1);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - 100);  // blows in 100 passes
        Battle().FrameTiming.StepCount[0] = 11;                        // it acts this frame
        players_test::Put(2, 14, 9, "NORMAL", 12);
        Battle().Man[3].Dead = Battle().Man[4].Dead = True;
        com::ComView v;
        com::FillComView(Battle(), v);
        const uint8_t keys = com::Decide(v, 1, c.level);
        EXPECT_EQ(keys == 0, c.stays) << "strength " << c.level << (c.walls ? " with walls" : " without walls");
        EXPECT_EQ(keys & com::kKeyBomb, 0) << "strength " << c.level;
    }
}

// Plays players 1 and 2 at strength 3 (3 and 4 out of the round) until
// player `prey` dies or a whole fuse and blast have gone by: `prey` must
// be caught, and the other player must not.
void ExpectCaughtAtStrengthThree(int prey, const std::string& what) {
    com::ComView v;
    for (int frame = 0; frame < 21 * 12 + 40 && Battle().Man[prey].Dead == False; ++frame) {
        com::FillComView(Battle(), v);
        std::array<PlayerInput, 4> in{};
        in[0].bits = com::Decide(v, 1, 3);
        in[1].bits = com::Decide(v, 2, 3);
        SimulateFrame(Battle(), in, false);
    }
    EXPECT_NE(Battle().Man[prey].Dead, False) << what;
    EXPECT_EQ(Battle().Man[3 - prey].Dead, False) << what;
}

// Player 1 runs from a bomb above the mouth of the corridor beside it
// (player 2 in it, as quick), two steps up the bomb's column from the
// mouth; a bomb dropped in the mouth blows with the blast and sweeps the
// corridor. When the bomb it runs from is its own, whose fuse it counted
// from the start, strength 3 walks down the path to the mouth; from
// anyone else's it drops a bomb where it stands, the first of a pair with
// one in the mouth, and heads down. Either way player 2 is caught in the
// corridor and player 1 gets out.
TEST(ComDecide, StrengthThreeOnTheRunLaysTheSecondOfAPairInTheMouth) {
    for (const uint8_t owner : {1, 5}) {
        OpenBombRound(12);
        SetArena({"XXXXXXXXX", ".........", "XXXXXXXXX"}, 6, 4);
        const int no = PlaceBomb(5, 2, 4, "NORMAL", owner);
        Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - 70);  // blows in 70 passes
        players_test::Put(1, 5, 3, "NORMAL", 12).Power = 9;
        Battle().FrameTiming.StepCount[0] = 11;  // it acts this frame
        Battle().Man[1].Bombs = 2;
        players_test::Put(2, 8, 5, "NORMAL", 12);
        const std::string what = "bomb of player " + std::to_string(owner);
        const uint8_t keys = DecideWithTwoLeft(1, 3);
        EXPECT_EQ(keys, owner == 1 ? com::kKeyDown : com::kKeyBomb | com::kKeyDown) << what << ": keys " << int(keys);
        ExpectCaughtAtStrengthThree(2, what);
    }
}

// Player 1, with no bombs, in row 6 of a dead end two rows wide (rows 5
// and 6, from column 6); player 2, strength 3, as quick, at the mouth of
// row 5. A bomb there sweeps row 5 and reaches no one. With a second a step
// down, in its path, which blows with it and sweeps row 6, the dead end has
// no way out: with two bombs in stock strength 3 drops the first, steps
// down, drops the second and gets out, and player 1 is caught. So it does
// standing safe, and on the run from its own bomb far up the column, where
// one bomb a step down would leave player 1 the way out through the mouth.
// With one bomb in stock, standing safe, a bomb there is worth nothing and
// it keeps it.
TEST(ComDecide, StrengthThreeClosesADeadEndWithTwoBombs) {
    struct Case {
        bool onTheRun;
        int stock;
    };
    for (const Case c : {Case{false, 2}, Case{true, 2}, Case{false, 1}}) {
        OpenBombRound(12);
        OpenFloor();
        WriteArenaRows(std::vector<std::string>{"XXXXXXXXXX", ".........X", ".........X", "XXXXXXXXXX"}, 6, 4);
        if (c.onTheRun) {
            const int no = PlaceBomb(5, 1, 5, "NORMAL", 2);
            Battle().Bomb[no].Fuse = static_cast<int16_t>(21 * 12 - 150);  // blows in 150 passes
        }
        players_test::Put(1, 10, 6, "NORMAL", 12).Bombs = 0;
        Battle().FrameTiming.StepCount[0] = 5;
        players_test::Put(2, 5, 5, "NORMAL", 12).Power = 9;
        Battle().FrameTiming.StepCount[1] = 11;  // it acts this frame
        Battle().Man[2].Bombs = static_cast<uint8_t>(c.stock);
        const std::string what = std::string(c.onTheRun ? "on the run" : "safe") + ", stock " + std::to_string(c.stock);
        const uint8_t keys = DecideWithTwoLeft(2, 3);
        EXPECT_EQ(keys, c.stock == 2 ? com::kKeyBomb | com::kKeyDown : 0) << what << ": keys " << int(keys);
        if (c.stock == 1) continue;
        ExpectCaughtAtStrengthThree(1, what);
    }
}

}  // namespace
