// Demos: the text reads back as written, malformed files are refused with
// the line, and a recorded run plays back to the same trace and state.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/record/demo.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "app/start/startup.h"
#include "app_support.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::TempDir;
using apptest::WriteFile;

const std::string kHeader =
    "PYROKIT DEMO 1\n"
    "clock 3600.250\n"
    "height 400\n"
    "screen battle\n"
    "GameSpeed 12\n"
    "SoundOn false\n"
    "WallRate 101\n"
    "ItemRate 0\n"
    "StartStrength 4\n"
    "HardWallPattern 8\n"
    "KickMode 2\n";

TEST(DemoText, ReadsBackAsWritten) {
    // Within frame 1 the re-seed is put before the key, although the writer puts keys first. The
    // text therefore parses but comes back reordered, which shows that the parser accepts either
    // placement while the writer has one fixed order.
    const std::string text = kHeader +
                             "reseed 1 16777215\n"
                             "key 1 0 down 0x1B\n"
                             "key 3 2 up 0x66\n"
                             "key 3 2 down 0x1B pad4\n"
                             "close 3 4\n"
                             "reseed 3 0\n"
                             "end 3\n";
    Demo d;
    std::string error;
    ASSERT_TRUE(ParseDemo(text, "d.txt", d, error)) << error;
    EXPECT_DOUBLE_EQ(d.clock, 3600.25);
    EXPECT_EQ(d.height, 400);
    EXPECT_EQ(d.screen, "battle");
    EXPECT_FALSE(d.soundOn);
    EXPECT_EQ(d.wallRate, 101);
    EXPECT_EQ(d.kickMode, 2);
    // Three key lines and the close line share one list, in file order, so a close is an input
    // entry with its flag set. The two re-seeds go to a separate list and don't count here.
    ASSERT_EQ(d.input.size(), 4u);
    EXPECT_EQ(d.input[1].yield, 2);
    EXPECT_FALSE(d.input[1].key.down);
    EXPECT_EQ(d.input[1].key.vk, 0x66);
    // A key line without a pad suffix has source 0; "pad4" gives source 4.
    EXPECT_EQ(d.input[1].key.source, 0);
    EXPECT_EQ(d.input[2].key.source, 4);
    EXPECT_TRUE(d.input[3].close);
    ASSERT_EQ(d.seeds.size(), 2u);
    EXPECT_EQ(d.seeds[0].value, 16777215u);
    // "end" and "stop" both finish a demo and both set the last frame; this flag tells them apart.
    // It is true for "end" and false for "stop", and the writer needs it to choose the right word.
    EXPECT_TRUE(d.endsAtFlip);
    EXPECT_EQ(d.last, 3);
    // Inputs of a frame come before its re-seeds in the written form.
    EXPECT_EQ(DemoText(d), kHeader +
                               "key 1 0 down 0x1B\n"
                               "reseed 1 16777215\n"
                               "key 3 2 up 0x66\n"
                               "key 3 2 down 0x1B pad4\n"
                               "close 3 4\n"
                               "reseed 3 0\n"
                               "end 3\n");
}

// The rules line: either order reads, the written form is one, and a demo
// without a rule on has no line.
TEST(DemoText, TheRulesLineReadsBackAndIsWrittenOnlyWhenOn) {
    Demo d;
    std::string error;
    ASSERT_TRUE(ParseDemo(kHeader + "rules sudden_death:3,open_corners\nend 1\n", "d.txt", d, error)) << error;
    // The first member is open_corners and the second the sudden_death minutes, so
    // "sudden_death:3,open_corners" gives true and 3 although the text names them the other way
    // round.
    EXPECT_EQ(d.rules, (RoundRules{true, 3}));
    EXPECT_EQ(DemoText(d), kHeader + "rules open_corners,sudden_death:3\nend 1\n");
    // The same Demo is parsed into again while it still holds the rules from above. "rules none"
    // has to replace them, not merely leave them alone, or Any() would still be true.
    ASSERT_TRUE(ParseDemo(kHeader + "rules none\nend 1\n", "d.txt", d, error)) << error;
    EXPECT_FALSE(d.rules.Any());
    EXPECT_EQ(DemoText(d), kHeader + "end 1\n");
}

// Version 3: each player's input where it changed, read back and written
// as read; malformed lines name what is wrong.
TEST(DemoText, VersionThreeHoldsThePlayersInputByFrame) {
    std::string header = kHeader;
    header.replace(0, header.find('\n'), "PYROKIT DEMO 3");
    header += "com 2:3\n";
    const std::string body =
        "key 1 0 down 0x1B\n"
        "input 1 1 UB\n"
        "input 1 2 D\n"
        "reseed 1 5\n"
        "input 4 1 -\n"
        "input 4 4 UDLRB\n"
        "end 9\n";
    Demo d;
    std::string error;
    ASSERT_TRUE(ParseDemo(header + body, "d.txt", d, error)) << error;
    EXPECT_EQ(d.version, 3);
    ASSERT_EQ(d.players.size(), 4u);
    EXPECT_EQ(d.players[0].frame, 1);
    EXPECT_EQ(d.players[0].player, 1);
    // The key letters become bits of one number: "UB" is 1 + 16 = 17, "D" is 2, "-" is 0 for
    // nothing held, and all five letters together give 31. An entry holds the whole set of held
    // keys from that frame on, so a release needs a line too.
    EXPECT_EQ(d.players[0].keys, 1 | 16);
    EXPECT_EQ(d.players[1].keys, 2);
    EXPECT_EQ(d.players[2].keys, 0);
    EXPECT_EQ(d.players[3].keys, 31);
    // The body already stands in the writer's order, frame by frame with keys first, then players'
    // input, then the re-seed, so here the text must return unchanged, "com" line included.
    EXPECT_EQ(DemoText(d), header + body);
    // Any order of the letters reads; the written order is U D L R B.
    ASSERT_TRUE(ParseDemo(header + "input 2 3 BRU\nend 2\n", "d.txt", d, error)) << error;
    EXPECT_EQ(DemoText(d), header + "input 2 3 URB\nend 2\n");

    // Each row breaks one rule of the input line: players run from 1 to 4, letters are known and
    // not repeated, and frames start at 1. Pairs of frame and player must strictly rise, so a
    // second line for player 2 in frame 2 is refused just like an earlier frame. An end that comes
    // too early is reported at its own line, 14, not at the input it cuts off.
    const struct {
        std::string lines;
        std::string says;
    } bad[] = {
        {"input 1 5 U\nend 1\n", "d.txt:13: expected \"input FRAME PLAYER KEYS\""},
        {"input 1 1 X\nend 1\n", "d.txt:13: expected \"input FRAME PLAYER KEYS\""},
        {"input 1 1 UU\nend 1\n", "d.txt:13: expected \"input FRAME PLAYER KEYS\""},
        {"input 1 1\nend 1\n", "d.txt:13: expected \"input FRAME PLAYER KEYS\""},
        {"input 2 1 U\ninput 1 2 U\nend 2\n", "d.txt:14: players' input out of frame and player order"},
        {"input 2 2 U\ninput 2 2 D\nend 2\n", "d.txt:14: players' input out of frame and player order"},
        {"input 3 1 U\nend 2\n", "d.txt:14: the end comes before the players' input of frame 3"},
        {"key 1 0 down 0x41 com2\nend 1\n", "d.txt:13: \"com2\" is not a pad slot (pad1 to pad4)"},
        {"input 0 1 U\nend 1\n", "d.txt:13: \"0\" is not a frame number"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.lines);
        EXPECT_FALSE(ParseDemo(header + c.lines, "d.txt", d, error));
        // rfind with position 0 can match only at the very start, so this asks whether the error
        // begins with the expected text. The tables may then give a shortened message.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
    // Before version 3 there is no such line.
    std::string two = header;
    two.replace(0, two.find('\n'), "PYROKIT DEMO 2");
    EXPECT_FALSE(ParseDemo(two + "input 1 1 U\nend 1\n", "d.txt", d, error));
    EXPECT_EQ(error, "d.txt:13: players' input lines begin with version 3; this demo is version 2");
}

// One text mixes the freedoms a hand-written demo has: a comment before the version line, CR LF
// beside plain line ends, a blank line, leading spaces, a trailing comment and a key name in lower
// case instead of its hex code. "esc" must still become 0x1B.
TEST(DemoText, CommentsBlankLinesNamesAndCrLfAreRead) {
    Demo d;
    std::string error;
    ASSERT_TRUE(
        ParseDemo("# made by hand\r\n" + kHeader + "\n key 2 0 down esc  # Esc\r\nstop 2\r\n", "d.txt", d, error))
        << error;
    ASSERT_EQ(d.input.size(), 1u);
    EXPECT_EQ(d.input[0].key.vk, 0x1B);
    EXPECT_FALSE(d.endsAtFlip);
}

TEST(DemoText, MalformedDemosNameTheLine) {
    struct Case {
        std::string text;
        std::string says;
    };
    std::string noKick = kHeader.substr(0, kHeader.find("KickMode"));
    // A wrong value is reported at its own line even when the rest of the header is still absent,
    // so many rows stop after two lines. A missing setting shows only at the first line past the
    // header: with "rules" at 11 and "end" at 12 the error names 12, because "rules" still belongs
    // to the header. Input is ordered by frame and then yield, so "close 2 1" after "key 2 3" is
    // refused. A text that just breaks off is reported one line past its last, 12 for the bare
    // header.
    const Case cases[] = {
        {"", "d.txt:1: not a demo"},
        {"PYROKIT DEMO 4\n", "d.txt:1: not a demo"},
        {"clock 0\n", "d.txt:1: not a demo"},
        {kHeader, "d.txt:12: the file ends without its end line"},
        {noKick + "end 1\n", "d.txt:11: the header has no KickMode line"},
        {kHeader + "GameSpeed 12\nend 1\n", "d.txt:12: GameSpeed is given twice"},
        {kHeader + "Colour 3\nend 1\n", "d.txt:12: unknown line \"Colour\""},
        {noKick + "KickMode 3\nend 1\n", "d.txt:11: KickMode \"3\" is not a whole number from 0 to 2"},
        {noKick + "KickMode\nend 1\n", "d.txt:11: expected \"KickMode VALUE\""},
        {"PYROKIT DEMO 1\nclock 86400\n", "d.txt:2: \"86400\" is not seconds since midnight"},
        {"PYROKIT DEMO 1\nclock 1.2345\n", "d.txt:2:"},
        {"PYROKIT DEMO 1\nheight 300\n", "d.txt:2: the height \"300\" is neither 480 nor 400"},
        {"PYROKIT DEMO 1\nscreen shop\n", "d.txt:2: \"shop\" is not a screen"},
        {"PYROKIT DEMO 1\nSoundOn True\n", "d.txt:2: SoundOn \"True\" is neither true nor false"},
        {"PYROKIT DEMO 1\nGameSpeed 256\n", "d.txt:2: GameSpeed \"256\""},
        {kHeader + "key 0 0 down ESC\nend 1\n", "d.txt:12: \"0\" is not a frame number"},
        {kHeader + "key 1 -1 down ESC\nend 1\n", "d.txt:12: expected \"key FRAME YIELD down|up KEY [padN]\""},
        {kHeader + "key 1 0 down ESC pad5\nend 1\n", "d.txt:12: \"pad5\" is not a pad slot (pad1 to pad4)"},
        {kHeader + "key 1 0 press ESC\nend 1\n", "d.txt:12: \"press\" is neither down nor up"},
        {kHeader + "key 1 0 down BOGUS\nend 1\n", "d.txt:12: unknown key \"BOGUS\""},
        {kHeader + "key 2 0 down ESC\nkey 1 0 up ESC\nend 2\n", "d.txt:13: input out of frame order"},
        {kHeader + "key 2 3 down ESC\nclose 2 1\nend 2\n", "d.txt:13: input out of frame order"},
        {kHeader + "close 2\nend 2\n", "d.txt:12: expected \"close FRAME YIELD\""},
        {kHeader + "reseed 1 16777216\nend 1\n", "d.txt:12: expected \"reseed FRAME VALUE\""},
        {kHeader + "reseed 2 1\nreseed 1 1\nend 2\n", "d.txt:13: re-seeds out of frame order"},
        {kHeader + "key 5 0 down ESC\nend 4\n", "d.txt:13: the end comes before the input of frame 5"},
        {kHeader + "end 0\n", "d.txt:12: expected \"end FRAME\""},
        {kHeader + "end 3\nkey 1 0 down ESC\n", "d.txt:13: \"key\" after the end line"},
        {kHeader + "key 1 0 down ESC\nSoundOn true\nend 1\n", "d.txt:13: \"SoundOn\" is not an input"},
        {kHeader + "rules open_corners,open_corners\nend 1\n", "d.txt:12: rules: open_corners is given twice"},
        {kHeader + "rules sudden_death:11\nend 1\n", "d.txt:12: rules: \"sudden_death:11\": the minutes"},
        {kHeader + "rules corners\nend 1\n", "d.txt:12: rules: \"corners\" is not open_corners"},
        {kHeader + "rules none\nrules none\nend 1\n", "d.txt:13: rules is given twice"},
        {noKick + "rules open_corners\nend 1\n", "d.txt:12: the header has no KickMode line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Demo d;
        // A marker value that none of the texts holds. If the parser filled the caller's Demo
        // before it had accepted the whole text, 77 would be overwritten and the last check in the
        // loop would fail.
        d.last = 77;
        std::string error;
        EXPECT_FALSE(ParseDemo(c.text, "d.txt", d, error));
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_EQ(d.last, 77) << "a refused demo changed what it was read into";
    }
}

// The real program, headless, in a folder of its own.
class DemoProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a tree where only the tests
        // are built reports these as skipped and not as failed.
        if (!std::filesystem::exists(apptest::GameExecutable())) GTEST_SKIP() << "the program is not built";
    }
    apptest::RunResult Run(std::vector<std::string> args) {
        // The shared options go in front of the test's own. The program runs with the temporary
        // folder as its working folder, so bare names such as "d.txt" on the command line are the
        // files that File() reads back.
        args.insert(args.begin(), {"--headless", "--data-dir", PYROKIT_GAME_DIR});
        return RunGame(args, dir_.path());
    }
    std::string File(const std::string& name) { return ReadFile(dir_ / name); }
    // The framework builds a new fixture object for each test, so each one gets its own folder and
    // the repeated names "d.txt" and "keys.txt" never meet.
    TempDir dir_;
};

TEST_F(DemoProgram, PlaybackEndsWithTheSameTraceAndState) {
    WriteFile(dir_ / "keys.txt",
              "3 down NUMPAD6\n30 up NUMPAD6\n31 down CTRL\n32 up CTRL\n40 down D\n70 up D\n"
              "80 down UP\n95 up UP\n");
    // A clock-seeded run on the short screen: the re-seed comes from the
    // clock, and the height from the "/R" the playback is not given.
    auto rec = Run({"--clock", "13:14:15", "--screen", "battle", "--input", "keys.txt", "--record", "d.txt", "--trace",
                    "t1.txt", "--state", "150:s1.json", "--frames", "150", "/R"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    EXPECT_NE(demo.find("height 400\n"), std::string::npos) << demo;
    // 13:14:15 is 13 * 3600 + 14 * 60 + 15 = 47655 seconds since midnight, written with three
    // decimals.
    EXPECT_NE(demo.find("clock 47655.000\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("reseed 1 "), std::string::npos) << demo;
    EXPECT_NE(demo.find("key 3 0 down 0x66\n"), std::string::npos) << demo;
    // The run was ended by its frame count, so the demo closes with "end" and not "stop". "end
    // 150" and its line break are the last eight characters.
    EXPECT_EQ(demo.substr(demo.size() - 8), "end 150\n");

    // The playback gets neither clock, screen, frame count, key file nor "/R". Whatever makes the
    // two traces and states equal has to come out of the demo.
    auto play = Run({"--playdemo", "d.txt", "--trace", "t2.txt", "--state", "150:s2.json"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
    EXPECT_EQ(File("s2.json"), File("s1.json"));
    EXPECT_NE(File("s2.json").find("\"ScreenTop\":0"), std::string::npos);

    auto timed = Run({"--timedemo", "d.txt"});
    ASSERT_EQ(timed.status, 0) << timed.err;
    // Time and rate differ from run to run, so only the frame count at the start and the unit at
    // the end of the report are checked.
    EXPECT_EQ(timed.out.rfind("d.txt: 150 frames in ", 0), 0u) << timed.out;
    EXPECT_NE(timed.out.find(" frames per second\n"), std::string::npos) << timed.out;
}

// A round of computer players, seeded, repeats; its demo holds their keys
// with their slots and plays back to the same end.
TEST_F(DemoProgram, ComputerPlayersRepeatAndTheirDemoPlaysBack) {
    const std::vector<std::string> round = {"--screen", "battle", "--com",    "1:3,2:2,3:1,4:3",
                                            "--seed",   "7",      "--frames", "1500"};
    // Builds each command line from the same round, so runs made through it differ only in the
    // files they write.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = round;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto first = Run(with({"--trace", "t1.txt", "--state", "1500:s1.json", "--record", "d.txt"}));
    ASSERT_EQ(first.status, 0) << first.err;
    // This run doesn't record, while the first one did. Equal traces therefore show two things:
    // the seeded computer players repeat, and recording doesn't disturb the round.
    auto second = Run(with({"--trace", "t2.txt", "--state", "1500:s2.json"}));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
    EXPECT_EQ(File("s2.json"), File("s1.json"));

    // The computer players played: the round is not the one of idle players.
    auto idle = Run({"--screen", "battle", "--seed", "7", "--frames", "1500", "--state", "1500:s0.json"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_NE(File("s0.json"), File("s1.json"));

    // Their input is in the demo as every player's is, frame by frame.
    const std::string demo = File("d.txt");
    EXPECT_EQ(demo.rfind("PYROKIT DEMO 3\n", 0), 0u) << demo;
    EXPECT_NE(demo.find("\ncom 1:3,2:2,3:1,4:3\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("\ninput "), std::string::npos) << demo;
    // The pattern asks for at least one letter after the player number, so a "-" line, which means
    // nothing held, doesn't count. Each of the four players must have pressed something during the
    // round.
    for (const char* p : {" 1 ", " 2 ", " 3 ", " 4 "})
        EXPECT_TRUE(std::regex_search(demo, std::regex(std::string("\ninput [0-9]+") + p + "[UDLRB]+\n"))) << p;
    EXPECT_EQ(demo.find(" com1\n"), std::string::npos) << "a computer player's keys as key events";

    auto play = Run({"--playdemo", "d.txt", "--trace", "t3.txt", "--state", "1500:s3.json"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t3.txt"), File("t1.txt"));
    EXPECT_EQ(File("s3.json"), File("s1.json"));

    // No computer player decides in the playback: with its seats taken out
    // of the demo the round goes the same way, from the demo's input alone.
    std::string seatless = demo;
    // The line breaks at both ends make the match a whole line. "com none" takes its place so that
    // the later lines keep their numbers and the input lines stay as recorded.
    const std::string seats = "\ncom 1:3,2:2,3:1,4:3\n";
    seatless.replace(seatless.find(seats), seats.size(), "\ncom none\n");
    WriteFile(dir_ / "seatless.txt", seatless);
    auto alone = Run({"--playdemo", "seatless.txt", "--state", "1500:s4.json"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(File("s4.json"), File("s1.json"));
}

// Demos recorded before the battle took its players' input once a frame,
// each with its checksums: a version 2 round of three computer players and
// the keyboard still plays back to the same checksums, its computer
// players' keys held for them from the file.
TEST_F(DemoProgram, RecordedDemosOfEarlierVersionsStillPlayBack) {
    const std::string dir = std::string(PYROKIT_FIXTURES) + "/demos/";
    for (const char* name : {"v2-computer-players.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(dir + name);
        // The checksums are what gives the status below its meaning: a playback that reaches
        // another checksum ends with status 2. In a file without them the round could drift
        // unnoticed and still end with 0.
        ASSERT_NE(text.find("\nsum "), std::string::npos);
        auto play = Run({"--playdemo", dir + name, "--trace", "t.txt"});
        EXPECT_EQ(play.status, 0) << play.err;
        EXPECT_NE(File("t.txt").find("screen R_Battle"), std::string::npos);
    }
}

// A round played by the chosen rules: pyrokit.ini's [rules] reach the
// round, the demo's "rules" line holds them, and the playback takes them
// from there whatever the playing machine's pyrokit.ini says. Without them
// the demo has no such line.
TEST_F(DemoProgram, ARoundWithTheRulesPlaysBackByTheDemosRules) {
    // The test needs a pyrokit.ini of its own to switch between recording and playback, so it
    // calls RunGame with this folder and not Run(), which passes the shared game folder.
    TempDir data;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 12 \r\nFalse\r\n");
    WriteFile(data / "pyrokit.ini", "[rules]\nopen_corners = on\nsudden_death = 1\n");
    // Past the first minute of the battle: two rings have fallen by 4000.
    const std::vector<std::string> round = {"--headless", "--data-dir",      data.path(), "--screen", "battle",
                                            "--com",      "1:3,2:3,3:3,4:3", "--seed",    "11"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = round;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto rec = RunGame(with({"--frames", "4000", "--record", "d.txt", "--trace", "t1.txt", "--state", "4000:s1.json"}),
                       dir_.path());
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    EXPECT_NE(demo.find("\nrules open_corners,sudden_death:1\n"), std::string::npos) << demo.substr(0, 300);
    const std::string state = File("s1.json");
    EXPECT_NE(state.find("\"Rules\":\"open_corners,sudden_death:1\""), std::string::npos);
    EXPECT_NE(state.find("\"RingsClosed\":"), std::string::npos);
    // No other count begins with the digit 0, so the search finds this text only when no ring has
    // closed. Together with the check before it, it proves a count of at least one.
    EXPECT_EQ(state.find("\"RingsClosed\":0"), std::string::npos) << "a ring has fallen";

    // Both rules are now off in the player's file. If the playback took them from there, corners
    // and rings would differ and the trace could not match.
    WriteFile(data / "pyrokit.ini", "[rules]\nopen_corners = off\nsudden_death = off\n");
    auto play = RunGame({"--headless", "--data-dir", data.path(), "--playdemo", "d.txt", "--trace", "t2.txt", "--state",
                         "4000:s2.json"},
                        dir_.path());
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
    EXPECT_EQ(File("s2.json"), state);

    // The same round without the rules: no rules line, no rule in the state.
    auto plain = RunGame(with({"--frames", "200", "--record", "p.txt", "--state", "200:p.json"}), dir_.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(File("p.txt").find("rules"), std::string::npos);
    EXPECT_EQ(File("p.json").find("Rules"), std::string::npos);

    // A demo's rules are its own: --rules is refused beside it.
    auto clash =
        RunGame({"--headless", "--data-dir", data.path(), "--playdemo", "d.txt", "--rules", "none"}, dir_.path());
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("--rules cannot be combined with --playdemo"), std::string::npos) << clash.err;
}

TEST_F(DemoProgram, AQuitIsRecordedAsAStopAndPlaysBack) {
    WriteFile(dir_ / "keys.txt", "4 down ESC\n4 up ESC\n");
    auto rec = Run({"--input", "keys.txt", "--record", "d.txt", "--trace", "t1.txt"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    EXPECT_NE(demo.find("screen title\n"), std::string::npos) << demo;
    // Esc ends the run inside frame 4, before a frame count could, so the demo closes with "stop
    // 4". The playback has to leave at the same point, which the "4 quit" in its trace confirms.
    EXPECT_EQ(demo.substr(demo.size() - 7), "stop 4\n") << demo;
    auto play = Run({"--playdemo", "d.txt", "--trace", "t2.txt"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
    EXPECT_NE(File("t2.txt").find("4 quit"), std::string::npos);
}

TEST_F(DemoProgram, TheMenusEscInAPlaybackSavesNothingAndCallsThatNoFailure) {
    TempDir data;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 5 \r\nTrue\r\n");
    WriteFile(dir_ / "keys.txt", "3 down F1\n3 up F1\n5 down ESC\n5 up ESC\n");
    auto rec = RunGame(
        {"--headless", "--data-dir", data.path(), "--screen", "menu", "--input", "keys.txt", "--record", "d.txt"},
        dir_.path());
    ASSERT_EQ(rec.status, 0) << rec.err;
    // The recording is an ordinary run, so leaving the menu saves: F1 took the number from 5 to 4.
    // This proves that the same keys do cause a save, without which the unchanged file after the
    // playback would show nothing.
    EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), "V01L93\r\n 4 \r\nTrue\r\n");
    // Set back to 5 so that a save by the playback would be visible as a 4.
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 5 \r\nTrue\r\n");
    auto play = RunGame({"--headless", "--data-dir", data.path(), "--playdemo", "d.txt"}, dir_.path());
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.err.find("could not be saved"), std::string::npos) << play.err;
    EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), "V01L93\r\n 5 \r\nTrue\r\n");
}

TEST_F(DemoProgram, APadsKeysAreRecordedWithItsSlot) {
    // Two pads are used so that the slot number is really carried through and not a constant. The
    // BACK button of pad 1 is recorded as the Esc key, 0x1B, with "pad1" behind it; the demo holds
    // keys, not button names.
    WriteFile(dir_ / "keys.txt", "3 down PAD2 A\n5 up PAD2 A\n6 down PAD1 BACK\n6 up PAD1 BACK\n");
    auto rec = Run({"--input", "keys.txt", "--record", "d.txt", "--trace", "t1.txt"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    EXPECT_NE(demo.find(" pad2\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("key 6 0 down 0x1B pad1\n"), std::string::npos) << demo;
    auto play = Run({"--playdemo", "d.txt", "--trace", "t2.txt"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
}

TEST_F(DemoProgram, APlaybackThatGoesAnotherWayStopsWithStatusOne) {
    auto rec = Run({"--screen", "battle", "--record", "d.txt", "--frames", "20"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::string demo = File("d.txt");
    // The round's re-seed moved to a frame where the game takes none.
    const size_t at = demo.find("reseed 1 ");
    // Has to stop the test here: replace() throws when it is given npos as its position.
    ASSERT_NE(at, std::string::npos) << demo;
    // Both texts are nine characters long, so only the frame number changes and the seed value
    // after it stays. The game still asks for its re-seed in frame 1, finds the demo's next one in
    // frame 5, and the playback stops there with status 1. A checksum that differs gives status 2
    // instead.
    demo.replace(at, 9, "reseed 5 ");
    WriteFile(dir_ / "moved.txt", demo);
    auto play = Run({"--playdemo", "moved.txt"});
    EXPECT_EQ(play.status, 1);
    EXPECT_NE(play.err.find("moved.txt: the playback has gone another way than the recording: a re-seed in frame 1"),
              std::string::npos)
        << play.err;
}

TEST_F(DemoProgram, AMalformedOrMissingDemoIsRefusedWithStatusTwo) {
    WriteFile(dir_ / "bad.txt", kHeader + "key 1 0 down NOPE\nend 1\n");
    auto bad = Run({"--playdemo", "bad.txt"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad.txt:12: unknown key \"NOPE\""), std::string::npos) << bad.err;
    auto missing = Run({"--timedemo", "none.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.txt: the demo cannot be read"), std::string::npos) << missing.err;
    // The recording is refused at once when its file can't be created, with the same status 2 as
    // an unreadable demo.
    auto unwritable = Run({"--record", dir_ / "no/such/folder/d.txt", "--frames", "1"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("the demo file cannot be written"), std::string::npos) << unwritable.err;
}

TEST(DemoSession, TitleMenuReadyAndBattlePlayBackTheSame) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 3 \r\nTrue\r\n");
    // The title runs to the menu by itself; Enter twice starts a round.
    WriteFile(work / "keys.txt",
              "84 down ENTER\n84 up ENTER\n86 down ENTER\n86 up ENTER\n"
              "90 down TAB\n91 up TAB\n95 down F\n120 up F\n100 down NUMPAD0\n101 up NUMPAD0\n");
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--data-dir", data.path()});
        return RunGame(args, work.path());
    };
    auto rec = run({"--clock", "21:00:00", "--input", "keys.txt", "--record", "d.txt", "--trace", "t1.txt", "--state",
                    "200:s1.json", "--frames", "200"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string trace = ReadFile(work / "t1.txt");
    EXPECT_NE(trace.find("screen R_Battle"), std::string::npos) << trace;
    // The player's own settings change; the playback must leave them so.
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 7 \r\nFalse\r\n");
    auto play = run({"--playdemo", "d.txt", "--trace", "t2.txt", "--state", "200:s2.json"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(ReadFile(work / "t2.txt"), trace);
    EXPECT_EQ(ReadFile(work / "s2.json"), ReadFile(work / "s1.json"));
    EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), "V01L93\r\n 7 \r\nFalse\r\n");
}

// Player 1's right key becomes W on the ready screen (F5, three keys kept,
// W, the rest kept), then W and the freed F are held in the battle.
TEST(DemoKeys, ARemapIsRecordedAsDefaultKeysAndPlaysBackWithTheDefaultTable) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 12 \r\nTrue\r\n");
    std::string keys;
    int f = 2;
    // Presses and releases the key within one frame and moves on to the next, so the order of the
    // calls below decides the frames: F5 falls in frame 2, the first BACKSPACE in 3 and W in 6.
    auto press = [&](const std::string& k) {
        keys += std::to_string(f) + " down " + k + "\n" + std::to_string(f) + " up " + k + "\n";
        ++f;
    };
    press("F5");
    for (int i = 0; i < 3; ++i) press("BACKSPACE");
    press("W");
    // BACKSPACE keeps a key as it is. Three kept, one changed and sixteen kept make twenty, five
    // keys for each of four players, with right as the fourth key of a player and bomb as the
    // fifth.
    for (int i = 0; i < 16; ++i) press("BACKSPACE");
    press("ENTER");
    // ENTER falls in frame 23 and leaves f at 24, so held is 29, moved 94 and end 164. W is down
    // from 29 to 89, and F from 99 to 159. Each is thus released before the state dump that shows
    // its effect, at 94 for W and at 164 for F.
    const int held = f + 5, moved = f + 70, end = f + 140;
    keys += std::to_string(held) + " down W\n" + std::to_string(held + 60) + " up W\n" + std::to_string(moved + 5) +
            " down F\n" + std::to_string(moved + 65) + " up F\n";
    WriteFile(work / "keys.txt", keys);
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--data-dir", data.path()});
        return RunGame(args, work.path());
    };
    const std::string movedState = std::to_string(moved) + ":";
    auto rec = run({"--clock", "08:00:00", "--screen", "ready", "--input", "keys.txt", "--record", "d.txt", "--trace",
                    "t1.txt", "--state", movedState + "m1.json", "--state", std::to_string(end) + ":s1.json",
                    "--frames", std::to_string(end)});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string ini = ReadFile(data / "pyrokit.ini");
    // The remap was saved as the right key alone; the bomb key on the next line is still TAB.
    EXPECT_NE(ini.find("p1_right = W\np1_bomb = TAB\n"), std::string::npos) << ini;
    // The battle's W went down as F, player 1's default right key; the
    // freed F itself never came in.
    const std::string demo = ReadFile(work / "d.txt");
    EXPECT_NE(demo.find("key " + std::to_string(held) + " 0 down 0x46\n"), std::string::npos) << demo;
    EXPECT_EQ(demo.find("key " + std::to_string(moved + 5) + " 0 down"), std::string::npos) << demo;
    // Reads the X of the first man in a state dump. stoi stops at the first character that isn't
    // part of the number, so the rest of the dump does no harm. A dump without that text gives -1,
    // which fails the check for more than 1 below.
    auto x = [&](const std::string& file) {
        const std::string state = ReadFile(work / file);
        const std::string man = "\"Man\":[\n{\"X\":";
        const size_t at = state.find(man);
        return at == std::string::npos ? -1 : std::stoi(state.substr(at + man.size()));
    };
    // W moved the man by frame 94. Holding F for 60 frames afterwards leaves X where it was, so
    // the old key no longer works.
    EXPECT_GT(x("m1.json"), 1);
    EXPECT_EQ(x("s1.json"), x("m1.json"));

    // Played back with the default table, and with another binding: the
    // same run, and pyrokit.ini neither written nor changed.
    for (const char* own : {"", "[keys]\np1_right = Q\n"}) {
        SCOPED_TRACE(own);
        // The recording left a pyrokit.ini with W in it, and the second pass would meet the file
        // of the first. Removing it each time makes the empty string mean no file at all.
        std::filesystem::remove(data / "pyrokit.ini");
        if (*own) WriteFile(data / "pyrokit.ini", own);
        auto play = run({"--playdemo", "d.txt", "--trace", "t2.txt", "--state", movedState + "m2.json", "--state",
                         std::to_string(end) + ":s2.json"});
        ASSERT_EQ(play.status, 0) << play.err;
        EXPECT_EQ(ReadFile(work / "t2.txt"), ReadFile(work / "t1.txt"));
        EXPECT_EQ(ReadFile(work / "m2.json"), ReadFile(work / "m1.json"));
        EXPECT_EQ(ReadFile(work / "s2.json"), ReadFile(work / "s1.json"));
        // With no file beforehand there must be none afterwards; with one, it must still be there,
        // and its text is compared next.
        EXPECT_EQ(std::filesystem::exists(data / "pyrokit.ini"), *own != 0);
        if (*own) {
            EXPECT_EQ(ReadFile(data / "pyrokit.ini"), own);
        }
    }
}

// This one runs inside the test process and not through the program, so it can call the save
// functions directly while a demo is playing.
TEST(DemoPlayback, NeverSavesThePlayersSettings) {
    TempDir dir;
    const std::string cfg = dir / "Pyrokit.cfg";
    WriteFile(cfg, "V01L93\r\n 3 \r\nFalse\r\n");
    WriteFile(dir / "d.txt", kHeader + "end 1\n");
    // The program folder is state of the whole process. It is kept here and put back at the end,
    // since later tests in the same binary would otherwise look into a folder that has been
    // deleted.
    const std::string kept = ProgramDir();
    SetProgramDir(dir.path());
    RunOptions o;
    o.demoFile = dir / "d.txt";
    std::string error;
    ASSERT_TRUE(StartDemo(o, error)) << error;
    EXPECT_TRUE(PlayingDemo());
    // Makes the live setting differ from the 3 in the file, so a save that did go through would
    // change the file and be caught by the comparison after the demo has stopped.
    GameSpeed = 40;
    EXPECT_FALSE(SaveConfig());
    // Not saving is intended there, so the way out says nothing of it.
    ::testing::internal::CaptureStderr();
    SaveConfigBeforeQuit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    StopDemo(false, 0);
    // Run options are process-wide as well, and the ones used here name a demo file; they go back
    // to their defaults before PlayingDemo() is asked again.
    SetRunOptions(RunOptions{});
    EXPECT_FALSE(PlayingDemo());
    EXPECT_EQ(ReadFile(cfg), "V01L93\r\n 3 \r\nFalse\r\n");
    SetProgramDir(kept);
}

// A demo's checksums: every 60th flip of a battle the round's checksum is
// written down, a playback that reaches another one stops there with
// status 2, and demos without them still play.
std::vector<std::string> SumLines(const std::string& demo) {
    static const std::regex form("sum [0-9]+ [0-9a-f]{16}");
    std::vector<std::string> out;
    std::istringstream in(demo);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("sum ", 0) != 0) continue;
        // A line of the wrong form fails the test but is still returned, so the counts in the
        // callers stay true. It has to be an EXPECT: the ASSERT macros return without a value and
        // don't compile in a function that returns one.
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        out.push_back(line);
    }
    return out;
}

TEST_F(DemoProgram, EverySixtiethBattleFrameIsCheckedOnPlayback) {
    WriteFile(dir_ / "keys.txt", "3 down NUMPAD6\n40 up NUMPAD6\n41 down CTRL\n44 up CTRL\n90 down F\n130 up F\n");
    auto rec = Run({"--screen", "battle", "--seed", "7", "--input", "keys.txt", "--record", "d.txt", "--state",
                    "120:s.json", "--frames", "150"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string demo = File("d.txt");
    const std::vector<std::string> sums = SumLines(demo);
    // 150 frames hold two multiples of 60, namely 60 and 120; the next, 180, is never reached.
    ASSERT_EQ(sums.size(), 2u) << demo;
    EXPECT_EQ(sums[0].rfind("sum 60 ", 0), 0u);
    EXPECT_EQ(sums[1].rfind("sum 120 ", 0), 0u);
    // The same checksum as the state dump's of that frame.
    EXPECT_NE(File("s.json").find("\"Checksum\":\"" + sums[1].substr(8) + "\""), std::string::npos);

    auto play = Run({"--playdemo", "d.txt"});
    EXPECT_EQ(play.status, 0) << play.err;

    // Another checksum at frame 120: the playback stops there.
    std::string changed = demo;
    const size_t at = changed.find(sums[1]);
    // The replacement must differ from the real checksum whatever that is. Zeros are used unless
    // the first fifteen digits are already zero, in which case ones are. The length stays sixteen,
    // so the line still parses and the refusal comes from the comparison.
    changed.replace(at + 8, 16,
                    sums[1].substr(8, 15) == std::string(15, '0') ? "1111111111111111" : "0000000000000000");
    WriteFile(dir_ / "changed.txt", changed);
    auto off = Run({"--playdemo", "changed.txt", "--trace", "t.txt"});
    EXPECT_EQ(off.status, 2);
    // The message names the checksum the playback reached, not the one in the file. Since only the
    // file was altered, that is the originally recorded value.
    EXPECT_NE(off.err.find("changed.txt: the playback has gone another way than the recording: the round's checksum "
                           "after frame 120 is " +
                           sums[1].substr(8)),
              std::string::npos)
        << off.err;

    // Without its checksums the demo plays as demos always did.
    std::string old = demo;
    // One more than the line's length takes its line break along, so no blank line stays behind.
    for (const std::string& s : sums) old.erase(old.find(s), s.size() + 1);
    WriteFile(dir_ / "old.txt", old);
    auto plain = Run({"--playdemo", "old.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST_F(DemoProgram, NoChecksumOutsideTheBattle) {
    // Without --screen the run begins at the title. 130 frames pass both 60 and 120, so a checksum
    // tied to the frame count alone would show up here.
    auto rec = Run({"--record", "d.txt", "--frames", "130"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    EXPECT_TRUE(SumLines(File("d.txt")).empty()) << "the title runs, no round";
}

TEST(DemoSumText, ReadsBackAndRefusesMalformedLines) {
    const std::string header =
        "PYROKIT DEMO 1\nclock 0.000\nheight 480\nscreen battle\nGameSpeed 12\nSoundOn false\nWallRate 67\n"
        "ItemRate 67\nStartStrength 4\nHardWallPattern 4\nKickMode 1\n";
    Demo d;
    std::string error;
    // The checksum stands after the key of frame 60 and before that of frame 61, and the writer
    // must put it back there. The leading zeros count too: the value is 0xdeadbeef, but it is
    // written with all sixteen digits.
    ASSERT_TRUE(ParseDemo(header + "key 60 0 down 0x66\nsum 60 00000000deadbeef\nkey 61 0 up 0x66\nend 61\n", "d.txt",
                          d, error))
        << error;
    ASSERT_EQ(d.sums.size(), 1u);
    EXPECT_EQ(d.sums[0].frame, 60);
    EXPECT_EQ(d.sums[0].sum, 0xdeadbeefu);
    EXPECT_EQ(DemoText(d), header + "key 60 0 down 0x66\nsum 60 00000000deadbeef\nkey 61 0 up 0x66\nend 61\n");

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
        // Here the whole message is compared and not just its beginning, so any change in the
        // wording has to be made in this table as well.
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
