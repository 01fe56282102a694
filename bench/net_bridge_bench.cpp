// A datagram's round trip between two ENet endpoints on this machine: over
// IPv4 straight into ENet, and over IPv6 through the bridge on both sides
// (platform/net/ipv6_bridge.cpp), which adds a loopback hop and a thread's
// wake-up each way on each side.
#ifdef PYROKIT_NET
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/net.h"

namespace {

// A UDP port free on 127.0.0.1 and ::1 just now.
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

// Services `ep` until an event of `kind` comes (at most two seconds).
bool Await(plat::net::Endpoint& ep, plat::net::Event::Kind kind) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    plat::net::Event e;
    while (std::chrono::steady_clock::now() < until)
        if (ep.Service(e, 0) && e.kind == kind) return true;
    return false;
}

void RoundTrip(benchmark::State& state, const char* address) {
    const uint16_t port = FreePort();
    auto host = plat::net::Listen(port, 1, 1024);
    auto join = plat::net::Connect(address, port, 1024);
    // Each side services the other's handshake in turn.
    bool up = false;
    for (int i = 0; i < 2000 && !up; ++i) {
        plat::net::Event e;
        host->Service(e, 1);
        up = join->Service(e, 1) && e.kind == plat::net::Event::Kind::Connect;
    }
    if (!up) {
        state.SkipWithError("no connection");
        return;
    }
    const uint8_t bytes[16] = {1, 2, 3};
    for (auto _ : state) {
        join->Send(0, bytes, sizeof bytes, false);
        join->Flush();
        if (!Await(*host, plat::net::Event::Kind::Receive)) {
            state.SkipWithError("lost");
            break;
        }
        host->Send(0, bytes, sizeof bytes, false);
        host->Flush();
        if (!Await(*join, plat::net::Event::Kind::Receive)) {
            state.SkipWithError("lost");
            break;
        }
    }
}

void BM_NetRoundTripIpv4(benchmark::State& state) { RoundTrip(state, "127.0.0.1"); }
BENCHMARK(BM_NetRoundTripIpv4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NetRoundTripIpv6(benchmark::State& state) { RoundTrip(state, "::1"); }
BENCHMARK(BM_NetRoundTripIpv6)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
#endif
