// Player control: the key table, the pace, the bomb key and the step, and
// every mode that changes them, driven through the yield's key table.
#include <gtest/gtest.h>

#include "app/settings/screen_top.h"
#include "app/settings/vbool.h"
#include "players/players.h"
#include "players_fixture.h"
#include "rules_now.h"

namespace {

using namespace players_test;

// Puts players on small patches of arena, holds keys and calls KeyCheckNow once for a player's
// frame, then compares the map, the player records and the bomb list with what the keys and the
// mode should give. A call advances the player's step count; FAST aside, the player drops its bomb
// and steps only when that count reaches its pace. The key table and Battle() are shared, so a
// test that holds keys lets go of them at its end: a later one may count on none being held.
constexpr uint8_t E = 0x45, X = 0x58, S = 0x53, F = 0x46, Tab = 0x09;

class Control : public ::testing::Test {
protected:
    void SetUp() override {
        OpenRound();
        // The others stand aside, where nothing of the tests reaches them.
        for (int p = 2; p <= 4; ++p) Put(p, 30, 2 + 4 * p);
    }
    ManRecord& Man(int p) { return Battle().Man[p]; }
};

// One row per mode: a player on the centre of a 7 x 5 patch holds keys
// for some calls of KeyCheck; the patch, the player's cell and its stock
// afterwards say what the mode did.
TEST_F(Control, EveryModeMovesAndDropsAsItsRuleSays) {
    struct Case {
        const char* mode;
        uint8_t stepWait;
        std::initializer_list<uint8_t> keys;
        int calls;
        uint8_t stock;
        std::vector<std::string> before, after;
        int dx, dy;
        const char* direction;
        int stockAfter;
    };
    const std::vector<std::string> open = {".......", ".......", ".......", ".......", "......."};
    // The bomb falls on the cell the player leaves, so NORMAL with F and Tab ends one cell to the
    // right of it. At a pace of 3, NORMAL acts once in three calls but FAST in all three: three
    // bombs, three steps, stock 5 to 2. MUTEKI lays 3 x 3 bombs and MEGANTE 5 x 5 for one bomb of
    // stock; with stock 0, MUTEKI still lays eight and just the last corner is missing. MAHI turns
    // each direction into its opposite, AUTO drops without Tab, and OVERHEAT ignores Tab but still
    // walks.
    const Case cases[] = {
        {"NORMAL", 1, {F, Tab}, 1, 5, open, {".......", ".......", "...o...", ".......", "......."}, 1, 0, "→", 4},
        {"NORMAL", 3, {F}, 3, 5, open, open, 1, 0, "→", 5},
        {"FAST", 3, {F, Tab}, 3, 5, open, {".......", ".......", "...ooo.", ".......", "......."}, 3, 0, "→", 2},
        {"STOP", 1, {F, Tab}, 3, 5, open, open, 0, 0, "↓", 5},
        {"AUTO", 1, {}, 1, 5, open, {".......", ".......", "...o...", ".......", "......."}, 0, 0, "↓", 4},
        {"AUTO", 1, {X}, 2, 5, open, {".......", ".......", "...o...", "...o...", "......."}, 0, 2, "↓", 3},
        {"OVERHEAT", 1, {S, Tab}, 1, 5, open, open, -1, 0, "←", 5},
        {"MUTEKI", 1, {Tab}, 1, 5, open, {".......", "..ooo..", "..ooo..", "..ooo..", "......."}, 0, 0, "↓", 4},
        {"MUTEKI", 1, {Tab}, 1, 0, open, {".......", "..ooo..", "..ooo..", "..oo...", "......."}, 0, 0, "↓", 0},
        {"MEGANTE", 1, {Tab}, 1, 5, open, {".ooooo.", ".ooooo.", ".ooooo.", ".ooooo.", ".ooooo."}, 0, 0, "↓", 4},
        {"MAHI", 1, {E}, 1, 5, open, open, 0, 1, "↓", 5},
        {"MAHI", 1, {X}, 1, 5, open, open, 0, -1, "↑", 5},
        {"MAHI", 1, {S}, 1, 5, open, open, 1, 0, "→", 5},
        {"MAHI", 1, {F}, 1, 5, open, open, -1, 0, "←", 5},
        {"DUMP", 1, {F}, 1, 5, {".......", ".......", "....+..", ".......", "......."}, open, 1, 0, "→", 5},
        {"KYONSEE",
         1,
         {F},
         1,
         5,
         {".......", ".......", "....+..", ".......", "......."},
         {".......", ".......", "....+..", ".......", "......."},
         1,
         0,
         "→",
         5},
        {"DAIKU", 1, {F}, 1, 5, open, {".......", ".......", "....+..", ".......", "......."}, 1, 0, "→", 5},
        {"KICK",
         1,
         {F},
         1,
         5,
         {".......", ".......", "....o..", ".......", "......."},
         {".......", ".......", "....o..", ".......", "......."},
         0,
         0,
         "→",
         5},
        {"TUNNEL",
         1,
         {F},
         1,
         5,
         {".......", ".......", "....X..", ".......", "......."},
         {".......", ".......", "....X..", ".......", "......."},
         0,
         0,
         "→",
         5},
        {"HAZURE", 1, {E, Tab}, 1, 5, open, {".......", ".......", "...o...", ".......", "......."}, 0, -1, "↑", 4},
        {"KAGEKI", 1, {E, Tab}, 1, 5, open, {".......", ".......", "...o...", ".......", "......."}, 0, -1, "↑", 4},
    };
    // The patch is 7 wide and 5 high from (10, 6), so its centre is (10 + 3, 6 + 2) = (13, 8).
    const int x0 = 10, y0 = 6, cx = 13, cy = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " step " << int(c.stepWait) << " stock " << int(c.stock));
        ResetBattleState();
        View().PlayfieldY = ScreenTop;
        SetArenaWithBombs(c.before, x0, y0);
        const int bombsBefore = Battle().BombCount;
        // The spare record left in the rain's mode, as the rain leaves it.
        Battle().Man[5].Mode = "M.L.R.S";
        ManRecord& m = Put(1, cx, cy, c.mode, c.stepWait);
        m.Bombs = c.stock;
        // A known facing, so that a row in which the player never turns, such as STOP with F held,
        // can expect it unchanged.
        m.Direction = "↓";
        ReleaseAll();
        Hold(c.keys);
        for (int i = 0; i < c.calls; ++i) KeyCheckNow(1);
        EXPECT_EQ(ArenaText(x0, y0, 7, 5), c.after);
        EXPECT_EQ(m.X, cx + c.dx);
        EXPECT_EQ(m.Y, cy + c.dy);
        EXPECT_EQ(m.Direction, c.direction);
        EXPECT_EQ(m.Bombs, c.stockAfter);
        EXPECT_EQ(Battle().RainOn, False) << "a block must not start the rain";
        const BattleState& s = Battle();
        if (std::string(c.mode) == "MUTEKI" || std::string(c.mode) == "MEGANTE") {
            // The block is laid in the name of spare record 5, which takes on the player's mode,
            // so the rain's mode set above must be gone.
            EXPECT_EQ(s.Man[5].Mode, c.mode);
            const int n = std::string(c.mode) == "MUTEKI" ? 9 : 25;
            const int own = c.stock > 0 ? 1 : 0;
            // The last bomb alone comes out of the player's stock. MUTEKI gives 9 - 1 + 1 = 9 with
            // stock and 8 without; in the second case the loop never reaches j == 9, so all the
            // bombs belong to 5.
            EXPECT_EQ(s.BombCount, n - 1 + own);
            for (int j = 1; j <= s.BombCount; ++j) {
                EXPECT_EQ(s.Bomb[j].Kind, c.mode);
                EXPECT_EQ(s.Bomb[j].Owner, j == n ? 1 : 5) << "only the last corner is the player's " << j;
            }
        }
        if (std::string(c.mode) == "KICK") {
            // The patch's own bomb is the only one on the map, so bombsBefore is 1, which is also
            // the number of its record.
            EXPECT_EQ(s.Bomb[bombsBefore].KickDirection, "→");
        }
    }
    ReleaseAll();
}

TEST_F(Control, EachPlayerHasItsOwnFiveKeys) {
    struct Dir {
        int dx, dy;
        const char* word;
    };
    const Dir dirs[4] = {{0, -1, "↑"}, {0, 1, "↓"}, {-1, 0, "←"}, {1, 0, "→"}};
    for (int p = 1; p <= 4; ++p) {
        const PlayerKeys& k = kPlayerKeys[p - 1];
        // In the same order as dirs, so that d picks both the key and the step it must cause.
        const uint8_t keys[4] = {k.up, k.down, k.left, k.right};
        for (int d = 0; d < 4; ++d) {
            SCOPED_TRACE(testing::Message() << "player " << p << " " << dirs[d].word);
            ResetBattleState();
            OpenFloor();
            // Columns 10, 16, 22 and 28: a step of one cell can't bring two players together.
            for (int q = 1; q <= 4; ++q) Put(q, 4 + 6 * q, 9).Bombs = 3;
            ReleaseAll();
            Hold({keys[d], k.bomb});
            // All four players are checked while only player p's keys are held, which shows that
            // those keys move nobody else.
            for (int q = 1; q <= 4; ++q) KeyCheckNow(q);
            for (int q = 1; q <= 4; ++q) {
                const ManRecord& m = Man(q);
                EXPECT_EQ(m.X, 4 + 6 * q + (q == p ? dirs[d].dx : 0)) << "player " << q;
                EXPECT_EQ(m.Y, 9 + (q == p ? dirs[d].dy : 0)) << "player " << q;
                EXPECT_EQ(m.Bombs, q == p ? 2 : 3) << "player " << q;
            }
            EXPECT_EQ(Man(p).Direction, dirs[d].word);
            EXPECT_EQ(Battle().BombNo(4 + 6 * p, 9), 1);
        }
    }
    EXPECT_EQ(plat::vk::Escape, 0x1B);
    ReleaseAll();
}

TEST_F(Control, OnlyTheFirstHeldDirectionCounts) {
    struct Case {
        std::initializer_list<uint8_t> keys;
        int dx, dy;
    };
    // The order in which the keys are listed doesn't matter: F comes first in the last row, yet E
    // wins and the player goes up. S and X each win over F as well.
    const Case cases[] = {{{E, S}, 0, -1}, {{S, F}, -1, 0}, {{X, F}, 0, 1}, {{F, E, X, S}, 0, -1}};
    for (const Case& c : cases) {
        OpenFloor();
        ManRecord& m = Put(1, 10, 10);
        ReleaseAll();
        Hold(c.keys);
        KeyCheckNow(1);
        EXPECT_EQ(m.X, 10 + c.dx);
        EXPECT_EQ(m.Y, 10 + c.dy);
    }
    ReleaseAll();
}

TEST_F(Control, PaceCountsEveryFrameAndDropsOneBombPerAction) {
    SetArena({".........."}, 5, 5);
    ManRecord& m = Put(1, 5, 5, "NORMAL", 4);
    m.Bombs = 9;
    Hold({Tab});
    std::string acted;
    for (int frame = 1; frame <= 12; ++frame) {
        const int before = Battle().BombCount;
        KeyCheckNow(1);
        acted += Battle().BombCount > before ? 'B' : '.';
        // A cell with a bomb takes no second one, so without this the actions at frames 8 and 12
        // would drop nothing. BombCount is left alone and keeps rising.
        if (Battle().BombCount > before) Battle().BombNo(5, 5) = 0;  // the bomb moves off
    }
    EXPECT_EQ(acted, "...B...B...B");

    // STOP: the counter cycles, nothing else happens; once the mode ends the
    // player acts at its next action frame.
    m.Mode = "STOP";
    std::string counts;
    for (int i = 0; i < 5; ++i) {
        KeyCheckNow(1);
        // StepCount is indexed from 0 while Man starts at 1. Frame 12 left the count at 0, so at a
        // pace of 4 five calls show 1, 2, 3, 0, 1.
        counts += static_cast<char>('0' + Battle().FrameTiming.StepCount[0]);
    }
    EXPECT_EQ(counts, "12301");
    m.Mode = "NORMAL";
    const int before = Battle().BombCount;
    // The count stands at 1, so these calls take it to 2, to 3 and to the action: one bomb, on the
    // third.
    for (int i = 0; i < 3; ++i) KeyCheckNow(1);
    EXPECT_EQ(Battle().BombCount, before + 1);
    ReleaseAll();
}

TEST_F(Control, TheItemUnderAnActingPlayerIsLost) {
    SetArena({"4"}, 7, 7);
    ManRecord& m = Put(1, 7, 7, "NORMAL", 3);
    m.Bombs = 0;
    // With no key held the player stands on the item without having stepped onto it. At a pace of
    // 3, the first two calls only count.
    KeyCheckNow(1);
    KeyCheckNow(1);
    EXPECT_EQ(Battle().Item(7, 7), 4) << "not before its action frame";
    KeyCheckNow(1);
    EXPECT_EQ(Battle().Item(7, 7), 0);
    EXPECT_EQ(m.Mode, "NORMAL") << "destroyed, not collected";
}

TEST_F(Control, NoBombOnABombOrABlockAndNoneForTheDead) {
    struct Case {
        const char* row;
        const char* mode;
        bool dead;
    };
    // With a bomb on the player's own cell, MUTEKI and MEGANTE drop nothing at all, not even on
    // the open cell to its right.
    const Case cases[] = {{"o", "NORMAL", false}, {"o", "MUTEKI", false}, {"o", "MEGANTE", false},
                          {"X", "NORMAL", false}, {".", "NORMAL", true},  {".", "AUTO", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.mode << (c.dead ? " dead" : ""));
        ResetBattleState();
        SetArenaWithBombs({c.row}, 12, 9);
        const int before = Battle().BombCount;
        ManRecord& m = Put(1, 12, 9, c.mode);
        m.Bombs = 5;
        m.Dead = c.dead ? True : False;
        ReleaseAll();
        // F shows that a refused drop doesn't cost a living player its step: it goes from 12 to 13
        // all the same.
        Hold({Tab, F});
        KeyCheckNow(1);
        EXPECT_EQ(Battle().BombCount, before);
        EXPECT_EQ(m.Bombs, 5);
        EXPECT_EQ(m.X, c.dead ? 12 : 13);
        if (c.dead) {
            EXPECT_EQ(Battle().FrameTiming.StepCount[0], 0) << "a dead player's pace stops";
        }
    }
    ReleaseAll();
}

// A record that points off the map must not write beside it: the actions
// that touch its cell fail and are skipped, the rest of the call goes on.
TEST_F(Control, AFailingActionIsSkippedAndTheRestGoesOn) {
    BattleState& s = Battle();
    // Columns run from 0 to 34, so a write to (35, 5) that went through would land here and change
    // the 3.
    s.Item(0, 6) = 3;   // the cell just past column 34 of row 5 in memory
    s.Item(34, 5) = 7;  // waiting on the border cell the step enters
    ManRecord& m = Put(1, 35, 5);
    // The drop at (35, 5) fails and costs nothing; the step to column 34 then takes item 7, which
    // brings the stock from 2 to 3.
    m.Bombs = 2;
    Hold({S, Tab});
    EXPECT_NO_THROW(KeyCheckNow(1));
    EXPECT_EQ(s.Item(0, 6), 3);
    EXPECT_EQ(s.BombCount, 0);
    EXPECT_EQ(m.Bombs, 3) << "the item of the cell stepped onto was still taken";
    EXPECT_EQ(m.X, 35) << "and the border still undid the step";
    ReleaseAll();
}

}  // namespace
