// The battle's pause in the real program, headless: Pause or P stops the
// round where it stands with "PAUSE" over the arena while the frames go on
// being shown, a second press goes on from exactly there, and Esc still
// leaves for the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_support.h"

namespace {

using apptest::Json;
using apptest::ParseJson;
using apptest::Picture;
using apptest::ReadFile;
using apptest::ReadPng;
using apptest::RunGame;
using apptest::RunResult;
using apptest::TempDir;
using apptest::WriteFile;

// The round's own state: everything of the battle but the banner's rate,
// which measures the wall of time and starts again after a pause.
bool SameRound(const Json& a, const Json& b) {
    for (const char* k :
         {"Terrain", "Item", "BombNo", "Man", "Bomb", "BombCount", "RainOn", "RainTick", "RainWave", "Checksum"})
        if (!(a["battle"][k] == b["battle"][k])) return false;
    for (const char* k : {"FrameCount", "Blink", "BlinkFalling", "StepCount", "ShrinkPace"})
        if (!(a["battle"]["FrameTiming"][k] == b["battle"]["FrameTiming"][k])) return false;
    return (a["tally"] == b["tally"]) && (a["palette"] == b["palette"]);
}

// Pixels that differ between two pictures, and how many lie outside `box`
// (x0, y0, x1, y1), in the lines above `below`.
struct Difference {
    int inside = 0, outside = 0;
};
Difference Compare(const Picture& a, const Picture& b, const int box[4], int below) {
    Difference d;
    for (int y = 0; y < below; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y))
                (x >= box[0] && x < box[2] && y >= box[1] && y < box[3] ? d.inside : d.outside) += 1;
    return d;
}

// Players 1 and 2 walk and drop bombs from frame 2; events from `shift`
// on come `pause` frames later.
std::string Keys(int shift, int pause) {
    struct Event {
        int frame;
        const char* what;
    } events[] = {{2, "down F"}, {2, "down H"},  {4, "down TAB"},  {6, "up TAB"},  {12, "down SPACE"}, {14, "up SPACE"},
                  {30, "up F"},  {30, "down X"}, {45, "down TAB"}, {47, "up TAB"}, {60, "up X"},       {60, "up H"}};
    std::string s;
    for (const Event& e : events)
        s += std::to_string(e.frame >= shift ? e.frame + pause : e.frame) + " " + e.what + "\n";
    return s;
}

// A seeded battle from its own folder of data (with `ini` as pyrokit.ini).
struct BattleRun {
    TempDir dir;
    RunResult result;
    BattleRun(const std::string& keys, std::vector<std::string> more, const std::string& ini = "") {
        apptest::CopyGameBitmaps(dir);
        WriteFile(dir / "Pyrokit.cfg", "V01L93\r\n 12 \r\nTrue\r\n");
        if (!ini.empty()) WriteFile(dir / "pyrokit.ini", ini);
        WriteFile(dir / "keys.txt", keys);
        std::vector<std::string> args{"--headless", "--data-dir", dir.path(), "--screen", "battle",   "--seed",
                                      "11",         "--input",    "keys.txt", "--trace",  "trace.txt"};
        args.insert(args.end(), more.begin(), more.end());
        result = RunGame(args, dir.path());
    }
    Json State(const char* name) const { return ParseJson(ReadFile(dir / name)); }
    Picture Shot(const char* name) const { return ReadPng(dir / name); }
};

TEST(Pause, StopsTheRoundWhereItStandsAndGoesOnFromThere) {
    // P pauses at frame 20 (with the default keys nobody uses P), Pause goes
    // on at frame 50: frames 20 to 49 are the pause, so frame N + 30 of the
    // paused run is frame N of the plain one.
    BattleRun plain(Keys(20, 0), {"--frames", "80", "--state", "19:s19.json", "--state", "80:s80.json", "--screenshot",
                                  "80:p80.png"});
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    BattleRun paused(Keys(20, 30) + "20 down P\n20 up P\n50 down PAUSE\n50 up PAUSE\n",
                     {"--frames", "110", "--state", "19:s19.json", "--state", "35:s35.json", "--state", "110:s110.json",
                      "--screenshot", "19:p19.png", "--screenshot", "20:p20.png", "--screenshot", "49:p49.png",
                      "--screenshot", "110:p110.png"});
    ASSERT_EQ(paused.result.status, 0) << paused.result.err;

    const Json before = paused.State("s19.json");
    EXPECT_TRUE(SameRound(before, plain.State("s19.json")));
    // Nothing advances while paused, not even the frame counters.
    EXPECT_TRUE(SameRound(before, paused.State("s35.json")));
    EXPECT_EQ(paused.State("s35.json")["frame"].integer(), 35) << "the frames go on being shown";
    // ... and the round then goes on exactly as it would have.
    EXPECT_TRUE(SameRound(paused.State("s110.json"), plain.State("s80.json")));
    EXPECT_FALSE(SameRound(before, plain.State("s80.json"))) << "the keys did move the round";

    // The paused frames show the frame before the pause with the word on a
    // plate over the middle of the arena, and nothing else changed.
    const int plate[4] = {276, 180, 364, 204};  // 640 x 480: the arena from y 40
    const Difference shown = Compare(paused.Shot("p19.png"), paused.Shot("p20.png"), plate, 480);
    EXPECT_EQ(shown.outside, 0);
    EXPECT_GT(shown.inside, 500);
    const Difference held = Compare(paused.Shot("p20.png"), paused.Shot("p49.png"), plate, 480);
    EXPECT_EQ(held.inside + held.outside, 0);
    // After the pause, the picture is the plain run's but for the banner's
    // rate, measured afresh.
    const Difference after = Compare(paused.Shot("p110.png"), plain.Shot("p80.png"), plate, 460);
    EXPECT_EQ(after.inside + after.outside, 0);
}

TEST(Pause, PIsAPlayersKeyOnceAPlayerHasIt) {
    // Player 1's right key on P: P walks, as F did, and pauses nothing.
    BattleRun bound("2 down P\n40 up P\n", {"--frames", "50", "--state", "50:s50.json"}, "[keys]\np1_right = P\n");
    ASSERT_EQ(bound.result.status, 0) << bound.result.err;
    BattleRun plain("2 down F\n40 up F\n", {"--frames", "50", "--state", "50:s50.json"});
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    EXPECT_TRUE(SameRound(bound.State("s50.json"), plain.State("s50.json")));
    EXPECT_EQ(bound.State("s50.json")["battle"]["FrameTiming"]["FrameCount"].integer(),
              plain.State("s50.json")["battle"]["FrameTiming"]["FrameCount"].integer());
    EXPECT_GT(bound.State("s50.json")["battle"]["Man"][0]["X"].integer(), 1) << "player 1 did not walk";
}

TEST(Pause, ADemoWithAPausePlaysBackTheSame) {
    BattleRun rec("2 down F\n20 down PAUSE\n20 up PAUSE\n90 down P\n90 up P\n130 up F\n",
                  {"--frames", "200", "--record", "d.txt", "--state", "200:s.json"});
    ASSERT_EQ(rec.result.status, 0) << rec.result.err;
    const RunResult play = RunGame({"--headless", "--data-dir", rec.dir.path(), "--playdemo", "d.txt", "--trace",
                                    "t2.txt", "--state", "200:p.json"},
                                   rec.dir.path());
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(ReadFile(rec.dir / "p.json"), ReadFile(rec.dir / "s.json"));
    EXPECT_EQ(ReadFile(rec.dir / "t2.txt"), ReadFile(rec.dir / "trace.txt"));
}

TEST(Pause, EscLeavesAPausedRoundForTheMenu) {
    BattleRun r("10 down PAUSE\n10 up PAUSE\n30 down ESC\n30 up ESC\n", {"--frames", "40", "--state", "40:s40.json"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(ReadFile(r.dir / "trace.txt"), "1 screen R_Battle\n30 round abandoned\n30 screen R_Menu\n");
    EXPECT_EQ(r.State("s40.json")["screen"].str(), "R_Menu");
}

}  // namespace
