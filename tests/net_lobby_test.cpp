// The session before its start and around it: the session screen's pixels
// on the host and on joining machines (IPv4 and IPv6 alike), the machines
// in as the host tells them, the addresses --join takes, and what the
// window's title says during play.
#ifdef PYROKIT_NET
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/net/netpacket.h"
#include "app/net/netwait.h"
#include "app/record/demo.h"
#include "app/start/options.h"
#include "app_support.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/window.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::Picture;
using apptest::ReadFile;
using apptest::ReadPng;
using apptest::TempDir;
using apptest::WriteFile;
using netpkt::Packet;
using netpkt::Type;

// Speed 3: the title hands over to the menu at frame 75.
constexpr const char* kStartCfg = "V01L93\r\n 3 \r\nTrue\r\n";

// A UDP port free on both 127.0.0.1 and ::1 just now.
uint16_t FreePort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        const int fd6 = ::socket(AF_INET6, SOCK_DGRAM, 0);
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_addr = in6addr_any;
        b.sin6_port = a.sin_port;
        const int on = 1;
        ::setsockopt(fd6, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        const bool free6 = ::bind(fd6, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;
        ::close(fd6);
        ::close(fd);
        if (free6) return ntohs(a.sin_port);
    }
    return 0;
}

using Game = std::unique_ptr<apptest::RunningGame>;

Game Start(const std::vector<std::string>& args, const std::string& cwd) {
    return std::make_unique<apptest::RunningGame>(args, cwd);
}

int Wait(const Game& g) { return g->Wait(60).value_or(-1000); }

// Until the game's standard error (or output) says `what` (at most ten seconds).
void Until(const Game& g, const std::string& what, bool out = false) {
    for (int i = 0; i < 2000 && (out ? g->Out() : g->Err()).find(what) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The pixels of one colour in a box of the logical screen (y from the top
// of the 640 x 480 picture).
int Count(const Picture& p, int x0, int y0, int x1, int y1, std::array<int, 3> colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.At(x, y) == colour;
    return n;
}

std::vector<uint8_t> Box(const Picture& p, int x0, int y0, int x1, int y1) {
    std::vector<uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c : p.At(x, y)) out.push_back(static_cast<uint8_t>(c));
    return out;
}

constexpr std::array<int, 3> kGreen{0, 255, 0}, kRed{255, 0, 0}, kBlue{0, 164, 255}, kYellow{255, 255, 0};
// The screen's places on the 640 x 480 picture (the playfield 40 lines down).
constexpr int kTop = 40, kValueX = 192, kCodeY = kTop + 190, kRowY = kTop + 280, kRowGap = 20;

int RowColour(const Picture& p, int row, std::array<int, 3> colour) {
    const int y = kRowY + kRowGap * row;
    return Count(p, kValueX, y, 632, y + 16, colour);
}

// The host waits for three machines; one joins over IPv4 with its port in
// the address, one over IPv6 as a bare ::1. Each screen is taken as the
// machines come in, and the session then plays its frames alike on all.
TEST(NetLobby, TheSessionScreenShowsTheCodeAndTheMachinesAsTheyComeOverEitherProtocol) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const std::string p = std::to_string(port);
    auto common = [&](const std::string& name) {
        return std::vector<std::string>{
            "--headless", "--data-dir",           data.path(), "--frames",     "90", "--code", "ABCD2345",
            "--state",    "90:" + name + ".json", "--trace",   name + ".trace"};
    };
    std::vector<std::string> host = common("host");
    host.insert(host.end(), {"--host", "--port", p, "--machines", "3", "--seed", "5", "--session-screenshot",
                             "1:h1.png", "--session-screenshot", "2:h2.png", "--session-screenshot", "3:h3.png"});
    const Game h = Start(host, work.path());
    Until(h, "hosting on UDP port", true);
    // The host says its port before it first draws the session screen: a
    // machine let in before that would leave no picture of the host alone.
    auto shown = [&](const std::string& shot) {
        for (int i = 0; i < 2000 && ::access((work / shot).c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    shown("h1.png");
    std::vector<std::string> first = common("j1");
    first.insert(first.end(), {"--join", "127.0.0.1:" + p, "--players", "2", "--session-screenshot", "2:j2.png"});
    const Game j1 = Start(first, work.path());
    Until(h, "joins as player 2");
    // And both have shown the two machines before the third comes in.
    shown("h2.png");
    shown("j2.png");
    std::vector<std::string> second = common("j2");
    second.insert(second.end(), {"--join", "::1", "--port", p, "--players", "3,4", "--session-screenshot", "3:j3.png"});
    const Game j2 = Start(second, work.path());
    EXPECT_EQ(Wait(h), 0) << h->Err();
    EXPECT_EQ(Wait(j1), 0) << j1->Err();
    EXPECT_EQ(Wait(j2), 0) << j2->Err();
    // The host names the IPv6 machine by its own address.
    EXPECT_NE(h->Err().find("the machine at [::1]:"), std::string::npos) << h->Err();
    EXPECT_NE(h->Err().find("joins as player 3, 4"), std::string::npos) << h->Err();

    const Picture h1 = ReadPng(work / "h1.png"), h2 = ReadPng(work / "h2.png");
    const Picture h3 = ReadPng(work / "h3.png");
    const Picture s2 = ReadPng(work / "j2.png"), s3 = ReadPng(work / "j3.png");
    for (const Picture* shot : {&h1, &h2, &h3, &s2, &s3}) {
        ASSERT_EQ(shot->width, 640);
        ASSERT_EQ(shot->height, 480);
        // The code in large yellow letters, the same on every machine.
        EXPECT_GT(Count(*shot, kValueX, kCodeY - 16, 632, kCodeY + 48, kYellow), 2000);
        EXPECT_EQ(Box(*shot, kValueX, kCodeY - 16, 632, kCodeY + 48), Box(h1, kValueX, kCodeY - 16, 632, kCodeY + 48));
        // The host's row: player 1 in green.
        EXPECT_GT(RowColour(*shot, 0, kGreen), 50);
    }
    // Alone, the host shows two empty rows; then player 2 in red; then 3 and 4.
    EXPECT_EQ(RowColour(h1, 1, kRed), 0);
    EXPECT_EQ(RowColour(h1, 2, kBlue) + RowColour(h1, 2, kYellow), 0);
    for (const Picture* shot : {&h2, &s2}) {
        EXPECT_GT(RowColour(*shot, 1, kRed), 30);
        EXPECT_EQ(RowColour(*shot, 2, kBlue) + RowColour(*shot, 2, kYellow), 0);
    }
    for (const Picture* shot : {&h3, &s3}) {
        EXPECT_GT(RowColour(*shot, 1, kRed), 30);
        EXPECT_GT(RowColour(*shot, 2, kBlue), 30);
        EXPECT_GT(RowColour(*shot, 2, kYellow), 30);
    }
    // The host's screen and a joining one's differ in their heading and
    // address lines (and the status, which is the moment's) only.
    EXPECT_EQ(Box(h3, 0, kTop + 160, 640, kTop + 256), Box(s3, 0, kTop + 160, 640, kTop + 256));
    EXPECT_EQ(Box(h3, 0, kTop + 256, kValueX, kTop + 272), Box(s3, 0, kTop + 256, kValueX, kTop + 272));
    EXPECT_EQ(Box(h3, 0, kTop + 272, 640, kTop + 400), Box(s3, 0, kTop + 272, 640, kTop + 400));
    EXPECT_NE(Box(h3, 0, kTop + 50, 640, kTop + 160), Box(s3, 0, kTop + 50, 640, kTop + 160));

    // The frames after the screen are the session's own, alike everywhere.
    const std::string trace = ReadFile(work / "host.trace"), state = ReadFile(work / "host.json");
    EXPECT_NE(trace.find("screen R_Title"), std::string::npos);
    EXPECT_EQ(trace.find("R_NetSession"), std::string::npos);
    for (const char* name : {"j1", "j2"}) {
        EXPECT_EQ(ReadFile(work / (std::string(name) + ".trace")), trace) << name;
        EXPECT_EQ(ReadFile(work / (std::string(name) + ".json")), state) << name;
    }
}

// Two machines over IPv6 alone, the port in brackets' form: the session
// plays a round's keys to the same end on both.
TEST(NetLobby, ASessionOverIpv6EndsAlikeOnBothMachines) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    WriteFile(work / "host.keys", "84 down ENTER\n84 up ENTER\n86 down ENTER\n86 up ENTER\n100 down TAB\n101 up TAB\n");
    WriteFile(work / "join.keys", "120 down K\n150 up K\n151 down SPACE\n152 up SPACE\n");
    auto common = [&](const std::string& name) {
        return std::vector<std::string>{"--headless",  "--data-dir",    data.path(),
                                        "--frames",    "300",           "--code",
                                        "v6v6v6v6",    "--state",       "300:" + name + ".json",
                                        "--trace",     name + ".trace", "--input",
                                        name + ".keys"};
    };
    std::vector<std::string> host = common("host");
    host.insert(host.end(), {"--host", "--port", std::to_string(port), "--seed", "9"});
    const Game h = Start(host, work.path());
    Until(h, "hosting on UDP port", true);
    std::vector<std::string> join = common("join");
    join.insert(join.end(), {"--join", "[::1]:" + std::to_string(port)});
    const Game j = Start(join, work.path());
    EXPECT_EQ(Wait(h), 0) << h->Err();
    EXPECT_EQ(Wait(j), 0) << j->Err();
    const std::string trace = ReadFile(work / "host.trace");
    EXPECT_NE(trace.find("screen R_Battle"), std::string::npos) << trace;
    EXPECT_EQ(ReadFile(work / "join.trace"), trace);
    EXPECT_EQ(ReadFile(work / "join.json"), ReadFile(work / "host.json"));
}

// A session screenshot that cannot be written is said, and fails the run at its end.
TEST(NetLobby, ASessionScreenshotThatCannotBeWrittenFailsTheRun) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const std::string port = std::to_string(FreePort());
    const Game h = Start({"--headless", "--data-dir", data.path(), "--frames", "3", "--host", "--port", port, "--code",
                          "c0d3c0d3", "--session-screenshot", "1:no/such/folder/h.png"},
                         work.path());
    Until(h, "hosting on UDP port", true);
    const Game j = Start({"--headless", "--data-dir", data.path(), "--frames", "3", "--join", "localhost", "--port",
                          port, "--code", "c0d3c0d3"},
                         work.path());
    EXPECT_EQ(Wait(h), 1) << h->Err();
    EXPECT_EQ(Wait(j), 0) << j->Err();
    EXPECT_NE(h->Err().find("--session-screenshot 1:no/such/folder/h.png"), std::string::npos) << h->Err();
}

// Two machines say hello at once to a host that waits for one: the host
// takes one of them and answers the other that the session has begun, and
// the machines in it never count more than it waited for.
TEST(NetLobby, AHostTakesNoMoreMachinesThanItWaitsForWhenHellosComeAtOnce) {
    TempDir data, work;
    CopyGameBitmaps(data);
    WriteFile(data / "Pyrokit.cfg", kStartCfg);
    const uint16_t port = FreePort();
    const Game h = Start({"--headless", "--data-dir", data.path(), "--host", "--port", std::to_string(port), "--code",
                          "c0d3c0d3", "--frames", "3"},
                         work.path());
    Until(h, "hosting on UDP port", true);
    std::unique_ptr<plat::net::Endpoint> ep[2] = {plat::net::Connect("127.0.0.1", port, netpkt::kMaxPacketBytes),
                                                  plat::net::Connect("::1", port, netpkt::kMaxPacketBytes)};
    bool connected[2] = {false, false};
    std::string said[2];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!connected[0] || !connected[1]) && std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 2; ++i) {
            plat::net::Event e;
            if (ep[i]->Service(e, 1) && e.kind == plat::net::Event::Kind::Connect) connected[i] = true;
        }
    ASSERT_TRUE(connected[0] && connected[1]);
    // Both hellos go out before the host has looked again.
    for (int i = 0; i < 2; ++i) {
        Packet hello;
        hello.type = Type::Hello;
        hello.version = VersionText().substr(0, VersionText().size() - 1);
        hello.demoFormat = DemoFormat();
        hello.code = "c0d3c0d3";
        const std::vector<uint8_t> b = netpkt::Encode(hello);
        ep[i]->Send(0, b.data(), b.size(), true);
    }
    ep[0]->Flush();
    ep[1]->Flush();
    while ((said[0].empty() || said[1].empty()) && std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 2; ++i) {
            plat::net::Event e;
            if (!ep[i]->Service(e, 1)) continue;
            if (e.kind == plat::net::Event::Kind::Disconnect && said[i].empty()) said[i] = "closed";
            if (e.kind != plat::net::Event::Kind::Receive) continue;
            Packet p;
            std::string why;
            ASSERT_TRUE(netpkt::Decode(e.data.data(), e.data.size(), p, why)) << why;
            if (p.type == Type::Lobby) {
                EXPECT_LE(p.slotMasks.size(), 2u);
            }
            if (p.type == Type::Start) {
                said[i] = "start";
                EXPECT_EQ(p.slotMasks.size(), 2u);
            }
            if (p.type == Type::Refuse && said[i].empty()) said[i] = p.reason;
        }
    EXPECT_TRUE((said[0] == "start") != (said[1] == "start")) << said[0] << " / " << said[1];
    EXPECT_TRUE(said[0] == "the session has begun" || said[1] == "the session has begun")
        << said[0] << " / " << said[1];
}

// What the session screen saw pressed is no key of the session's: at the
// start every key held, by the keyboard or a pad, is let go without a word
// to any screen, and what was still queued is dropped.
TEST(NetLobby, TheKeysOfTheSessionScreenAreForgottenAtTheStart) {
    plat::ResetWindowSystem();
    plat::QueueKeyEvent({true, plat::vk::Enter});
    plat::QueueKeyEvent({true, 'U', 2});
    plat::DoEvents();
    ASSERT_TRUE(plat::KeyHeld(plat::vk::Enter));
    ASSERT_TRUE(plat::KeyHeldBy('U', 2));
    plat::QueueKeyEvent({true, plat::vk::Space});
    plat::ForgetKeys();
    plat::DoEvents();
    std::array<uint8_t, 256> table{};
    plat::GetKeyboardState(table);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(table[static_cast<size_t>(k)], 0) << k;
    // A key pressed again after it is a new press.
    plat::QueueKeyEvent({true, plat::vk::Enter});
    plat::DoEvents();
    EXPECT_TRUE(plat::KeyHeld(plat::vk::Enter));
    plat::ResetWindowSystem();
}

TEST(NetLobby, TheMachinesInReadBackAndWhatNoSessionCanBeIsRefused) {
    Packet p;
    p.type = Type::Lobby;
    p.wanted = 4;
    p.slotMasks = {0x1, 0x6, 0x8};
    const std::vector<uint8_t> bytes = netpkt::Encode(p);
    Packet back;
    std::string why;
    ASSERT_TRUE(netpkt::Decode(bytes.data(), bytes.size(), back, why)) << why;
    EXPECT_EQ(back, p);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(netpkt::Decode(bytes.data(), n, back, why)) << n;
    struct Case {
        uint8_t wanted;
        std::vector<uint8_t> masks;
        const char* says;
    };
    const Case cases[] = {
        {1, {0x1}, "a session of 1 machines"},
        {5, {0x1}, "a session of 5 machines"},
        {2, {}, "0 machines in, of 2"},
        {2, {0x1, 0x2, 0x4}, "3 machines in, of 2"},
        {3, {0x1, 0x0}, "a machine without players"},
        {3, {0x1, 0x10}, "past player 4"},
        {3, {0x3, 0x2}, "a player taken by two machines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Packet bad;
        bad.type = Type::Lobby;
        bad.wanted = c.wanted;
        bad.slotMasks = c.masks;
        const std::vector<uint8_t> b = netpkt::Encode(bad);
        EXPECT_FALSE(netpkt::Decode(b.data(), b.size(), back, why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(NetLobby, JoinAddressesInEveryForm) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        std::optional<uint16_t> port;
    };
    const Case cases[] = {
        {"localhost", true, "localhost", std::nullopt},
        {"game.example.org:7792", true, "game.example.org", 7792},
        {"127.0.0.1", true, "127.0.0.1", std::nullopt},
        {"127.0.0.1:7792", true, "127.0.0.1", 7792},
        {"::1", true, "::1", std::nullopt},
        {"2001:db8::7", true, "2001:db8::7", std::nullopt},
        {"[::1]", true, "::1", std::nullopt},
        {"[::1]:7792", true, "::1", 7792},
        {"[2001:db8::7]:1", true, "2001:db8::7", 1},
        {"", false, "", std::nullopt},
        {":7792", false, "", std::nullopt},
        {"host:", false, "", std::nullopt},
        {"host:0", false, "", std::nullopt},
        {"host:65536", false, "", std::nullopt},
        {"host:77x", false, "", std::nullopt},
        {"[::1", false, "", std::nullopt},
        {"[::1]7792", false, "", std::nullopt},
        {"[host]:7792", false, "", std::nullopt},
        {"[]:7792", false, "", std::nullopt},
        {"a b", false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host, why;
        std::optional<uint16_t> port;
        EXPECT_EQ(SplitJoinAddress(c.text, host, port, why), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    EXPECT_EQ(HostPortText("::1", 7791), "[::1]:7791");
    EXPECT_EQ(HostPortText("192.0.2.1", 7791), "192.0.2.1:7791");
    // The port in the address and --port must agree where both are given.
    const ParsedCommandLine clash = ParseCommandLine({"--join", "[::1]:7792", "--port", "7793", "--code", "c0d3c0d3"});
    EXPECT_EQ(clash.action, ParsedCommandLine::Action::Error);
    EXPECT_NE(clash.error.find("--port 7793 and the port of --join [::1]:7792 differ"), std::string::npos)
        << clash.error;
    const ParsedCommandLine same = ParseCommandLine({"--join", "[::1]:7792", "--port", "7792", "--code", "c0d3c0d3"});
    EXPECT_EQ(same.action, ParsedCommandLine::Action::Run) << same.error;
    const ParsedCommandLine many = ParseCommandLine({"--host", "--session-screenshot", "5:x.png"});
    EXPECT_EQ(many.action, ParsedCommandLine::Action::Error);
    const ParsedCommandLine alone = ParseCommandLine({"--session-screenshot", "1:x.png"});
    EXPECT_EQ(alone.action, ParsedCommandLine::Action::Error);
}

TEST(NetLobby, TheTitleNamesThePlayersWhoseInputTheWaitIsFor) {
    // Machines: the host (player 1), player 2's, players 3 and 4's.
    auto view = [](int64_t host, int64_t two, int64_t three, int64_t hostHasTwo, int64_t hostHasThree) {
        return std::vector<WaitView>{
            {0x1, false, host, host}, {0x2, false, two, hostHasTwo}, {0xC, false, three, hostHasThree}};
    };
    struct Case {
        const char* what;
        std::vector<WaitView> machines;
        int me;
        bool hostSilent;
        uint8_t whom;
    };
    const Case cases[] = {
        {"the host waits for the one machine behind", view(10, 9, 10, 0, 0), 0, false, 0x2},
        {"the host waits for both behind", view(10, 9, 9, 0, 0), 0, false, 0xE},
        {"a joiner waits for a machine the host lacks too", view(10, 10, 9, 10, 9), 1, false, 0xC},
        {"a joiner waits for the host's own input", view(9, 10, 10, 10, 10), 1, false, 0x1},
        {"a joiner waits for input the host has but has not passed on", view(10, 10, 9, 10, 10), 1, false, 0x1},
        // The host killed: every missing input is the host's to bring, and
        // the machine whose input the host was last seen without is not named.
        {"a silent host is the one waited for", view(9, 10, 9, 10, 8), 1, true, 0x1},
        {"a silent host, seen from players 3 and 4", view(9, 9, 10, 8, 10), 2, true, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayersWaitedFor(c.machines, c.me, c.me == 0, c.hostSilent, 10), c.whom);
    }
    std::vector<WaitView> left = view(10, 9, 10, 0, 0);
    left[1].left = true;
    EXPECT_EQ(PlayersWaitedFor(left, 0, true, false, 10), 0);

    EXPECT_EQ(SessionTitle(42, 2, 0), "PYROKIT  42 ms, delay 2");
    EXPECT_EQ(SessionTitle(180, 8, 0x4), "PYROKIT  180 ms, delay 8 (waiting for player 3)");
    EXPECT_EQ(SessionTitle(0, 1, 0xA), "PYROKIT  0 ms, delay 1 (waiting for players 2, 4)");
    EXPECT_EQ(kNamedWaitSeconds, 0.25);
}

}  // namespace
#endif
