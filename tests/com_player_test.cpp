// Computer players in the game: their keys come from a holder of their own,
// a seeded round with them repeats, a demo records their presses and plays
// back to the same end, and --com chooses them.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "app_support.h"
#include "com/com_player.h"
#include "platform/window.h"
#include "round/player_input.h"

namespace {

using apptest::ReadFile;
using apptest::RunGame;
using apptest::TempDir;

TEST(ComSeats, TheSlotsKeyboardDoesNothingWhileTheGamePlaysIt) {
    plat::ResetWindowSystem();
    com::SetSeats({0, 2, 0, 0});
    plat::QueueKeyEvent({true, 0x55});  // U: player 2's up, on the keyboard
    plat::QueueKeyEvent({true, 0x45});  // E: player 1's up
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, 0);
    EXPECT_EQ(SamplePlayerInput(1).bits, PlayerInput::Up);
    plat::QueueKeyEvent({true, 0x55, com::ComSource(2)});  // the computer player holds it
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);
    com::SetSeats({});
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);  // a person's slot: whoever holds its keys
    plat::ResetWindowSystem();
}

TEST(ComSeats, TheComOptionNamesSlotsAndStrengths) {
    struct Case {
        const char* text;
        Seats seats;
        const char* error;  // "" : taken
    };
    const Case cases[] = {
        {"2,3:1,4:3", {0, 2, 1, 3}, ""},
        {"1:1", {1, 0, 0, 0}, ""},
        {"5", {}, "--com: \"5\": the player must be 1, 2, 3 or 4"},
        {"2:4", {}, "--com: \"2:4\": the level must be 1, 2 or 3"},
        {"2,2:3", {}, "--com: player 2 is given twice"},
        {"", {}, "--com: no player given"},
        {"2,", {}, "--com: \"\": the player must be 1, 2, 3 or 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedCommandLine r = ParseCommandLine({"--com", c.text});
        if (*c.error == '\0') {
            ASSERT_EQ(r.action, ParsedCommandLine::Action::Run) << r.error;
            EXPECT_EQ(r.options.com, c.seats);
            EXPECT_EQ(ParseSeats(SeatsText(*r.options.com), r.error), c.seats);
        } else {
            EXPECT_EQ(r.action, ParsedCommandLine::Action::Error);
            EXPECT_EQ(r.error, c.error);
        }
    }
}

class ComProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(apptest::GameExecutable())) GTEST_SKIP() << "the program is not built";
    }
    apptest::RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--data-dir", PYROKIT_GAME_DIR});
        return RunGame(args, dir_.path());
    }
    std::string File(const std::string& name) { return ReadFile(dir_ / name); }
    TempDir dir_;
};

TEST_F(ComProgram, ASeededRoundRepeatsAndItsDemoPlaysBackToTheSameEnd) {
    const std::vector<std::string> round = {"--screen", "battle", "--com", "1:3,2:2,3:1,4:3", "--seed", "7",
                                            "--frames", "1500"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = round;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto first = Run(with({"--trace", "t1.txt", "--state", "1500:s1.json", "--record", "d.txt"}));
    ASSERT_EQ(first.status, 0) << first.err;
    auto second = Run(with({"--trace", "t2.txt", "--state", "1500:s2.json"}));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(File("t2.txt"), File("t1.txt"));
    EXPECT_EQ(File("s2.json"), File("s1.json"));

    // The computer players played: the round is not the one of idle players.
    auto idle = Run({"--screen", "battle", "--seed", "7", "--frames", "1500", "--state", "1500:s0.json"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_NE(File("s0.json"), File("s1.json"));

    const std::string demo = File("d.txt");
    EXPECT_EQ(demo.rfind("PYROKIT DEMO 2\n", 0), 0u) << demo;
    EXPECT_NE(demo.find("\ncom 1:3,2:2,3:1,4:3\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find(" com1\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find(" com4\n"), std::string::npos) << demo;

    auto play = Run({"--playdemo", "d.txt", "--trace", "t3.txt", "--state", "1500:s3.json"});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(File("t3.txt"), File("t1.txt"));
    EXPECT_EQ(File("s3.json"), File("s1.json"));
}

}  // namespace
