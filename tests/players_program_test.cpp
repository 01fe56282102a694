// Four players on the real program, headless, with scripted keys only: a
// seeded run repeats exactly, and every player walks and drops bombs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app_support.h"

namespace {

using namespace apptest;

bool Built() { return fs::exists(GameExecutable()); }

// Each player walks its own way out of its corner and back, bomb key held
// now and then, for `frames` frames; keys change every `every` frames.
std::string FourPlayerScript(int frames, int every) {
    struct Keys {
        const char* out;
        const char* back;
        const char* bomb;
    };
    const Keys players[4] = {{"F", "S", "TAB"}, {"H", "K", "SPACE"}, {"UP", "DOWN", "CTRL"}, {"NUMPAD4", "NUMPAD6", "NUMPAD0"}};
    std::ostringstream s;
    s << "# four players, keys only\n";
    for (int f = 2, turn = 0; f < frames; f += every, ++turn) {
        for (const Keys& k : players) {
            const char* now = turn % 2 == 0 ? k.out : k.back;
            const char* before = turn % 2 == 0 ? k.back : k.out;
            s << f << " up " << before << "\n" << f << " down " << now << "\n";
            s << f << (turn % 3 == 0 ? " down " : " up ") << k.bomb << "\n";
        }
    }
    return s.str();
}

// Seed 11 gives an arena where no corner is boxed in by blocks.
TEST(PlayersProgram, AScriptedRoundRepeatsExactlyAndEveryoneActs) {
    if (!Built()) GTEST_SKIP() << "the program is not built";
    TempDir dir;
    WriteFile(dir / "keys.txt", FourPlayerScript(1200, 40));
    std::string traces[2], states[2];
    for (int run = 0; run < 2; ++run) {
        const std::string n = std::to_string(run);
        const RunResult r = RunGame({"--headless", "--screen", "battle", "--seed", "11", "--frames", "1200", "--input",
                                     "keys.txt", "--trace", "trace" + n + ".txt", "--state", "1200:end" + n + ".json"},
                                    dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        traces[run] = ReadFile(dir / ("trace" + n + ".txt"));
        states[run] = ReadFile(dir / ("end" + n + ".json"));
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(states[0], states[1]);
    ASSERT_FALSE(states[0].empty());

    const Json s = ParseJson(states[0]);
    const Json& man = s["battle"]["Man"];
    const int corner[4][2] = {{1, 1}, {33, 1}, {1, 17}, {33, 17}};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(testing::Message() << "player " << p + 1);
        const Json& m = man[static_cast<size_t>(p)];
        const bool moved = m["X"].num() != corner[p][0] || m["Y"].num() != corner[p][1];
        bool dropped = false;
        const Json& bombs = s["battle"]["Bomb"];
        for (size_t i = 0; i < bombs.size(); ++i) dropped |= bombs[i]["Owner"].integer() == p + 1;
        // Walked off its corner, or back onto it with a bomb left behind.
        EXPECT_TRUE(moved || dropped);
        EXPECT_LT(m["Bombs"].num(), 5) << "no bomb was dropped";
    }
}

TEST(PlayersProgram, EscapeAbandonsTheRoundWithoutCountingIt) {
    if (!Built()) GTEST_SKIP() << "the program is not built";
    TempDir dir;
    WriteFile(dir / "keys.txt", "30 down ESC\n");
    const RunResult r = RunGame({"--headless", "--screen", "battle", "--seed", "4", "--frames", "100", "--input",
                                 "keys.txt", "--trace", "trace.txt", "--state", "29:s.json"},
                                dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = ReadFile(dir / "trace.txt");
    EXPECT_NE(trace.find("30 round abandoned\n30 quit\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("round win"), std::string::npos);
    EXPECT_EQ(ParseJson(ReadFile(dir / "s.json"))["tally"]["RoundNo"].num(), 0);
}

}  // namespace
