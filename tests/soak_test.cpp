// The soak's invariants: each rule catches its fault, and a short soak of
// random rounds keeps them all.
#include "soak.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "arena_fixture.h"
#include "bombs/bombs.h"
#include "rules_now.h"

namespace {

using namespace battle_test;

// Tries the invariant checker on hand-made faults, each of which must give its exact message, and
// then on whole random runs, which must give none. Each fault is planted in a newly opened round
// holding one bomb, so no fault carries over to the next case.
TEST(SoakRules, EachRuleCatchesItsFault) {
    struct Case {
        const char* says;
        std::function<void(BattleState&)> breakIt;
    };
    // The checker names the first rule broken, so a fault must leave the earlier rules whole:
    // owner 6 is not 0, so bomb 1 still counts as live and BombCount still agrees.
    const Case cases[] = {
        {"", [](BattleState&) {}},
        {"BombCount is 2 but 1 records are live", [](BattleState& s) { s.BombCount = 2; }},
        {"BombNo 7 at (3, 3) names a free record", [](BattleState& s) { s.BombNo(3, 3) = 7; }},
        {"BombNo 600 at (3, 3) is outside the table", [](BattleState& s) { s.BombNo(3, 3) = 600; }},
        {"the border is broken at (34, 5)", [](BattleState& s) { s.Terrain(34, 5) = kFloor; }},
        {"a border cell inside the arena at (4, 4)", [](BattleState& s) { s.Terrain(4, 4) = kBorder; }},
        {"an unknown item at (4, 4)", [](BattleState& s) { s.Item(4, 4) = 8; }},
        {"record 0 of the bomb table holds a bomb", [](BattleState& s) { s.Bomb[0].Owner = 1; }},
        {"bomb 1 has owner 6", [](BattleState& s) { s.Bomb[1].Owner = 6; }},
        {"bomb 1 lies outside the arena", [](BattleState& s) { s.Bomb[1].X = 34; }},
        {"player 2 has power 33", [](BattleState& s) { s.Man[2].Power = 33; }},
        {"player 3 has 100 bombs in stock", [](BattleState& s) { s.Man[3].Bombs = 100; }},
        {"player 4 is outside the arena at (0, 17)", [](BattleState& s) { s.Man[4].X = 0; }},
        {"player 1 is outside the arena at (1, 18)", [](BattleState& s) { s.Man[1].Y = 18; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        OpenRound();
        // This bomb takes record 1, which the bomb cases change, and leaves record 7 free.
        CreateBomb(Battle(), 1, 5, 5, "");
        ASSERT_EQ(Battle().BombCount, 1);
        c.breakIt(Battle());
        EXPECT_EQ(BrokenInvariant(Battle()), c.says);
    }
}

TEST(Soak, ShortRunOfRandomRoundsKeepsEveryRule) {
    for (uint32_t seed : {1u, 77u}) {
        SoakOptions o;
        // Half the default roundLimit of 20000, so no round can be given up here.
        o.frames = 10000;
        o.seed = seed;
        o.dataDir = PYROKIT_GAME_DIR;
        SoakReport r = RunSoak(o);
        // Comparing the text itself prints the frame, seed and rule when a run breaks.
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.frames, 10000);
        EXPECT_GT(r.rounds, 3) << "rounds should end with random play";
    }
}

}  // namespace
