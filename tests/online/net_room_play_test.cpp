// The game through a room, on loopback: two real programs meet in a room
// on the broker of tools/room-server (Debian's mosquitto), one hosting
// (--room) and one joining with the code the host printed (--room CODE),
// each playing a seeded round with its own scripted keys; both end in the
// same state. Once with ICE on 127.0.0.1, once through coturn alone, with
// the TURN credentials only the host was given.
#ifdef PYROKIT_WEBRTC
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app_support.h"
#include "../room_servers.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

// Speed 3: the title hands over to the menu at frame 75.
constexpr const char* kStartCfg = "V01L93\r\n 3 \r\nTrue\r\n";
constexpr int kFrames = 600;

std::string Script() { return std::string(PYROKIT_FIXTURES) + "/../../tools/room-server"; }

// Presses and releases of the player's five keys, from the round's start
// on, every key let go by the end; the host's first lines take the menu to
// the round.
std::string Keys(bool host, const char* const (&keys)[5], uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<int, std::string>> lines;
    if (host) lines = {{84, "down ENTER"}, {84, "up ENTER"}, {86, "down ENTER"}, {86, "up ENTER"}};
    for (const char* key : keys) {
        int frame = 90 + static_cast<int>(rng() % 20);
        while (frame < kFrames - 60) {
            const int hold = 3 + static_cast<int>(rng() % 25);
            lines.push_back({frame, std::string("down ") + key});
            lines.push_back({frame + hold, std::string("up ") + key});
            frame += hold + 5 + static_cast<int>(rng() % 60);
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream s;
    for (const auto& [frame, text] : lines) s << frame << " " << text << "\n";
    return s.str();
}

struct Path {
    const char* name;
    bool relayOnly;
};

class RoomPlay : public ::testing::TestWithParam<Path> {};

TEST_P(RoomPlay, BothMachinesEndTheRoundAlike) {
    roomtest::RoomServers servers(Script());
    if (servers.skipped) GTEST_SKIP() << servers.Why();
    ASSERT_TRUE(servers.up) << servers.Why();
    const bool relay = GetParam().relayOnly;

    TempDir hostData, guestData, work;
    for (const TempDir* d : {&hostData, &guestData}) {
        CopyGameBitmaps(*d);
        WriteFile(*d / "Pyrokit.cfg", kStartCfg);
    }
    std::string credentials;
    if (relay) {
        // The host's pyrokit.ini names the TURN server; its credentials
        // come from its environment, the joining machine's from the room.
        WriteFile(hostData / "pyrokit.ini", "[net]\nturn = turn://127.0.0.1:" + std::to_string(servers.turn) + "\n");
        int status = 0;
        std::string out = roomtest::Run(Script() + " turn-user game --dir " + servers.Dir(), &status);
        ASSERT_EQ(status, 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const size_t space = out.find(' ');
        ASSERT_NE(space, std::string::npos) << out;
        credentials = out.substr(0, space) + ":" + out.substr(space + 1);
    }
    static const char* const kHostKeys[5] = {"E", "X", "S", "F", "TAB"};
    static const char* const kGuestKeys[5] = {"U", "N", "H", "K", "SPACE"};
    WriteFile(work / "host.keys", Keys(true, kHostKeys, 11));
    WriteFile(work / "guest.keys", Keys(false, kGuestKeys, 12));
    const std::string ice = relay ? "loopback,relay" : "loopback";
    auto common = [&](const TempDir& data, const std::string& name) {
        return std::vector<std::string>{"--headless",
                                        "--data-dir",
                                        data.path(),
                                        "--frames",
                                        std::to_string(kFrames),
                                        "--input",
                                        name + ".keys",
                                        "--state",
                                        std::to_string(kFrames) + ":" + name + ".json",
                                        "--trace",
                                        name + ".trace",
                                        "--broker",
                                        servers.Broker(),
                                        "--ice",
                                        ice};
    };
    std::vector<std::string> hostArgs = common(hostData, "host");
    hostArgs.insert(hostArgs.end(), {"--room", "--seed", "41"});
    apptest::RunningGame host(hostArgs, work.path(), [&] {
        if (!credentials.empty()) ::setenv("PYROKIT_TURN_CREDENTIALS", credentials.c_str(), 1);
    });
    std::string code;
    for (int i = 0; i < 6000 && code.empty(); ++i) {  // 30 s: a loaded machine starts slowly
        const std::string out = host.Out();
        const size_t at = out.find("hosting room ");
        if (at != std::string::npos && out.find(' ', at + 13) != std::string::npos)
            code = out.substr(at + 13, out.find(' ', at + 13) - at - 13);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(code.empty()) << host.Out() << host.Err();
    std::vector<std::string> guestArgs = common(guestData, "guest");
    guestArgs.insert(guestArgs.end(), {"--room", code});
    apptest::RunningGame guest(guestArgs, work.path());
    EXPECT_EQ(guest.Wait(90).value_or(-1000), 0) << guest.Err();
    EXPECT_EQ(host.Wait(90).value_or(-1000), 0) << host.Err();

    const std::string state = ReadFile(work / "host.json");
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(ReadFile(work / "guest.json"), state);
    // Under a rollback the speaker's port lines are each machine's own.
    const auto shared = [](const std::string& trace) {
        std::string out;
        for (size_t at = 0; at < trace.size();) {
            const size_t end = std::min(trace.find('\n', at), trace.size());
            const std::string line = trace.substr(at, end - at);
            if (line.find(" port ") == std::string::npos) out += line + "\n";
            at = end + 1;
        }
        return out;
    };
    EXPECT_EQ(shared(ReadFile(work / "guest.trace")), shared(ReadFile(work / "host.trace")));
    // The round ran, with bombs going off.
    EXPECT_NE(ReadFile(work / "host.trace").find("screen R_Battle"), std::string::npos);
    EXPECT_NE(ReadFile(work / "host.trace").find("sound"), std::string::npos);
    if (relay) {
        // Both machines went through relays of coturn's.
        const std::string log = servers.Log("turnserver.log");
        size_t allocations = 0;
        for (size_t at = log.find("ALLOCATE processed, success"); at != std::string::npos;
             at = log.find("ALLOCATE processed, success", at + 1))
            ++allocations;
        EXPECT_GE(allocations, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, RoomPlay, ::testing::Values(Path{"Direct", false}, Path{"ThroughTurnAlone", true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
#endif  // PYROKIT_WEBRTC
