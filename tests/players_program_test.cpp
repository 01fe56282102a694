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
    const Keys players[4] = {
        {"F", "S", "TAB"}, {"H", "K", "SPACE"}, {"UP", "DOWN", "CTRL"}, {"NUMPAD4", "NUMPAD6", "NUMPAD0"}};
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

// The frame of the trace's round end ("N round win P" or "N round draw"),
// or 0 when the round did not end.
int RoundEndFrame(const std::string& trace, std::string& result) {
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(" round ");
        if (at == std::string::npos || line.find("abandoned") != std::string::npos) continue;
        result = line.substr(at + 7);
        return std::stoi(line.substr(0, at));
    }
    return 0;
}

// Seed 11 gives an arena where no corner is boxed in by blocks. The players
// walk in and out of their corners dropping bombs until the blasts end the
// round; the same run twice ends alike, in the same frame, with the same
// state in its last battle frame.
TEST(PlayersProgram, AScriptedRoundRepeatsExactlyAndEveryoneActs) {
    if (!Built()) GTEST_SKIP() << "the program is not built";
    TempDir dir;
    WriteFile(dir / "keys.txt", FourPlayerScript(7200, 40));
    auto run = [&](const std::string& n, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--headless",        "--screen", "battle",  "--seed",   "11",
                                         "--frames",          "7200",     "--input", "keys.txt", "--trace",
                                         "trace" + n + ".txt"};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult r = RunGame(args, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(dir / ("trace" + n + ".txt"));
    };
    std::string result;
    const int end = RoundEndFrame(run("0", {}), result);
    ASSERT_GT(end, 1) << "the round did not end within two minutes";
    std::string traces[2], states[2];
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        traces[i] =
            run(n, {"--state", "200:mid" + n + ".json", "--state", std::to_string(end - 1) + ":end" + n + ".json"});
        states[i] = ReadFile(dir / ("end" + n + ".json"));
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(states[0], states[1]);
    ASSERT_FALSE(states[0].empty());
    std::string again;
    EXPECT_EQ(RoundEndFrame(traces[0], again), end);
    EXPECT_EQ(again, result);

    // The trace's result is what the last battle frame leads to: a win for
    // the one player left alive, a draw when nobody is.
    const Json last = ParseJson(states[0]);
    int alive = 0, survivor = 0;
    for (int p = 0; p < 4; ++p)
        if (!last["battle"]["Man"][static_cast<size_t>(p)]["Dead"].boolean()) ++alive, survivor = p + 1;
    EXPECT_EQ(result, alive == 1 ? "win " + std::to_string(survivor) : std::string("draw"));

    // Before the first blast everyone has walked or left a bomb behind.
    const Json s = ParseJson(ReadFile(dir / "mid1.json"));
    const Json& man = s["battle"]["Man"];
    const int corner[4][2] = {{1, 1}, {33, 1}, {1, 17}, {33, 17}};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(testing::Message() << "player " << p + 1);
        const Json& m = man[static_cast<size_t>(p)];
        const bool moved = m["X"].num() != corner[p][0] || m["Y"].num() != corner[p][1];
        bool dropped = false;
        const Json& bombs = s["battle"]["Bomb"];
        for (size_t i = 0; i < bombs.size(); ++i) dropped |= bombs[i]["Owner"].integer() == p + 1;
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
    EXPECT_NE(trace.find("30 round abandoned\n30 screen R_Menu\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("round win"), std::string::npos);
    EXPECT_EQ(ParseJson(ReadFile(dir / "s.json"))["tally"]["RoundNo"].num(), 0);
}

}  // namespace
