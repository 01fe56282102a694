// A packet's round trip between two machines on this computer: over ENet
// (UDP on loopback), over a WebRTC data channel (on loopback, set up
// through a room on tools/room-server's mosquitto) and over the same with
// coturn as the only path. One 64-byte packet goes out unreliably, the
// other side sends it straight back on the same channel, and the next goes
// when it is in; the time is the round trip, with its median and 99th
// percentile as counters. Without the room servers the data channels'
// rows are skipped with the reason.
#ifdef PYROKIT_NET
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/room_servers.h"
#include "platform/net.h"
#ifdef PYROKIT_WEBRTC
#include "platform/online.h"
#include "platform/room_code.h"
#endif

namespace {

using plat::net::Endpoint;
using plat::net::Event;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxPacket = 32 * 1024;

// Two endpoints, connected; the second sends back whatever it is sent.
struct Pair {
    std::unique_ptr<Endpoint> a, b;
    int peerOfA = 0;  // a's number for b
    std::thread echo;
    std::atomic<bool> stop{false};
    std::string failure;

    void Start() {
        echo = std::thread([this] {
            Event e;
            while (!stop) {
                if (!b->Service(e, 2)) continue;
                if (e.kind == Event::Kind::Receive) {
                    b->Send(e.peer, e.data.data(), e.data.size(), e.reliable);
                    b->Flush();
                }
            }
        });
    }
    ~Pair() {
        stop = true;
        if (echo.joinable()) echo.join();
    }
};

bool Connect(Pair& p, int seconds) {
    bool aIn = false, bIn = false;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    Event e;
    while (Clock::now() < end && !(aIn && bIn)) {
        while (p.a->Service(e, 0))
            if (e.kind == Event::Kind::Connect) {
                aIn = true;
                p.peerOfA = e.peer;
            }
        while (p.b->Service(e, 0))
            if (e.kind == Event::Kind::Connect) bIn = true;
        p.a->WaitForData(2);
    }
    return aIn && bIn;
}

void RoundTrips(benchmark::State& state, Pair* p) {
    if (p == nullptr || !p->failure.empty()) {
        state.SkipWithError(p == nullptr ? "no pair" : p->failure.c_str());
        return;
    }
    std::vector<uint8_t> packet(64, 0x5A);
    std::vector<double> us;
    Event e;
    for (auto _ : state) {
        const auto sent = Clock::now();
        p->a->Send(p->peerOfA, packet.data(), packet.size(), false);
        p->a->Flush();
        bool back = false;
        const auto end = sent + std::chrono::seconds(1);
        while (!back && Clock::now() < end)
            if (p->a->Service(e, 1) && e.kind == Event::Kind::Receive) back = true;
        if (!back) {
            state.SkipWithError("a packet did not come back within a second");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

Pair* EnetPair() {
    static std::unique_ptr<Pair> pair = [] {
        auto p = std::make_unique<Pair>();
        const int port = roomtest::FreePort();
        p->b = plat::net::Listen(static_cast<uint16_t>(port), 1, kMaxPacket);
        p->a = plat::net::Connect("127.0.0.1", static_cast<uint16_t>(port), kMaxPacket);
        if (!Connect(*p, 10)) p->failure = "ENet did not connect on loopback";
        else p->Start();
        return p;
    }();
    return pair.get();
}

void BM_RoundTripEnet(benchmark::State& state) { RoundTrips(state, EnetPair()); }
BENCHMARK(BM_RoundTripEnet)->UseRealTime()->Iterations(2000);

#ifdef PYROKIT_WEBRTC
roomtest::RoomServers& Servers() {
    static roomtest::RoomServers servers(std::string(PYROKIT_FIXTURES) + "/../../tools/room-server");
    return servers;
}

std::unique_ptr<Pair> RoomPair(bool relayOnly) {
    auto p = std::make_unique<Pair>();
    roomtest::RoomServers& s = Servers();
    if (!s.up) {
        p->failure = s.skipped ? s.Why() : "the room servers did not start: " + s.Why();
        return p;
    }
    plat::net::RoomOptions o;
    o.broker = s.Broker();
    o.room = plat::room::MakeRoomCode();
    o.loopback = true;
    plat::net::RoomOptions host = o, guest = o;
    if (relayOnly) {
        host.turn = s.Turn("host");
        guest.turn = s.Turn("guest");
        host.relayOnly = guest.relayOnly = true;
    }
    // The joining machine times the round trips; the host echoes.
    p->b = plat::net::HostRoom(host, 1, kMaxPacket);
    p->a = plat::net::JoinRoom(guest, kMaxPacket);
    if (!Connect(*p, 30)) p->failure = "the data channels did not open";
    else p->Start();
    return p;
}

void BM_RoundTripDataChannel(benchmark::State& state) {
    static std::unique_ptr<Pair> pair = RoomPair(false);
    RoundTrips(state, pair.get());
}
BENCHMARK(BM_RoundTripDataChannel)->UseRealTime()->Iterations(2000);

void BM_RoundTripDataChannelThroughTurn(benchmark::State& state) {
    static std::unique_ptr<Pair> pair = RoomPair(true);
    RoundTrips(state, pair.get());
}
BENCHMARK(BM_RoundTripDataChannelThroughTurn)->UseRealTime()->Iterations(2000);
#endif

}  // namespace
#endif  // PYROKIT_NET
