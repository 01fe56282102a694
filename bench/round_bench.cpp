// The round as a value: the size of its record, a snapshot and a restore,
// its checksum, and frames of the rules without drawing - a round as it is
// usually played, with random keys for the four players.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include "round/round_frame.h"
#include "round/round_state.h"
#include "tournament/seeded_round.h"

namespace {

// A round set up from a fixed seed with the default round options, and
// played for `frames` frames of random keys.
RoundState PlayedRound(int frames, std::mt19937& rng);

std::array<PlayerInput, 4> RandomInputs(std::mt19937& rng, std::array<PlayerInput, 4>& held) {
    for (PlayerInput& in : held) {
        if (rng() % 8 != 0) continue;
        const uint32_t r = rng() % 6;
        in.bits = r < 4 ? static_cast<uint8_t>(1u << r) : 0;
        if (rng() % 4 == 0) in.bits |= PlayerInput::Bomb;
    }
    return held;
}

RoundState PlayedRound(int frames, std::mt19937& rng) {
    RoundState s = SeededRound(12345);
    std::array<PlayerInput, 4> held{};
    for (int f = 0; f < frames; ++f)
        if (SimulateFrame(s, RandomInputs(rng, held), false) != FrameOutcome::Continue) s = SeededRound(12345);
    return s;
}

void BM_RoundRecordSize(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sizeof(RoundState));
    state.SetLabel(std::to_string(sizeof(RoundState)) + " bytes");
}
BENCHMARK(BM_RoundRecordSize);

// A snapshot of a round in play and the round restored from it.
void BM_SnapshotAndRestore(benchmark::State& state) {
    std::mt19937 rng(1);
    auto live = std::make_unique<RoundState>(PlayedRound(600, rng));
    auto snapshot = std::make_unique<RoundState>();
    for (auto _ : state) {
        *snapshot = *live;
        benchmark::ClobberMemory();
        *live = *snapshot;
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = sizeof(RoundState);
}
BENCHMARK(BM_SnapshotAndRestore);

void BM_RoundChecksum(benchmark::State& state) {
    std::mt19937 rng(2);
    const auto s = std::make_unique<RoundState>(PlayedRound(600, rng));
    for (auto _ : state) benchmark::DoNotOptimize(RoundChecksum(*s));
}
BENCHMARK(BM_RoundChecksum);

// Frames of rounds as they are usually played: random keys, bombs and
// blasts, items picked up; a round that ends starts again from its set-up
// (counted in, once per round).
void BM_SimulateTypicalFrame(benchmark::State& state) {
    std::mt19937 rng(3);
    auto s = std::make_unique<RoundState>(PlayedRound(300, rng));
    const auto start = std::make_unique<RoundState>(*s);
    std::array<PlayerInput, 4> held{};
    int frames = 0;
    double bombs = 0, restarts = 0;
    for (auto _ : state) {
        if (SimulateFrame(*s, RandomInputs(rng, held), false) != FrameOutcome::Continue || ++frames == 3000) {
            *s = *start;
            frames = 0;
            ++restarts;
        }
        bombs += s->BombCount;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bombs"] = bombs / n;  // live bombs, on average
    state.counters["rounds"] = restarts;  // rounds begun again
}
BENCHMARK(BM_SimulateTypicalFrame);

}  // namespace
