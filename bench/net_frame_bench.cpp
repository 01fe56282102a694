// What network play adds to every frame: the host's input packet to a
// joining machine written and read (three machines' batches since its last
// acknowledgement, a few key events among them), the round's checksum that
// goes with each batch, and the state dump each machine keeps of its recent
// frames for the report of a split.
#ifdef PYROKIT_NET
#include <benchmark/benchmark.h>

#include "app/net/netpacket.h"
#include "app/record/automation.h"
#include "bench_battle.h"
#include "round/round_state.h"

namespace {

netpkt::Packet HostPacket() {
    netpkt::Packet p;
    p.type = netpkt::Type::Input;
    for (uint8_t o = 0; o < 3; ++o) {
        netpkt::Section s;
        s.origin = o;
        s.first = 1000;
        s.batches.resize(3);
        s.batches[1].keys = {{0x45, true, 0}, {0x09, false, 1}};
        for (size_t f = 0; f < 3; ++f) {
            s.batches[f].hasSum = true;
            s.batches[f].sumFrame = 998 + static_cast<uint32_t>(f);
            s.batches[f].sum = 0x9e3779b97f4a7c15ull * (f + 1);
        }
        p.sections.push_back(s);
    }
    p.acks = {{0, 1002}, {1, 1001}, {2, 1002}, {3, 1000}};
    return p;
}

void BM_NetEncodeInput(benchmark::State& state) {
    const netpkt::Packet p = HostPacket();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> b = netpkt::Encode(p);
        bytes = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NetEncodeInput);

void BM_NetDecodeInput(benchmark::State& state) {
    const std::vector<uint8_t> b = netpkt::Encode(HostPacket());
    netpkt::Packet p;
    std::string why;
    for (auto _ : state) {
        const bool ok = netpkt::Decode(b.data(), b.size(), p, why);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_NetDecodeInput);

void BM_NetChecksum(benchmark::State& state) {
    if (!OpenBenchBattle()) {
        state.SkipWithError("no game data in " PYROKIT_GAME_DIR);
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(RoundChecksum(Round()));
}
BENCHMARK(BM_NetChecksum);

void BM_NetFrameState(benchmark::State& state) {
    if (!OpenBenchBattle()) {
        state.SkipWithError("no game data in " PYROKIT_GAME_DIR);
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::string s = StateJson();
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NetFrameState);

}  // namespace
#endif
