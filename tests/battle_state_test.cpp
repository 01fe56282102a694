// The "battle" section of the --state dump: every field under its own name.
#include <gtest/gtest.h>

#include "app/record/state_dump.h"
#include "battle/round_setup.h"
#include "battle_fixture.h"
#include "battle_json.h"

namespace {

using namespace battle_test;

// Writes the program's state sections to JSON text and parses that text again, so the test sees
// what a reader of the dump would see. The test sets up a seeded round, overwrites chosen fields
// with values that are easy to recognise, and compares the parsed result with them. It covers the
// names and their order, the layout of the map layers, and the numbering of players and bombs.
Json DumpBattle() {
    JsonWriter w;
    w.BeginObject();
    WriteStateSections(w);
    w.EndObject();
    Json all = ParseJson(w.str());
    EXPECT_TRUE(all.Has("battle"));
    return all["battle"];
}

TEST(BattleStateDump, EveryFieldUnderItsOwnName) {
    DefaultSettings(40);
    ResetBattleState();
    SetProgramDir(SignedDataDir());
    plat::SetFixedSeed(31);
    g_Start();
    plat::SetFixedSeed(std::nullopt);
    // The fields are set after g_Start, so the round's own setup cannot overwrite them; what is
    // left alone, such as player 1's record, shows the starting values.
    BattleState& s = Battle();
    s.Item(3, 2) = 7;
    s.BombNo(4, 5) = 7;
    s.Man[2].Dead = True;
    s.Man[2].Mode = "- DIE -";
    s.Man[5].Mode = "M.L.R.S";
    BombRecord& bomb1 = s.Bomb[1];
    bomb1.Fuse = 5, bomb1.X = 1, bomb1.Y = 1, bomb1.Kind = "NORMAL", bomb1.GrowPace = 0.5f, bomb1.Radius = 2,
    bomb1.BurntOut = 1;
    bomb1.SpriteFrame = 3, bomb1.Warning = True, bomb1.Power = 4, bomb1.Reach = {99, 99, 3, 99, 0, 0, 0, 0};
    bomb1.KickDirection = "→", bomb1.Cross = True, bomb1.Diagonal = False, bomb1.Pierce = False, bomb1.Warp = False;
    bomb1.Owner = 1;
    // Records 1 and 7 leave a gap on purpose: the dump lists them side by side at index 0 and 1,
    // and No tells which record each one was.
    s.Bomb[7].Owner = 5;
    s.Bomb[7].Kind = "M.L.R.S";
    s.BombCount = 2;
    s.RainOn = True;
    s.RainTick = 4;
    s.RainWave = 19;
    s.FrameTiming = {12, 30, True, {1, 2, 3, 4}, 0.25f};
    // These two live in the view, not in the battle state, yet the dump puts them under
    // FrameTiming with the rest.
    View().LastTime = 1.5f;
    View().FramesPerSecond = 59.75f;

    const Json b = DumpBattle();
    // Comparing the whole list catches a missing, extra, renamed or moved key, which single
    // lookups would not.
    EXPECT_EQ(b.Keys(), (std::vector<std::string>{"Terrain", "Item", "BombNo", "Man", "Bomb", "BombCount", "RainOn",
                                                  "RainTick", "RainWave", "FrameTiming", "Checksum"}));
    for (const char* layer : {"Terrain", "Item", "BombNo"}) {
        // The layers are the last index of Map: 0 for Terrain, 1 for Item, 2 for BombNo.
        const int k = std::string(layer) == "Terrain" ? 0 : std::string(layer) == "Item" ? 1 : 2;
        ASSERT_EQ(b[layer].a.size(), 19u) << layer;
        for (int y = 0; y < 19; ++y) {
            ASSERT_EQ(b[layer][y].a.size(), 35u);
            for (int x = 0; x < 35; ++x) ASSERT_EQ(b[layer][y][x].n, s.Map[y][x][k]) << layer << x << "," << y;
        }
    }
    EXPECT_EQ(b["Item"][2][3].n, 7);  // rows by y, values by x

    ASSERT_EQ(b["Man"].a.size(), 5u);
    const Json& m1 = b["Man"][0];
    EXPECT_EQ(m1.Keys(), (std::vector<std::string>{"X", "Y", "Power", "Bombs", "Mode", "ModeTimer", "DeathCount",
                                                   "StepWait", "TimerTick", "AnimCount", "Direction", "AnimFrame",
                                                   "Dead", "ModeClass", "Shield"}));
    EXPECT_EQ(m1["X"].n, 1);
    EXPECT_EQ(m1["Power"].n, 7);
    EXPECT_EQ(m1["Bombs"].n, 5);
    EXPECT_EQ(m1["Mode"].s, "NORMAL");
    EXPECT_EQ(m1["StepWait"].n, 12);
    EXPECT_EQ(m1["Direction"].s, "↓");
    // The type is checked as well, because b is also false in a Json that holds a number or a
    // string.
    EXPECT_EQ(m1["Dead"].type, Json::Bool);
    EXPECT_FALSE(m1["Dead"].b);
    EXPECT_TRUE(b["Man"][1]["Dead"].b);
    EXPECT_EQ(b["Man"][1]["Mode"].s, "- DIE -");
    EXPECT_EQ(b["Man"][3]["X"].n, 33);
    // Man records count from 1 and the dump's list from 0, so index 4 is the Man[5] changed above.
    EXPECT_EQ(b["Man"][4]["Mode"].s, "M.L.R.S");

    ASSERT_EQ(b["Bomb"].a.size(), 2u) << "live records only";
    const Json& b1 = b["Bomb"][0];
    EXPECT_EQ(b1.Keys(), (std::vector<std::string>{"No", "Fuse", "X", "Y", "Kind", "GrowPace", "Radius", "BurntOut",
                                                   "SpriteFrame", "Warning", "Power", "Reach", "KickDirection", "Cross",
                                                   "Diagonal", "Pierce", "Warp", "Owner"}));
    EXPECT_EQ(b1["No"].n, 1);
    EXPECT_EQ(b1["Fuse"].n, 5);
    EXPECT_EQ(b1["GrowPace"].n, 0.5);
    EXPECT_TRUE(b1["Warning"].b);
    EXPECT_TRUE(b1["Cross"].b);
    EXPECT_FALSE(b1["Warp"].b);
    ASSERT_EQ(b1["Reach"].a.size(), 8u);
    EXPECT_EQ(b1["Reach"][2].n, 3);
    EXPECT_EQ(b1["KickDirection"].s, "→");
    EXPECT_EQ(b["Bomb"][1]["No"].n, 7);
    EXPECT_EQ(b["Bomb"][1]["Owner"].n, 5);

    EXPECT_EQ(b["BombCount"].n, 2);
    EXPECT_EQ(b["RainOn"].type, Json::Bool);
    EXPECT_TRUE(b["RainOn"].b);
    EXPECT_EQ(b["RainTick"].n, 4);
    EXPECT_EQ(b["RainWave"].n, 19);
    const Json& t = b["FrameTiming"];
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"FrameCount", "LastTime", "FramesPerSecond", "Blink", "BlinkFalling",
                                                  "StepCount", "ShrinkPace"}));
    // Fractions such as 59.75, 0.5 and 0.25 are exact in binary, so they can be compared for
    // equality after the trip through text.
    EXPECT_EQ(t["FramesPerSecond"].n, 59.75);
    EXPECT_TRUE(t["BlinkFalling"].b);
    EXPECT_EQ(t["StepCount"][3].n, 4);
    EXPECT_EQ(t["ShrinkPace"].n, 0.25);
}

}  // namespace
