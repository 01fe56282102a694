// What stops a step: walls, blocks, the border and bombs in all four
// directions, the kick, the TUNNEL wrap, and the modes that walk through.
#include <gtest/gtest.h>

#include "app/settings/settings.h"
#include "players/players.h"
#include "players_fixture.h"
#include "rules_now.h"

namespace {

using namespace players_test;

// Puts player 1 beside a chosen cell, holds one direction key for a single action and checks where
// the player ends, which way it faces and what became of the bomb, item or wall. The tables of
// cases run through StepFrom, which works on the battle that Battle() returns. That battle is
// shared, so a case resets it and lays its arena before StepFrom puts the player down.
constexpr uint8_t E = 0x45, X = 0x58, S = 0x53, F = 0x46;

struct Dir {
    uint8_t key;
    int dx, dy;
    const char* word;
};
constexpr Dir kDirs[4] = {{E, 0, -1, "↑"}, {X, 0, 1, "↓"}, {S, -1, 0, "←"}, {F, 1, 0, "→"}};

class Blocking : public ::testing::Test {
protected:
    void SetUp() override {
        OpenRound();
        // Players 2 to 4 wait in column 30, at rows 10, 14 and 18, which no case here touches.
        for (int p = 2; p <= 4; ++p) Put(p, 30, 2 + 4 * p);
    }
    // One step of player 1 from (x, y) with the key of `d` held.
    ManRecord& StepFrom(int x, int y, const Dir& d, const char* mode = "NORMAL") {
        ManRecord& m = Put(1, x, y, mode);
        ReleaseAll();
        Hold({d.key});
        // The default pace lets the player act on this first call. The keys are let go afterwards
        // so that a later KeyCheckNow acts without another step; the returned reference shows what
        // that call changes.
        KeyCheckNow(1);
        ReleaseAll();
        return m;
    }
};

TEST_F(Blocking, WallsBlocksBorderAndBombsSendThePlayerBack) {
    struct Case {
        char target;
        bool stands;
    };
    const Case cases[] = {{'.', true},  {'3', true},  {'+', false}, {'X', false},
                          {'#', false}, {'o', false}, {'%', false}};
    for (const Dir& d : kDirs)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.word << " into '" << c.target << "'");
            ResetBattleState();
            const std::string t(1, c.target);
            SetArenaWithBombs({t}, 10 + d.dx, 9 + d.dy);
            const ManRecord& m = StepFrom(10, 9, d);
            EXPECT_EQ(m.X, c.stands ? 10 + d.dx : 10);
            EXPECT_EQ(m.Y, c.stands ? 9 + d.dy : 9);
            EXPECT_EQ(m.Direction, d.word) << "the player faces where it tried to go";
        }
}

TEST_F(Blocking, AnItemIsTakenEvenWhenABombUndoesTheStep) {
    ResetBattleState();
    SetArenaWithBombs({"o"}, 11, 9);
    Battle().Item(11, 9) = 6;
    // The item is taken on the cell the step reaches, before the bomb sends the player back: X
    // stays 10, yet item 6 is gone and Power has risen from 0 to 1.
    const ManRecord& m = StepFrom(10, 9, kDirs[3]);
    EXPECT_EQ(m.X, 10);
    EXPECT_EQ(Battle().Item(11, 9), 0);
    EXPECT_EQ(m.Power, 1);
}

TEST_F(Blocking, KickRestartsTheBombAndLeavesThePlayer) {
    struct Case {
        const char* mode;
        uint8_t kickMode;
        char target;
        bool kicked;
        bool stands;
    };
    // Kick mode 1 leaves the kick to KICK players, 2 gives it to NORMAL and FAST too, and KICK
    // kicks even under 0. KYONSEE walks onto the bomb instead, so under 2 it neither kicks nor is
    // stopped.
    const Case cases[] = {
        {"NORMAL", 1, 'o', false, false}, {"KICK", 1, 'o', true, false},   {"NORMAL", 2, 'o', true, false},
        {"FAST", 2, 'o', true, false},    {"KICK", 0, 'o', true, false},   {"KYONSEE", 2, 'o', false, true},
        {"KICK", 1, '%', true, false},    {"NORMAL", 2, '%', true, false},
    };
    for (const Dir& d : kDirs)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.mode << " KickMode " << int(c.kickMode) << " " << d.word << " '" << c.target << "'");
            ResetBattleState();
            SetKickMode(c.kickMode);
            TakeProgramSettings(Battle());
            SetArenaWithBombs({std::string(1, c.target)}, 10 + d.dx, 9 + d.dy);
            BombRecord& b = Battle().Bomb[1];
            // A kick sets the fuse to 0 and clears the warning; these starting values make that
            // visible, and an unkicked bomb must keep both.
            b.Fuse = 100;
            b.Warning = True;
            const ManRecord& m = StepFrom(10, 9, d, c.mode);
            EXPECT_EQ(b.KickDirection, c.kicked ? d.word : "");
            EXPECT_EQ(b.Fuse, c.kicked ? 0 : 100);
            EXPECT_EQ(b.Warning, c.kicked ? False : True);
            EXPECT_EQ(m.X, c.stands ? 10 + d.dx : 10);
            EXPECT_EQ(m.Y, c.stands ? 9 + d.dy : 9);
            EXPECT_EQ(Battle().BombNo(10 + d.dx, 9 + d.dy), 1) << "the bomb travels in its own pass";
        }
    // The kick mode is a program setting, not part of the arena, so the last row's 2 could
    // otherwise carry over into later tests.
    SetKickMode(1);
    TakeProgramSettings(Battle());
}

// Through the border to the opposite side when the arrival cell is floor;
// only its terrain counts.
TEST_F(Blocking, TunnelWrapsThroughTheBorderOnly) {
    struct Case {
        int dir;     // index in kDirs
        int x, y;    // the player's cell, next to the border
        int wx, wy;  // the arrival cell
    };
    // The inner cells are columns 1 to 33 and rows 1 to 17. A step up from (7, 1) would enter
    // border row 0, so the player arrives at (7, 17) instead.
    const Case edges[] = {{0, 7, 1, 7, 17}, {1, 7, 17, 7, 1}, {2, 1, 8, 33, 8}, {3, 33, 8, 1, 8}};
    struct Arrival {
        char cell;
        bool wraps;
    };
    const Arrival arrivals[] = {{'.', true}, {'o', true}, {'6', true}, {'+', false}, {'X', false}};
    for (const Case& e : edges)
        for (const Arrival& a : arrivals) {
            const Dir& d = kDirs[e.dir];
            SCOPED_TRACE(testing::Message() << d.word << " arriving on '" << a.cell << "'");
            ResetBattleState();
            SetArenaWithBombs({std::string(1, a.cell)}, e.wx, e.wy);
            ManRecord& m = StepFrom(e.x, e.y, d, "TUNNEL");
            EXPECT_EQ(m.X, a.wraps ? e.wx : e.x);
            EXPECT_EQ(m.Y, a.wraps ? e.wy : e.y);
            if (a.cell == '6') {
                // The wrap skips the item; the next action destroys it.
                EXPECT_EQ(m.Power, 0);
                EXPECT_EQ(Battle().Item(e.wx, e.wy), 6);
                // No key is held now, so the player acts where it stands, and that clears the item
                // under it without the pickup a step brings.
                KeyCheckNow(1);
                EXPECT_EQ(Battle().Item(e.wx, e.wy), 0);
                EXPECT_EQ(m.Power, 0) << "destroyed, not taken";
            }
        }
    // An inner block stops a TUNNEL player like anyone.
    ResetBattleState();
    SetArena({"X"}, 11, 9);
    const ManRecord& m = StepFrom(10, 9, kDirs[3], "TUNNEL");
    EXPECT_EQ(m.X, 10);
}

TEST_F(Blocking, ModesThatWalkThroughOrBuild) {
    struct Case {
        const char* mode;
        const char* before;  // own cell, target cell
        const char* after;
        bool stands;
    };
    // The player starts on the middle cell, column 10, and goes right. DUMP removes the wall of
    // '%', but the bomb left there still stops it. DAIKU builds on the cell where it ends: "..+"
    // sends it back and becomes ".++", while from ".+." it steps out and builds on column 11.
    const Case cases[] = {
        {"DUMP", "..+", "...", true},     {"DUMP", "..%", "..o", false},    {"DUMP", "..X", "..X", false},
        {"KYONSEE", "..+", "..+", true},  {"KYONSEE", "..o", "..o", true},  {"KYONSEE", "..%", "..%", true},
        {"KYONSEE", "..X", "..X", false}, {"KYONSEE", "..#", "..#", false}, {"DAIKU", "...", "..+", true},
        {"DAIKU", "..+", ".++", false},   {"DAIKU", ".++", ".++", false},   {"DAIKU", ".+.", ".++", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.before);
        ResetBattleState();
        SetArenaWithBombs({c.before}, 9, 9);
        const ManRecord& m = StepFrom(10, 9, kDirs[3], c.mode);
        EXPECT_EQ(ArenaText(9, 9, 3, 1)[0], c.after);
        EXPECT_EQ(m.X, c.stands ? 11 : 10);
    }
    // A DAIKU player inside its own wall walks out of it; the wall stays.
    ResetBattleState();
    SetArena({".+."}, 9, 9);
    const ManRecord& m = StepFrom(10, 9, kDirs[2], "DAIKU");
    EXPECT_EQ(m.X, 9);
    EXPECT_EQ(ArenaText(9, 9, 3, 1)[0], "++.");
}

}  // namespace
