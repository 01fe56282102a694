// What a computer player costs in a frame: the decision of a frame in which
// it acts (danger map, search, goals), in rounds of four computer players
// (the typical frame: states taken from such rounds) and in the heaviest
// frame the rules allow (the whole table of power-32 piercing bombs); and
// a frame in which it does not act, which only reads its step count.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "com/com_view.h"
#include "com/danger.h"
#include "com/decide.h"
#include "tournament/seeded_round.h"

namespace {

// The views of player 1's action frames in rounds of four computer players
// of strengths 1, 2, 3, 3, while player 1 lives; and the frames it lived.
int livedFrames = 0;
const std::vector<com::ComView>& TypicalViews() {
    static const std::vector<com::ComView> views = [] {
        std::vector<com::ComView> out;
        constexpr int kLevels[4] = {3, 2, 1, 3};
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            RoundState s = SeededRound(seed);
            com::ComView v;
            for (int frame = 0; frame < 6000; ++frame) {
                com::FillComView(s, v);
                if (v.man[0].dead) break;
                ++livedFrames;
                if (com::ActsThisFrame(v.man[0])) out.push_back(v);
                std::array<PlayerInput, 4> in{};
                for (int p = 1; p <= 4; ++p) in[p - 1].bits = com::Decide(v, p, kLevels[p - 1]);
                if (SimulateFrame(s, in, false) != FrameOutcome::Continue) break;
            }
        }
        return out;
    }();
    return views;
}

void BM_ComDecideTypical(benchmark::State& state) {
    const auto& views = TypicalViews();
    const int level = static_cast<int>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(com::Decide(views[i], 1, level));
        i = (i + 1) % views.size();
    }
    // The share of its frames in which the player acts: a frame's average
    // cost is this share of a decision.
    state.counters["acts"] = static_cast<double>(views.size()) / livedFrames;
}
BENCHMARK(BM_ComDecideTypical)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The worst of the typical views, each decided once per iteration: the
// slowest single decision the rounds above met.
void BM_ComDecideSlowestOfRounds(benchmark::State& state) {
    const auto& views = TypicalViews();
    static size_t slowest = [&] {
        size_t worst = 0;
        double most = 0;
        for (size_t k = 0; k < views.size(); ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < 3; ++r) benchmark::DoNotOptimize(com::Decide(views[k], 1, 3));
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (t > most) most = t, worst = k;
        }
        return worst;
    }();
    for (auto _ : state) benchmark::DoNotOptimize(com::Decide(views[slowest], 1, 3));
}
BENCHMARK(BM_ComDecideSlowestOfRounds)->Unit(benchmark::kMicrosecond);

// The heaviest frame: an open arena with every record of the table live,
// power-32 piercing bombs of all eight arms on every free cell, the player
// in a corner where its next action falls in this frame.
com::ComView HeaviestView(bool opponentBeside = false) {
    RoundState s = SeededRound(1);
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x) s.Terrain(x, y) = kFloor, s.Item(x, y) = 0;
    int no = 1;
    for (int y = 1; y < kMapHeight - 1 && no < kBombSlots; ++y)
        for (int x = 1; x < kMapWidth - 1 && no < kBombSlots; ++x) {
            if ((x <= 2 && y <= 2)) continue;  // room for player 1
            BombRecord& b = s.Bomb[no];
            b.Owner = 5;
            b.X = static_cast<uint8_t>(x);
            b.Y = static_cast<uint8_t>(y);
            b.Power = 32;
            b.Cross = b.Diagonal = b.Pierce = True;
            b.Reach.fill(99);
            b.Fuse = static_cast<int16_t>((no * 7) % 240);
            b.Kind = "KINGHYPER";
            s.BombNo(x, y) = static_cast<int16_t>(no++);
        }
    for (int p = 2; no < kBombSlots; ++p) {
        // The rest of the table stacked on the cells already holding one.
        BombRecord& b = s.Bomb[no];
        b = s.Bomb[p];
        b.Fuse = static_cast<int16_t>((no * 11) % 240);
        ++no;
    }
    s.BombCount = kBombSlots - 1;
    s.Man[1].X = s.Man[1].Y = 1;
    if (opponentBeside) s.Man[2].X = 2, s.Man[2].Y = 1;
    s.FrameTiming.StepCount[0] = static_cast<uint8_t>(s.Man[1].StepWait - 1);
    com::ComView v;
    com::FillComView(s, v);
    return v;
}

void BM_ComDecideHeaviest(benchmark::State& state) {
    static const com::ComView v = HeaviestView();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(com::Decide(v, 1, level));
    state.counters["bombs"] = static_cast<double>(v.bombs.size());
}
BENCHMARK(BM_ComDecideHeaviest)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The same frame with player 2 beside player 1, in the room left for it:
// strength 3 then also asks what the bombs it thinks of leave that
// opponent, and each such question builds a danger map of every bomb.
void BM_ComDecideHeaviestBeside(benchmark::State& state) {
    static const com::ComView v = HeaviestView(true);
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(com::Decide(v, 1, level));
}
BENCHMARK(BM_ComDecideHeaviestBeside)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// A frame in which the player does not act: its keys stay as they are.
void BM_ComDecideIdleFrame(benchmark::State& state) {
    com::ComView v = TypicalViews().front();
    v.man[0].stepCount = 0;
    v.man[0].stepWait = 12;
    for (auto _ : state) benchmark::DoNotOptimize(com::Decide(v, 1, 3));
}
BENCHMARK(BM_ComDecideIdleFrame);

// The view itself, filled from the round once per frame for all players.
void BM_ComFillView(benchmark::State& state) {
    RoundState s = SeededRound(3);
    com::ComView v;
    for (auto _ : state) {
        com::FillComView(s, v);
        benchmark::DoNotOptimize(v.terrain.data());
    }
}
BENCHMARK(BM_ComFillView)->Unit(benchmark::kMicrosecond);

}  // namespace
