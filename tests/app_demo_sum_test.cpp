// A demo's checksums: every 60th flip of a battle the round's checksum is
// written down, a playback that reaches another one stops there with
// status 2, and demos without them still play.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app_support.h"

namespace {

using apptest::ReadFile;
using apptest::RunGame;
using apptest::TempDir;
using apptest::WriteFile;

// Gives each test a folder of its own. Files go in through dir_, the game is run with that folder
// and names them relatively, and File reads the results back.
class DemoSums : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test's body from running.
        if (!std::filesystem::exists(apptest::GameExecutable())) GTEST_SKIP() << "the program is not built";
    }
    apptest::RunResult Run(std::vector<std::string> args) {
        // The common options go in front, so each test lists only what is special to its run.
        args.insert(args.begin(), {"--headless", "--data-dir", PYROKIT_GAME_DIR});
        return RunGame(args, dir_.path());
    }
    std::string File(const std::string& name) { return ReadFile(dir_ / name); }
    TempDir dir_;
};

std::vector<std::string> SumLines(const std::string& demo) {
    static const std::regex form("sum [0-9]+ [0-9a-f]{16}");
    std::vector<std::string> out;
    std::istringstream in(demo);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("sum ", 0) != 0) continue;
        // A malformed line fails the test but is still collected, so the count stays that of all
        // sum lines.
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        out.push_back(line);
    }
    return out;
}

TEST_F(DemoSums, EverySixtiethBattleFrameIsCheckedOnPlayback) {
    WriteFile(dir_ / "keys.txt", "3 down NUMPAD6\n40 up NUMPAD6\n41 down CTRL\n44 up CTRL\n90 down F\n130 up F\n");
    // 150 frames pass the multiples 60 and 120 but not 180, hence exactly two checksums. The state
    // is dumped at frame 120 so that the second can be compared with it.
    auto rec = Run({"--screen", "battle", "--seed", "7", "--input", "keys.txt", "--record", "d.txt", "--state",
                    "120:s.json", "--frames", "150"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    const std::vector<std::string> sums = SumLines(demo);
    ASSERT_EQ(sums.size(), 2u) << demo;
    EXPECT_EQ(sums[0].rfind("sum 60 ", 0), 0u);
    // "sum 120 " is eight characters long, so substr(8) in the lines below is the bare checksum.
    EXPECT_EQ(sums[1].rfind("sum 120 ", 0), 0u);
    // The same checksum as the state dump's of that frame.
    EXPECT_NE(File("s.json").find("\"Checksum\":\"" + sums[1].substr(8) + "\""), std::string::npos);

    auto play = Run({"--playdemo", "d.txt"});
    EXPECT_EQ(play.status, 0) << play.err;

    // Another checksum at frame 120: the playback stops there.
    std::string changed = demo;
    const size_t at = changed.find(sums[1]);
    // The replacement must differ from the real checksum. Zeros do unless its first 15 digits are
    // all zero, and then ones are used. Both are 16 digits long, so the line keeps its form and
    // only the comparison can fail.
    changed.replace(at + 8, 16, sums[1].substr(8, 15) == std::string(15, '0') ? "1111111111111111" : "0000000000000000");
    WriteFile(dir_ / "changed.txt", changed);
    auto off = Run({"--playdemo", "changed.txt", "--trace", "t.txt"});
    EXPECT_EQ(off.status, 2);
    // The message gives the checksum that the playback itself reached, which is the recorded one,
    // and not the altered value in the file.
    EXPECT_NE(off.err.find("changed.txt: the playback has gone another way than the recording: the round's checksum "
                           "after frame 120 is " +
                           sums[1].substr(8)),
              std::string::npos)
        << off.err;

    // Without its checksums the demo plays as demos always did.
    std::string old = demo;
    // The extra character is the line end; without it an empty line would stay in the demo.
    for (const std::string& s : sums) old.erase(old.find(s), s.size() + 1);
    WriteFile(dir_ / "old.txt", old);
    auto plain = Run({"--playdemo", "old.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST_F(DemoSums, NoChecksumOutsideTheBattle) {
    // 130 frames would give two checksums if the title counted as a battle.
    auto rec = Run({"--record", "d.txt", "--frames", "130"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    EXPECT_TRUE(SumLines(File("d.txt")).empty()) << "the title runs, no round";
}

// Works on text alone, so it runs even when the program is not built.
TEST(DemoSumText, ReadsBackAndRefusesMalformedLines) {
    const std::string header =
        "PYROKIT DEMO 1\nclock 0.000\nheight 480\nscreen battle\nGameSpeed 12\nSoundOn false\nWallRate 67\n"
        "ItemRate 67\nStartStrength 4\nHardWallPattern 4\nKickMode 1\n";
    Demo d;
    std::string error;
    ASSERT_TRUE(ParseDemo(header + "key 60 0 down 0x66\nsum 60 00000000deadbeef\nkey 61 0 up 0x66\nend 61\n", "d.txt",
                          d, error))
        << error;
    ASSERT_EQ(d.sums.size(), 1u);
    EXPECT_EQ(d.sums[0].frame, 60);
    EXPECT_EQ(d.sums[0].sum, 0xdeadbeefu);
    // Writing the demo again must give the same text, with the checksum padded to 16 digits and
    // the line in its place between the keys.
    EXPECT_EQ(DemoText(d), header + "key 60 0 down 0x66\nsum 60 00000000deadbeef\nkey 61 0 up 0x66\nend 61\n");

    // The parser stops at the first line that breaks a rule: in the third row that is the second
    // sum line, number 13.
    const struct {
        const char* lines;
        const char* error;
    } bad[] = {
        {"sum 60 beef\nend 60\n", "d.txt:12: expected \"sum FRAME CHECKSUM\" with a checksum of 16 hex digits"},
        {"sum 61 00000000deadbeef\nend 61\n", "d.txt:12: a checksum in frame 61, which is no multiple of 60"},
        {"sum 120 00000000deadbeef\nsum 60 00000000deadbeef\nend 130\n", "d.txt:13: checksums out of frame order"},
        {"sum 120 00000000deadbeef\nend 100\n", "d.txt:13: the end comes before the checksum of frame 120"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseDemo(header + c.lines, "d.txt", d, error)) << c.lines;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
