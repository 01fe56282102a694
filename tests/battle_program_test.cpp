// The battle screen in the real program, headless: a seeded run gives the
// arena the rules say, frame by frame, and Esc ends the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle_expected.h"
#include "battle_json.h"

namespace {

using namespace battle_test;
namespace fs = std::filesystem;

// Runs the built program as a separate process and judges it by its exit status and the files it
// leaves. The fixture makes a temporary folder, Run starts the program inside it through the
// shell, and State and ReadFile read the dumps and the trace back from there. One test rebuilds
// the expected arena from the same seed and compares it cell by cell, the other sends Esc from a
// key file and follows the change of screen.
const fs::path kGame = fs::path(PYROKIT_GAME_DIR) / "pyrokit";

// A file that cannot be opened gives an empty string, which ParseJson then rejects with an
// exception, so a missing dump still fails the test.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BattleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kGame)) GTEST_SKIP() << "the program is not built: " << kGame;
        // The process number keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("pyrokit_battle_run_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // With an error code passed in, a failed removal is not thrown out of TearDown.
        fs::remove_all(dir_, ec);
    }
    // Runs the program from the temporary folder; returns its exit status.
    int Run(const std::string& args) {
        const std::string cmd =
            "cd '" + dir_.string() + "' && '" + kGame.string() + "' " + args + " >out.txt 2>err.txt";
        const int rc = std::system(cmd.c_str());
        // system() returns a wait status, not the exit code itself. Anything but a normal exit
        // becomes -1, which no exit status from 0 to 255 can equal.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    Json State(const char* name) { return ParseJson(ReadFile(dir_ / name)); }
    fs::path dir_;
};

TEST_F(BattleProgram, SeededRoundGivesTheArenaOfItsSeed) {
    for (const char* height : {"", "/R"}) {
        SCOPED_TRACE(height);
        ASSERT_EQ(Run(std::string("--headless --screen battle --frames 3 --seed 5 --state 1:s1.json "
                                  "--state 3:s3.json ") +
                      height),
                  0)
            << ReadFile(dir_ / "err.txt");
        const Json s3 = State("s3.json");
        EXPECT_EQ(s3["screen"].s, "R_Battle");
        const Json& b = s3["battle"];
        // The round's one re-seed is the run's first: x = 5.
        Lcg rng{5};
        // The pattern and wall rate come from the dump itself, so the comparison holds whatever
        // the program's defaults are.
        const Arena want = ExpectedTerrain(rng, static_cast<int>(s3["settings"]["HardWallPattern"].n),
                                           static_cast<int>(s3["settings"]["WallRate"].n));
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 35; ++x) ASSERT_EQ(b["Terrain"][y][x].n, want[y][x]) << x << "," << y;
        const Json& m1 = b["Man"][0];
        EXPECT_EQ(m1["X"].n, 1);
        EXPECT_EQ(m1["Y"].n, 1);
        EXPECT_EQ(m1["Mode"].s, "NORMAL");
        EXPECT_EQ(m1["Direction"].s, "↓");
        EXPECT_EQ(m1["StepWait"].n, s3["settings"]["GameSpeed"].n);
        // The dump's list counts from 0, so index 3 is player 4, in the corner opposite player 1
        // of the 35 by 19 arena.
        EXPECT_EQ(b["Man"][3]["X"].n, 33);
        EXPECT_EQ(b["Man"][3]["Y"].n, 17);
        EXPECT_EQ(b["Bomb"].a.size(), 0u);
        EXPECT_EQ(b["FrameTiming"]["FrameCount"].n, 3);
        EXPECT_EQ(b["FrameTiming"]["Blink"].n, 3);
        EXPECT_EQ(State("s1.json")["battle"]["FrameTiming"]["Blink"].n, 1);
        EXPECT_EQ(s3["settings"]["ScreenTop"].n, height[0] ? 0 : 40);
    }
}

TEST_F(BattleProgram, EscapeLeavesForTheMenu) {
    // The temporary stream closes at the end of this statement, so the keys are on disk before the
    // program starts.
    std::ofstream(dir_ / "keys.txt") << "# Esc in the second frame\n2 down ESC\n";
    ASSERT_EQ(Run("--headless --screen battle --frames 100 --input keys.txt --trace trace.txt --state 1:s1.json "
                  "--state 50:s50.json"),
              0)
        << ReadFile(dir_ / "err.txt");
    EXPECT_EQ(State("s1.json")["screen"].s, "R_Battle");
    EXPECT_EQ(State("s50.json")["screen"].s, "R_Menu");
    const std::string trace = ReadFile(dir_ / "trace.txt");
    // Both lines carry frame 2: the round is given up and the menu entered in the very frame that
    // gets the key.
    EXPECT_NE(trace.find("2 round abandoned\n2 screen R_Menu\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("quit"), std::string::npos) << trace;
}

}  // namespace
