// Network play on loopback, headless: two and four real programs, each fed
// the keys of its own players, end with the same trace and state as one
// program fed all the keys, each a delay later; a machine killed half-way
// leaves the others playing on.
#ifdef PYROKIT_NET
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/net/netpacket.h"
#include "app/record/demo.h"
#include "app/start/options.h"
#include "app_support.h"
#include "platform/net.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::RunResult;
using apptest::TempDir;
using apptest::WriteFile;
namespace fs = std::filesystem;

// Speed 3: the title hands over to the menu at frame 75.
constexpr const char* kStartCfg = "V01L93\r\n 3 \r\nTrue\r\n";
constexpr int kFrames = 700;

// A UDP port nothing holds just now.
uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct Line {
    int frame;
    std::string text;  // "down KEY"
};

std::string Script(const std::vector<Line>& lines, int shift) {
    std::ostringstream s;
    for (const Line& l : lines) s << l.frame + shift << " " << l.text << "\n";
    return s.str();
}

const char* const kPlayerKeys[4][5] = {
    {"E", "X", "S", "F", "TAB"},
    {"U", "N", "H", "K", "SPACE"},
    {"UP", "DOWN", "LEFT", "RIGHT", "CTRL"},
    {"NUMPAD8", "NUMPAD2", "NUMPAD4", "NUMPAD6", "NUMPAD0"},
};

// Random presses and releases of player p's keys from the start of the
// round on, every key let go by the end.
std::vector<Line> RandomKeys(int player, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Line> out;
    for (int k = 0; k < 5; ++k) {
        int frame = 90 + static_cast<int>(rng() % 20);
        while (frame < kFrames - 60) {
            const int hold = 3 + static_cast<int>(rng() % 25);
            out.push_back({frame, std::string("down ") + kPlayerKeys[player - 1][k]});
            out.push_back({frame + hold, std::string("up ") + kPlayerKeys[player - 1][k]});
            frame += hold + 5 + static_cast<int>(rng() % 60);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.frame < b.frame; });
    return out;
}

// The host's menu keys: the ready screen, then the round.
const std::vector<Line> kMenuKeys = {{84, "down ENTER"}, {84, "up ENTER"}, {86, "down ENTER"}, {86, "up ENTER"}};

using Game = std::unique_ptr<apptest::RunningGame>;

Game Start(const std::vector<std::string>& args, const std::string& cwd) {
    return std::make_unique<apptest::RunningGame>(args, cwd);
}

// The exit status (-N for signal N); a game that outlives a minute fails.
int Wait(const Game& g) { return g->Wait(60).value_or(-1000); }

// Whether the game has ended, leaving it to Wait to collect.
bool Ended(const Game& g) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(g->pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// A packet from the test's own end of a connection to its one peer, sent now.
void SendToPeer(plat::net::Endpoint& ep, const netpkt::Packet& p, bool reliable) {
    const std::vector<uint8_t> b = netpkt::Encode(p);
    ep.Send(0, b.data(), b.size(), reliable);
    ep.Flush();
}

// Until the host says it listens (at most ten seconds).
void UntilHosting(const Game& host) {
    for (int i = 0; i < 2000 && host->Out().find("hosting on UDP port") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A joining machine of the test's own, on a connection to the host at
// `port`: it says hello with `code` and, once the session has started,
// feeds empty frames of its own as far as the host lets it, up to
// `lastFrame`, acknowledging the host's (unless `acks` is false).
class TestPeer {
public:
    explicit TestPeer(uint16_t port, std::string code = "c0d3c0d3")
        : ep_(plat::net::Connect("127.0.0.1", port, netpkt::kMaxPacketBytes)), code_(std::move(code)) {}

    int64_t lastFrame = INT32_MAX;
    bool acks = true;
    bool started = false, closed = false;
    int64_t hostHave = 0;  // the host's own frames, as it says
    int64_t taken = 0;     // this machine's frames the host has acknowledged
    std::string refusal;

    void Send(const netpkt::Packet& p, bool reliable) { SendToPeer(*ep_, p, reliable); }

    // Serves the connection until `done` says so, the connection closes or
    // `seconds` have passed; whether `done` said so.
    bool Serve(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            if (closed) return false;
            plat::net::Event e;
            if (ep_->Service(e, 2)) Take(e);
            if (started) SendInput();
        }
        return done();
    }

    // Serves the connection while `game` runs, for at most `seconds`; its
    // exit status.
    std::optional<int> ServeUntilEnd(const Game& game, double seconds) {
        Serve(seconds, [&] { return Ended(game); });
        return game->Wait(seconds);
    }

private:
    void Take(const plat::net::Event& e) {
        if (e.kind == plat::net::Event::Kind::Connect) {
            netpkt::Packet h;
            h.type = netpkt::Type::Hello;
            h.version = VersionText().substr(0, VersionText().size() - 1);
            h.demoFormat = DemoFormat();
            h.code = code_;
            Send(h, true);
        }
        if (e.kind == plat::net::Event::Kind::Disconnect) closed = true;
        netpkt::Packet p;
        std::string why;
        if (e.kind != plat::net::Event::Kind::Receive || !netpkt::Decode(e.data.data(), e.data.size(), p, why)) return;
        if (p.type == netpkt::Type::Refuse) refusal = p.reason;
        if (p.type == netpkt::Type::Start) {
            // The frames before the delay are every machine's already.
            hostHave = taken = p.delay;
            started = true;
        }
        // The host's acknowledgements tell what it has of every machine,
        // its own frames too.
        for (const netpkt::Ack& a : p.acks) {
            if (a.origin == 0) hostHave = std::max<int64_t>(hostHave, a.frame);
            if (a.origin == 1) taken = std::max<int64_t>(taken, a.frame);
        }
    }

    // What the host has not acknowledged, at most 32 frames past its own.
    void SendInput() {
        netpkt::Packet in;
        in.type = netpkt::Type::Input;
        const int64_t last = std::min(lastFrame, hostHave + 32);
        if (last > taken) {
            netpkt::Section mine;
            mine.origin = 1;
            mine.first = static_cast<uint32_t>(taken + 1);
            mine.batches.resize(static_cast<size_t>(std::min<int64_t>(last - taken, netpkt::kMaxFramesPerSection)));
            in.sections.push_back(mine);
        }
        if (acks) in.acks.push_back({0, static_cast<uint32_t>(hostHave)});
        Send(in, false);
    }

    std::unique_ptr<plat::net::Endpoint> ep_;
    std::string code_;
};

std::vector<std::string> Common(const TempDir& data, const std::string& name) {
    return {"--headless",
            "--data-dir",
            data.path(),
            "--frames",
            std::to_string(kFrames),
            "--trace",
            name + ".trace",
            "--state",
            std::to_string(kFrames) + ":" + name + ".json",
            "--input",
            name + ".keys"};
}

struct Size {
    const char* name;
    int machines;
    int delay;
};

class NetSession : public ::testing::TestWithParam<Size> {};

TEST_P(NetSession, EveryMachineEndsAsOneProgramFedAllTheKeysADelayLater) {
    const Size& z = GetParam();
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const std::string port = std::to_string(FreePort());

    // Machine i plays player i + 1; the host also drives the menu. Two
    // machines share out all four players.
    std::vector<std::vector<Line>> keys(z.machines);
    std::vector<std::vector<int>> players(z.machines);
    for (int i = 0; i < z.machines; ++i) {
        players[i] = z.machines == 2 ? std::vector<int>{i + 1, i + 3} : std::vector<int>{i + 1};
        if (i == 0) keys[i] = kMenuKeys;
        for (int p : players[i]) {
            std::vector<Line> k = RandomKeys(p, 1000u + static_cast<uint32_t>(p));
            keys[i].insert(keys[i].end(), k.begin(), k.end());
        }
    }
    std::vector<Line> merged;
    for (int i = 0; i < z.machines; ++i) {
        merged.insert(merged.end(), keys[i].begin(), keys[i].end());
        // The last machine has player 2's bomb on B (its own pyrokit.ini):
        // the session carries it as the default Space.
        if (i == z.machines - 1)
            for (Line& l : keys[i])
                if (l.text.ends_with(" SPACE")) l.text.replace(l.text.size() - 5, 5, "B");
        WriteFile(work / ("m" + std::to_string(i) + ".keys"), Script(keys[i], 0));
    }
    WriteFile(work / "one.keys", Script(merged, z.delay));
    TempDir remapped;
    CopyGameBitmaps(remapped);
    WriteFile(remapped / "Pyrokit.cfg", kStartCfg);
    WriteFile(remapped / "pyrokit.ini", "[keys]\np2_bomb = B\n");

    std::vector<Game> games;
    for (int i = 0; i < z.machines; ++i) {
        const std::string name = "m" + std::to_string(i);
        std::vector<std::string> args = Common(i == z.machines - 1 ? remapped : data, name);
        std::string list;
        for (int p : players[i]) list += (list.empty() ? "" : ",") + std::to_string(p);
        args.insert(args.end(), {"--port", port, "--code", "k3y-k3y", "--players", list, "--record", name + ".demo"});
        if (i == 0)
            args.insert(args.end(), {"--host", "--seed", "77", "--machines", std::to_string(z.machines),
                                     "--input-delay", std::to_string(z.delay)});
        else args.insert(args.end(), {"--join", "127.0.0.1"});
        games.push_back(Start(args, work.path()));
        if (i == 0) UntilHosting(games[0]);
    }
    for (int i = 0; i < z.machines; ++i) EXPECT_EQ(Wait(games[i]), 0) << games[i]->Err();

    std::vector<std::string> one = Common(data, "one");
    one.insert(one.end(), {"--seed", "77"});
    RunResult r = RunGame(one, work.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = ReadFile(work / "one.trace"), state = ReadFile(work / "one.json");
    // The round ran, with bombs going off.
    EXPECT_NE(trace.find("screen R_Battle"), std::string::npos);
    EXPECT_NE(trace.find("sound"), std::string::npos);
    for (int i = 0; i < z.machines; ++i) {
        const std::string name = "m" + std::to_string(i);
        EXPECT_EQ(ReadFile(work / (name + ".trace")), trace) << name;
        EXPECT_EQ(ReadFile(work / (name + ".json")), state) << name;
    }
    // A machine's demo holds every machine's keys: it plays back alone.
    RunResult back = RunGame({"--headless", "--data-dir", data.path(), "--playdemo", "m1.demo", "--trace", "back.trace",
                              "--state", std::to_string(kFrames) + ":back.json"},
                             work.path());
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadFile(work / "back.trace"), trace);
    EXPECT_EQ(ReadFile(work / "back.json"), state);
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetSession, ::testing::Values(Size{"TwoMachines", 2, 2}, Size{"FourMachines", 4, 3}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Player 4's machine ends its run early and leaves as it should; player 3's
// dies in the round without a word.
TEST(NetPlay, MachinesThatLeaveOrDieHalfWayLeaveTheOthersPlaying) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const std::string port = std::to_string(FreePort());
    std::vector<Game> games;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "m" + std::to_string(i);
        std::vector<Line> k = RandomKeys(i + 1, 2000u + static_cast<uint32_t>(i));
        if (i == 0) k.insert(k.begin(), kMenuKeys.begin(), kMenuKeys.end());
        WriteFile(work / (name + ".keys"), Script(k, 0));
        std::vector<std::string> args = Common(data, name);
        args.insert(args.end(), {"--port", port, "--code", "k3y-k3y", "--players", std::to_string(i + 1), "--state",
                                 "150:" + name + "-150.json"});
        if (i == 0) args.insert(args.end(), {"--host", "--seed", "9", "--machines", "4"});
        else args.insert(args.end(), {"--join", "127.0.0.1"});
        if (i == 3) args.insert(args.end(), {"--frames", "120"});
        games.push_back(Start(args, work.path()));
        if (i == 0) UntilHosting(games[0]);
    }
    // The third machine dies in the round, without a word to the others.
    for (int tries = 0; tries < 2000 && !fs::exists(work / "m2-150.json"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(games[2]->pid(), SIGKILL);
    EXPECT_EQ(Wait(games[2]), -SIGKILL);
    for (int i : {0, 1, 3}) EXPECT_EQ(Wait(games[i]), 0) << games[i]->Err();
    const std::string host = games[0]->Err();
    EXPECT_NE(host.find("the machine of player 3 has left the session"), std::string::npos) << host;
    EXPECT_NE(host.find("the machine of player 4 has left the session; its players let go after frame 12"),
              std::string::npos)
        << host;
    EXPECT_EQ(ReadFile(work / "m0.trace"), ReadFile(work / "m1.trace"));
    EXPECT_EQ(ReadFile(work / "m0.json"), ReadFile(work / "m1.json"));
    EXPECT_NE(ReadFile(work / "m0.json").find("{\"frame\":700,"), std::string::npos);
}

TEST(NetPlay, AWrongJoinCodeIsRefusedOnBothSides) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const std::string port = std::to_string(FreePort());
    const Game host = Start(
        {"--headless", "--data-dir", data.path(), "--frames", "5", "--host", "--port", port, "--code", "right-code"},
        work.path());
    UntilHosting(host);
    RunResult wrong = RunGame({"--headless", "--data-dir", data.path(), "--frames", "5", "--join", "127.0.0.1",
                               "--port", port, "--code", "wrong-code"},
                              work.path());
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("refused: wrong join code"), std::string::npos) << wrong.err;
    RunResult right = RunGame({"--headless", "--data-dir", data.path(), "--frames", "5", "--join", "127.0.0.1",
                               "--port", port, "--code", "right-code"},
                              work.path());
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_EQ(Wait(host), 0);
    EXPECT_NE(host->Err().find("refused the machine at 127.0.0.1"), std::string::npos);
}

// The computer players are the host's: a joining machine's own pyrokit.ini
// seats are not used (nor rewritten), so the two play one round; one told
// by --com to play others is refused, naming them, on both sides.
TEST(NetPlay, TheComputerPlayersAreTheHostsAndAJoinTellingOthersIsRefused) {
    TempDir hostData, joinData, work;
    for (TempDir* d : {&hostData, &joinData}) {
        CopyGameBitmaps(*d);
        WriteFile(*d / "Pyrokit.cfg", kStartCfg);
    }
    WriteFile(hostData / "pyrokit.ini", "[players]\ncom = 3:2,4:1\n");
    WriteFile(joinData / "pyrokit.ini", "[players]\ncom = 2:3\n");
    const std::string ownIni = ReadFile(joinData / "pyrokit.ini");
    for (const char* name : {"host.keys", "host2.keys"}) WriteFile(work / name, Script(kMenuKeys, 0));
    for (const char* name : {"join.keys", "join2.keys"}) WriteFile(work / name, "");
    auto args = [&](const TempDir& data, const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> a = Common(data, name);
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    {
        const std::string port = std::to_string(FreePort());
        const Game host =
            Start(args(hostData, "host", {"--host", "--port", port, "--code", "k3y-k3y", "--seed", "5"}), work.path());
        UntilHosting(host);
        const Game join =
            Start(args(joinData, "join", {"--join", "127.0.0.1", "--port", port, "--code", "k3y-k3y"}), work.path());
        EXPECT_EQ(Wait(host), 0) << host->Err();
        EXPECT_EQ(Wait(join), 0) << join->Err();
        const std::string trace = ReadFile(work / "host.trace");
        EXPECT_NE(trace.find("screen R_Battle"), std::string::npos) << trace;
        EXPECT_EQ(ReadFile(work / "join.trace"), trace);
        EXPECT_EQ(ReadFile(work / "join.json"), ReadFile(work / "host.json"));
        EXPECT_EQ(ReadFile(joinData / "pyrokit.ini"), ownIni);
    }
    {
        const std::string port = std::to_string(FreePort());
        const Game host = Start(args(hostData, "host2", {"--host", "--port", port, "--code", "k3y-k3y"}), work.path());
        UntilHosting(host);
        RunResult join = RunGame(
            args(joinData, "join2", {"--join", "127.0.0.1", "--port", port, "--code", "k3y-k3y", "--com", "2:3"}),
            work.path());
        EXPECT_EQ(join.status, 1);
        const std::string why = "the computer players differ (--com 2:3 there, the host plays 3:2,4:1)";
        EXPECT_NE(join.err.find("pyrokit: the host at 127.0.0.1:" + port + " refused: " + why), std::string::npos)
            << join.err;
        EXPECT_EQ(Wait(host), 0) << host->Err();
        EXPECT_NE(host->Err().find("refused the machine of player 2: " + why), std::string::npos) << host->Err();
    }
}

// A joining machine of another version (the test's own) is refused with
// the reason, and the host waits on.
TEST(NetPlay, AnotherVersionIsRefusedWithTheReason) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host = Start({"--headless", "--data-dir", data.path(), "--frames", "5", "--host", "--port",
                             std::to_string(port), "--code", "c0d3c0d3"},
                            work.path());
    UntilHosting(host);
    auto ep = plat::net::Connect("127.0.0.1", port, netpkt::kMaxPacketBytes);
    std::string reason;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reason.empty() && std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        if (!ep->Service(e, 5)) continue;
        if (e.kind == plat::net::Event::Kind::Connect) {
            netpkt::Packet h;
            h.type = netpkt::Type::Hello;
            h.version = "pyrokit 0.1 (V01L01)";
            h.demoFormat = DemoFormat();
            h.code = "c0d3c0d3";
            SendToPeer(*ep, h, true);
        }
        netpkt::Packet p;
        std::string why;
        if (e.kind == plat::net::Event::Kind::Receive && netpkt::Decode(e.data.data(), e.data.size(), p, why) &&
            p.type == netpkt::Type::Refuse)
            reason = p.reason;
    }
    EXPECT_EQ(reason.rfind("another program version (pyrokit 0.1 (V01L01), the host has pyrokit ", 0), 0u) << reason;
    // The host is still waiting for a machine it can take.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(host->Wait(0).has_value());
    EXPECT_NE(host->Err().find("refused the machine at 127.0.0.1"), std::string::npos) << host->Err();
}

// A joining machine of the test's own that plays by the rules but for its
// checksums: the host stops the session at the first frame they disagree
// on, and leaves its state and demo of it for a report.
TEST(NetPlay, ASplitStopsTheSessionAndLeavesAReport) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host =
        Start({"--headless", "--data-dir", data.path(), "--frames", "300", "--host", "--port", std::to_string(port),
               "--code", "c0d3c0d3", "--screen", "battle", "--seed", "4", "--input-delay", "2"},
              work.path());
    UntilHosting(host);
    auto ep = plat::net::Connect("127.0.0.1", port, netpkt::kMaxPacketBytes);
    auto send = [&](const netpkt::Packet& p, bool reliable) { SendToPeer(*ep, p, reliable); };
    bool started = false, closed = false, told = false;
    netpkt::Section mine;
    mine.origin = 1;
    mine.first = 3;  // frames 1 and 2 are before the delay
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        if (ep->Service(e, 5)) {
            if (e.kind == plat::net::Event::Kind::Connect) {
                netpkt::Packet h;
                h.type = netpkt::Type::Hello;
                h.version = VersionText().substr(0, VersionText().size() - 1);
                h.demoFormat = DemoFormat();
                h.code = "c0d3c0d3";
                send(h, true);
            }
            if (e.kind == plat::net::Event::Kind::Disconnect) closed = true;
            netpkt::Packet p;
            std::string why;
            if (e.kind == plat::net::Event::Kind::Receive && netpkt::Decode(e.data.data(), e.data.size(), p, why)) {
                started = started || p.type == netpkt::Type::Settings;
                told = told || (p.type == netpkt::Type::Split && p.frame == 1);
            }
        }
        if (!started || mine.batches.size() >= 60) continue;
        netpkt::Batch b;
        b.hasSum = true;
        b.sumFrame = static_cast<uint32_t>(mine.first + mine.batches.size() - 2);
        b.sum = 1;
        mine.batches.push_back(b);
        netpkt::Packet in;
        in.type = netpkt::Type::Input;
        in.sections.push_back(mine);
        send(in, false);
    }
    EXPECT_EQ(Wait(host), 1);
    EXPECT_TRUE(told);  // the other machines stop too
    const std::string err = host->Err();
    EXPECT_NE(err.find("the session has split at frame 1:"), std::string::npos) << err;
    EXPECT_NE(ReadFile(data / "split-1-player1.json").find("{\"frame\":1,"), std::string::npos);
    RunResult back =
        RunGame({"--headless", "--data-dir", data.path(), "--playdemo", data / "split-1-player1.demo"}, work.path());
    EXPECT_EQ(back.status, 0) << back.err;
}

// A host of the test's own whose first input overtakes its start, as it
// does when the start is lost once and sent again: the joining machine
// waits for the start, plays on and counts no packet as malformed.
TEST(NetPlay, InputAheadOfTheStartIsNotCountedAsMalformed) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    auto ep = plat::net::Listen(port, 1, netpkt::kMaxPacketBytes);
    const Game joiner = Start({"--headless", "--data-dir", data.path(), "--frames", "6", "--join", "127.0.0.1",
                               "--port", std::to_string(port), "--code", "c0d3c0d3"},
                              work.path());
    auto send = [&](const netpkt::Packet& p, bool reliable) { SendToPeer(*ep, p, reliable); };
    // The host's input for frames 3 to 12 (1 and 2 are before the delay),
    // acknowledging everything of the joining machine's.
    netpkt::Packet in;
    in.type = netpkt::Type::Input;
    netpkt::Section host;
    host.origin = 0;
    host.first = 3;
    host.batches.resize(10);
    in.sections.push_back(host);
    in.acks.push_back({1, 1000});
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        if (!ep->Service(e, 5)) continue;
        if (e.kind == plat::net::Event::Kind::Disconnect) closed = true;
        netpkt::Packet p;
        std::string why;
        if (e.kind != plat::net::Event::Kind::Receive || !netpkt::Decode(e.data.data(), e.data.size(), p, why))
            continue;
        if (p.type == netpkt::Type::Hello) {
            send(in, false);
            netpkt::Packet start;
            start.type = netpkt::Type::Start;
            start.you = 1;
            start.slotMasks = {1, 2};
            start.delay = 2;
            start.seed = 4;
            start.screen = "title";
            send(start, true);
            netpkt::Packet settings;
            settings.type = netpkt::Type::Settings;
            settings.gameSpeed = 3;
            send(settings, true);
        } else if (p.type == netpkt::Type::Input) {
            send(in, false);
        }
    }
    EXPECT_EQ(Wait(joiner), 0) << joiner->Err();
    const std::string err = joiner->Err();
    EXPECT_NE(err.find("session over after frame 6"), std::string::npos) << err;
    EXPECT_NE(err.find(" 0 malformed packets dropped"), std::string::npos) << err;
    EXPECT_EQ(err.find("dropped:"), std::string::npos) << err;
}

// The host's front door: a connection that says nothing is closed after
// 2 s, and a stop signal while the host waits for machines ends it at once.
TEST(NetPlay, TheLobbyClosesSilentConnectionsAndStopsOnASignal) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host =
        Start({"--headless", "--data-dir", data.path(), "--host", "--port", std::to_string(port), "--code", "c0d3c0d3"},
              work.path());
    UntilHosting(host);
    auto ep = plat::net::Connect("127.0.0.1", port, netpkt::kMaxPacketBytes);
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!closed && std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        if (ep->Service(e, 5) && e.kind == plat::net::Event::Kind::Disconnect) closed = true;
    }
    EXPECT_TRUE(closed);
    EXPECT_NE(host->Err().find("no hello within 2 s"), std::string::npos) << host->Err();
    ::kill(host->pid(), SIGTERM);
    EXPECT_EQ(host->Wait(5), 128 + SIGTERM) << host->Err();
}

// The host's F1 on the ready screen is the session's choice: the joining
// machine plays with it and saves nothing of it.
TEST(NetPlay, AJoiningMachineSavesNoneOfTheHostsChoices) {
    TempDir hostData, joinData, work;
    for (const TempDir* d : {&hostData, &joinData}) {
        CopyGameBitmaps(*d);
        WriteFile(*d / "Pyrokit.cfg", kStartCfg);
    }
    WriteFile(work / "f1.keys", "5 down F1\n5 up F1\n");
    const std::string port = std::to_string(FreePort());
    const Game host = Start({"--headless", "--data-dir", hostData.path(), "--frames", "20", "--host", "--port", port,
                             "--code", "c0d3c0d3", "--screen", "ready", "--input", "f1.keys"},
                            work.path());
    UntilHosting(host);
    RunResult joiner = RunGame({"--headless", "--data-dir", joinData.path(), "--frames", "20", "--join", "127.0.0.1",
                                "--port", port, "--code", "c0d3c0d3"},
                               work.path());
    EXPECT_EQ(joiner.status, 0) << joiner.err;
    EXPECT_EQ(Wait(host), 0) << host->Err();
    EXPECT_NE(ReadFile(hostData / "pyrokit.ini").find("com = 1:1"), std::string::npos);
    EXPECT_FALSE(fs::exists(joinData / "pyrokit.ini")) << ReadFile(joinData / "pyrokit.ini");
}

// The rules are the host's: a joining machine plays by them whatever its
// own pyrokit.ini says, F6 on the host's ready screen changes them for
// both, and only the host keeps the change.
TEST(NetPlay, AJoiningMachinePlaysByTheHostsRulesAndSavesNone) {
    TempDir hostData, joinData, work;
    for (const TempDir* d : {&hostData, &joinData}) {
        CopyGameBitmaps(*d);
        WriteFile(*d / "Pyrokit.cfg", kStartCfg);
    }
    WriteFile(hostData / "pyrokit.ini", "[rules]\nsudden_death = 2\n");
    const std::string joinIni = "[rules]\nopen_corners = on\nsudden_death = 9\n";
    WriteFile(joinData / "pyrokit.ini", joinIni);
    WriteFile(work / "f6.keys", "5 down F6\n5 up F6\n");
    const std::string port = std::to_string(FreePort());
    const Game host =
        Start({"--headless", "--data-dir", hostData.path(), "--frames", "20", "--host", "--port", port, "--code",
               "c0d3c0d3", "--screen", "ready", "--input", "f6.keys", "--state", "3:h3.json", "--state", "20:h20.json"},
              work.path());
    UntilHosting(host);
    RunResult joiner = RunGame({"--headless", "--data-dir", joinData.path(), "--frames", "20", "--join", "127.0.0.1",
                                "--port", port, "--code", "c0d3c0d3", "--state", "3:j3.json", "--state", "20:j20.json"},
                               work.path());
    EXPECT_EQ(joiner.status, 0) << joiner.err;
    EXPECT_EQ(Wait(host), 0) << host->Err();
    for (const char* f : {"h3.json", "j3.json"})
        EXPECT_NE(ReadFile(work / f).find("\"Rules\":\"sudden_death:2\""), std::string::npos) << f;
    for (const char* f : {"h20.json", "j20.json"})
        EXPECT_NE(ReadFile(work / f).find("\"Rules\":\"open_corners,sudden_death:2\""), std::string::npos) << f;
    EXPECT_NE(ReadFile(hostData / "pyrokit.ini").find("open_corners = on"), std::string::npos);
    EXPECT_EQ(ReadFile(joinData / "pyrokit.ini"), joinIni);
}

// A stop signal while a joining machine waits for the host to start (a
// host of the test's own that never does) ends it at once with 128 + the
// signal, having opened and saved nothing.
TEST(NetPlay, ASignalEndsAJoiningMachinesWaitForTheStart) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir data, work;
        CopyGameBitmaps(data);
        WriteFile(data / "Pyrokit.cfg", kStartCfg);
        const uint16_t port = FreePort();
        auto ep = plat::net::Listen(port, 1, netpkt::kMaxPacketBytes);
        const Game joiner =
            Start({"--headless", "--data-dir", data.path(), "--join", "127.0.0.1", "--port", std::to_string(port),
                   "--code", "c0d3c0d3", "--trace", "t.txt", "--record", "d.txt", "--wav", "s.wav"},
                  work.path());
        bool hello = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!hello && std::chrono::steady_clock::now() < until) {
            plat::net::Event e;
            netpkt::Packet p;
            std::string why;
            hello = ep->Service(e, 5) && e.kind == plat::net::Event::Kind::Receive &&
                    netpkt::Decode(e.data.data(), e.data.size(), p, why) && p.type == netpkt::Type::Hello;
        }
        ASSERT_TRUE(hello) << joiner->Err();
        ::kill(joiner->pid(), sig);
        EXPECT_EQ(joiner->Wait(5), 128 + sig) << joiner->Err();
        EXPECT_EQ(apptest::ListDir(work.path()), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), kStartCfg);
        EXPECT_FALSE(fs::exists(data / "pyrokit.ini"));
    }
}

// The header's sizes of a WAV file: the file's, RIFF's and the data's.
std::array<size_t, 3> WavSizes(const std::string& path) {
    const std::string b = ReadFile(path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
        return v;
    };
    if (b.size() < 44) return {b.size(), 0, 0};
    return {b.size(), u32(4), u32(40)};
}

// A joining machine that stops sending frames but stays in touch: the host
// waits for it, and a stop signal then ends the host's run after the frame
// it has finished, every output closed and nothing saved.
TEST(NetPlay, ASignalEndsAHostWaitingForAStalledMachine) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host = Start({"--headless",    "--data-dir", data.path(), "--frames",
                             "600",           "--host",     "--port",    std::to_string(port),
                             "--code",        "c0d3c0d3",   "--seed",    "4",
                             "--input-delay", "2",          "--trace",   "t.txt",
                             "--record",      "d.txt",      "--wav",     "s.wav"},
                            work.path());
    UntilHosting(host);
    TestPeer peer(port);
    peer.lastFrame = 40;
    ASSERT_TRUE(peer.Serve(10, [&] { return peer.taken >= 40; })) << host->Err();
    // The host has every frame of the peer's up to 40 and waits for 41.
    peer.Serve(0.3, [] { return false; });
    EXPECT_LE(peer.hostHave, 40 + 2);
    ::kill(host->pid(), SIGTERM);
    // It ends (closing the connection first) while the machine it waits
    // for is still in touch.
    ASSERT_TRUE(peer.Serve(5, [&] { return peer.closed || Ended(host); })) << host->Err();
    ASSERT_EQ(host->Wait(5), 128 + SIGTERM) << host->Err();

    const std::string trace = ReadFile(work / "t.txt");
    EXPECT_NE(trace.rfind("signal SIGTERM\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.rfind("signal SIGTERM\n"), trace.size() - 15) << trace;
    const std::string demo = ReadFile(work / "d.txt");
    EXPECT_NE(demo.rfind("\nend "), std::string::npos) << demo;
    EXPECT_EQ(demo.find('\n', demo.rfind("\nend ") + 1), demo.size() - 1) << demo;
    const auto [file, riff, samples] = WavSizes(work / "s.wav");
    EXPECT_GT(samples, 0u);
    EXPECT_EQ(samples, file - 44);
    EXPECT_EQ(riff, file - 8);
    EXPECT_EQ(ReadFile(data / "Pyrokit.cfg"), kStartCfg);
    EXPECT_FALSE(fs::exists(data / "pyrokit.ini"));
    // The demo plays back alone to the frame the signal ended.
    RunResult back = RunGame({"--headless", "--data-dir", data.path(), "--playdemo", "d.txt"}, work.path());
    EXPECT_EQ(back.status, 0) << back.err;
}

// Guesses at the join code from one address, as fast as connections go:
// once one is wrong, none is looked at for a while (not even the right
// one), and the host tells of them once a second at most.
TEST(NetPlay, WrongJoinCodesAreSlowedAndToldOfOnceASecond) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host = Start({"--headless", "--data-dir", data.path(), "--frames", "5", "--host", "--port",
                             std::to_string(port), "--code", "right-code"},
                            work.path());
    UntilHosting(host);
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::string> answers;
    for (int i = 0; i < 30; ++i) {
        TestPeer guess(port, i == 29 ? "right-code" : "guess-" + std::to_string(i));
        guess.Serve(5, [&] { return !guess.refusal.empty(); });
        answers.push_back(guess.refusal);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(answers.front(), "wrong join code");
    EXPECT_EQ(answers.back(), "too many wrong join codes from this address: try again later");
    int looked = 0;
    for (const std::string& a : answers) looked += a == "wrong join code";
    EXPECT_LT(looked, 10);
    // Let the last line of the host's come, then count them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string err = host->Err();
    size_t lines = 0;
    for (size_t at = err.find("wrong join code"); at != std::string::npos; at = err.find("wrong join code", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(static_cast<double>(lines), seconds + 1) << err;
}

// A packet larger than the largest the protocol sends is refused by ENet
// before the game sees it; a small one after it on the other channel
// comes through.
TEST(NetPlay, APacketPastTheLargestIsNeverTaken) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host =
        Start({"--headless", "--data-dir", data.path(), "--host", "--port", std::to_string(port), "--code", "c0d3c0d3"},
              work.path());
    UntilHosting(host);
    auto ep = plat::net::Connect("127.0.0.1", port, 4 * netpkt::kMaxPacketBytes);
    const std::vector<uint8_t> big(netpkt::kMaxPacketBytes + 1, 'X'), small(2, 'X');
    bool sent = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sent && std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        if (ep->Service(e, 5) && e.kind == plat::net::Event::Kind::Connect) {
            ep->Send(0, big.data(), big.size(), true);
            ep->Flush();
            sent = true;
        }
    }
    ASSERT_TRUE(sent);
    // Every fragment of the large one goes out before the small one.
    until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (plat::net::Event e; std::chrono::steady_clock::now() < until;) ep->Service(e, 5);
    ep->Send(0, small.data(), small.size(), false);
    ep->Flush();
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host->Err().find("shorter than a packet's head") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        plat::net::Event e;
        ep->Service(e, 5);
    }
    const std::string err = host->Err();
    EXPECT_NE(err.find("dropped: shorter than a packet's head"), std::string::npos) << err;
    EXPECT_EQ(err.find("not a PYROKIT packet"), std::string::npos) << err;
    ::kill(host->pid(), SIGTERM);
    EXPECT_EQ(host->Wait(5), 128 + SIGTERM) << host->Err();
}

// A split of a frame the sender has not played is no split: the host
// drops it, writes no report and plays on.
TEST(NetPlay, ASplitOfAnUnplayedFrameIsDropped) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game host = Start({"--headless", "--data-dir", data.path(), "--frames", "60", "--host", "--port",
                             std::to_string(port), "--code", "c0d3c0d3", "--input-delay", "2"},
                            work.path());
    UntilHosting(host);
    TestPeer peer(port);
    ASSERT_TRUE(peer.Serve(10, [&] { return peer.started; })) << host->Err();
    netpkt::Packet split;
    split.type = netpkt::Type::Split;
    split.frame = INT32_MAX;
    peer.Send(split, true);
    EXPECT_EQ(peer.ServeUntilEnd(host, 20), 0) << host->Err();
    const std::string err = host->Err();
    EXPECT_NE(err.find("dropped: a split of a frame the machine has not played"), std::string::npos) << err;
    EXPECT_EQ(err.find("has split"), std::string::npos) << err;
    EXPECT_EQ(err.find("has left the session"), std::string::npos) << err;
    for (const std::string& name : apptest::ListDir(data.path())) EXPECT_NE(name.find("split-"), 0u) << name;
}

// A joining machine that plays along but never acknowledges the host's
// frames would have the host keep them all: past 600 frames owed it has
// left. One that acknowledges stays to the end.
TEST(NetPlay, AMachineThatNeverAcknowledgesIsDroppedPastTheBacklog) {
    for (bool acks : {true, false}) {
        SCOPED_TRACE(acks);
        TempDir data, work;
        CopyGameBitmaps(data);
        WriteFile(data / "Pyrokit.cfg", kStartCfg);
        const uint16_t port = FreePort();
        const Game host = Start({"--headless", "--data-dir", data.path(), "--frames", "1500", "--host", "--port",
                                 std::to_string(port), "--code", "c0d3c0d3", "--input-delay", "2"},
                                work.path());
        UntilHosting(host);
        TestPeer peer(port);
        peer.acks = acks;
        EXPECT_EQ(peer.ServeUntilEnd(host, 60), 0) << host->Err();
        const std::string err = host->Err();
        const size_t left = err.find("the machine of player 2 has left the session; its players let go after frame ");
        if (acks) {
            EXPECT_EQ(left, std::string::npos) << err;
            continue;
        }
        ASSERT_NE(left, std::string::npos) << err;
        // Dropped for what it owes, not for silence: it played along past the bound.
        const long frame = std::stol(err.substr(err.find("frame ", left) + 6));
        EXPECT_GT(frame, 550) << err;
        EXPECT_LT(frame, 1400) << err;
    }
}

}  // namespace
#endif
