// A whole evening of play on the real program, keys from a script only:
// the title runs its course, the menu is set on both pages, a first round
// ends in a draw, a second in a win for GREEN, the tally shows it, and Esc
// on the menu keeps the speed and the sound. In both display heights.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app_support.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::Json;
using apptest::ParseJson;
using apptest::Picture;
using apptest::ReadFile;
using apptest::ReadPng;
using apptest::RunGame;
using apptest::RunResult;
using apptest::TempDir;
using apptest::WriteFile;

// Speed 3 keeps the title to 74 frames; the menu then makes it 2.
constexpr const char* kStartCfg = "V01L93\r\n 3 \r\nTrue\r\n";

// The title runs to the menu by itself (frame 75). Every player holds the
// weakest start (one bomb of power 1) on an open arena, so a bomb kills
// only who stands on it or next to it.
constexpr const char* kSession =
    "# page 0: speed 3 -> 2, sound off, kick ITEM -> EVER\n"
    "80 down F1\n80 up F1\n80 down F2\n80 up F2\n80 down F6\n80 up F6\n"
    "81 down F7\n81 up F7\n"
    "# page 1: items ALWAYS, walls MANY -> FULL -> OFF, strength HARD,\n"
    "# unbreakable blocks RAND30 -> RAND99, HASH30, HASH50, HASH70, OFF\n"
    "82 down F2\n82 up F2\n"
    "82 down F3\n82 up F3\n82 down F3\n82 up F3\n"
    "82 down F4\n82 up F4\n"
    "82 down F5\n82 up F5\n82 down F5\n82 up F5\n82 down F5\n82 up F5\n"
    "82 down F5\n82 up F5\n82 down F5\n82 up F5\n"
    "84 down ENTER\n84 up ENTER\n"  // the rates are stored, the ready screen
    "86 down ENTER\n86 up ENTER\n"  // the first round
    "# everyone drops a bomb and stays on it: a draw\n"
    "90 down TAB\n90 down SPACE\n90 down CTRL\n90 down NUMPAD0\n"
    "94 up TAB\n94 up SPACE\n94 up CTRL\n94 up NUMPAD0\n"
    "196 down ENTER\n196 up ENTER\n"
    "198 down ENTER\n198 up ENTER\n"  // the second round
    "# the same, but GREEN walks out of reach: right, then down\n"
    "202 down TAB\n202 down SPACE\n202 down CTRL\n202 down NUMPAD0\n"
    "206 up TAB\n206 up SPACE\n206 up CTRL\n206 up NUMPAD0\n"
    "206 down F\n212 up F\n212 down X\n216 up X\n"
    "310 down ESC\n310 up ESC\n";

// The 16 x 16 pixels at (x, y) of a screenshot.
std::vector<std::array<int, 3>> Cell(const Picture& pic, int x, int y) {
    std::vector<std::array<int, 3>> out;
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx) out.push_back(pic.At(x + dx, y + dy));
    return out;
}

bool OneColour(const std::vector<std::array<int, 3>>& cell, const std::array<int, 3>& colour) {
    for (const auto& c : cell)
        if (c != colour) return false;
    return true;
}

std::vector<bool> Booleans(const Json& a) {
    std::vector<bool> out;
    for (size_t i = 0; i < a.size(); ++i) out.push_back(a[i].boolean());
    return out;
}

std::vector<int> Integers(const Json& a) {
    std::vector<int> out;
    for (size_t i = 0; i < a.size(); ++i) out.push_back(a[i].integer());
    return out;
}

struct Height {
    const char* name;
    int top;  // ScreenTop
    std::vector<std::string> args;
};

class FlowSession : public ::testing::TestWithParam<Height> {};

TEST_P(FlowSession, TwoRoundsThenEscKeepsWhatTheMenuSet) {
    const Height& h = GetParam();
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    WriteFile(work / "keys.txt", kSession);

    std::vector<std::string> args{"--headless", "--data-dir",   data.path(),     "--seed",       "5",
                                  "--input",    "keys.txt",     "--trace",       "trace.txt",    "--frames",
                                  "400",        "--state",      "195:draw.json", "--state",      "250:alone.json",
                                  "--state",    "305:win.json", "--screenshot",  "195:draw.png", "--screenshot",
                                  "305:win.png"};
    args.insert(args.end(), h.args.begin(), h.args.end());
    RunResult r = RunGame(args, work.path());
    ASSERT_EQ(r.status, 0) << r.err;

    // With the sound switched off in the menu no port lines come before
    // the rounds; the round ends hand over to the menu in their own frame.
    EXPECT_EQ(ReadFile(work / "trace.txt"),
              "1 screen R_Title\n75 screen R_Menu\n84 screen R_Ready\n86 screen R_Battle\n"
              "192 round draw\n192 screen R_Menu\n196 screen R_Ready\n198 screen R_Battle\n"
              "303 round win 1\n303 screen R_Menu\n310 quit\n");
    EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), "V01L93\r\n 2 \r\nFalse\r\n");

    Json draw = ParseJson(ReadFile(work / "draw.json"));
    EXPECT_EQ(draw["screen"].str(), "R_Menu");
    EXPECT_EQ(draw["settings"]["ScreenTop"].integer(), h.top);
    EXPECT_EQ(draw["settings"]["GameSpeed"].integer(), 2);
    EXPECT_FALSE(draw["settings"]["SoundOn"].boolean());
    EXPECT_EQ(draw["settings"]["KickMode"].integer(), 2);
    EXPECT_EQ(draw["settings"]["ItemRate"].integer(), 101);
    EXPECT_EQ(draw["settings"]["WallRate"].integer(), 0);
    EXPECT_EQ(draw["settings"]["StartStrength"].integer(), 0);
    EXPECT_EQ(draw["settings"]["HardWallPattern"].integer(), 0);
    EXPECT_EQ(Integers(draw["tally"]["Wins"]), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Booleans(draw["tally"]["RoundWinner"]), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(draw["tally"]["RoundNo"].integer(), 1);

    // Half-way through the second round GREEN stands clear, the others lie
    // on their start cells.
    Json alone = ParseJson(ReadFile(work / "alone.json"));
    const Json& man = alone["battle"]["Man"];
    EXPECT_FALSE(man[0]["Dead"].boolean());
    EXPECT_EQ(man[0]["X"].integer(), 4);
    EXPECT_EQ(man[0]["Y"].integer(), 3);
    for (size_t p = 1; p < 4; ++p) EXPECT_TRUE(man[p]["Dead"].boolean()) << "player " << p + 1;

    Json win = ParseJson(ReadFile(work / "win.json"));
    EXPECT_EQ(win["screen"].str(), "R_Menu");
    EXPECT_EQ(Integers(win["tally"]["Wins"]), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Booleans(win["tally"]["RoundWinner"]), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(win["tally"]["RoundNo"].integer(), 2);

    // The tally on the screen: after the draw no icon on any name row;
    // after the win GREEN's icon as the marker at x 32 and as one win at
    // x 168, nothing after it and nothing on the other rows.
    Picture before = ReadPng(work / "draw.png"), after = ReadPng(work / "win.png");
    ASSERT_EQ(after.height, 400 + 2 * h.top);
    const std::array<int, 3> green = before.At(32, h.top + 40);
    for (int row = 0; row < 4; ++row) {
        int y = h.top + 40 + 16 * row;
        EXPECT_TRUE(OneColour(Cell(before, 32, y), green)) << "row " << row;
        EXPECT_TRUE(OneColour(Cell(before, 168, y), green)) << "row " << row;
        if (row > 0) {
            EXPECT_TRUE(OneColour(Cell(after, 32, y), green)) << "row " << row;
            EXPECT_TRUE(OneColour(Cell(after, 168, y), green)) << "row " << row;
        }
    }
    const int y1 = h.top + 40;
    EXPECT_FALSE(OneColour(Cell(after, 32, y1), green));
    EXPECT_EQ(Cell(after, 168, y1), Cell(after, 32, y1));
    EXPECT_TRUE(OneColour(Cell(after, 184, y1), green));
}

INSTANTIATE_TEST_SUITE_P(BothHeights, FlowSession,
                         ::testing::Values(Height{"Lines480", 40, {}}, Height{"Lines400", 0, {"/R"}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
