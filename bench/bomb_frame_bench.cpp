// What the bombs cost in a battle frame: the heaviest frame the rules allow
// (the whole table of power-32 piercing bombs with all eight arms at their
// full length) and a mid-round one (a dozen bombs, two of them blowing),
// each as a time and against a plain copy of the frame's 307200 bytes.
//
// The bombs are put back to the same moment of their lives before every
// frame, so each iteration composes the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/media/display.h"
#include "battle/frame.h"
#include "battle/input.h"
#include "battle/state.h"
#include "bench_battle.h"
#include "bombs/bombs.h"
#include "round/round_frame.h"
#include "round/step.h"

namespace {

// Nanoseconds of one plain copy of the frame's bytes, measured once.
double CopyNanos() {
    static const double ns = [] {
        std::vector<uint8_t> from(307200, 20), to(307200);
        constexpr int reps = 2000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < reps; ++k) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
    }();
    return ns;
}

enum class Scene { Heaviest, Typical };

// The moment of a bomb's life that each iteration starts from.
struct Moment {
    int16_t fuse, radius, burntOut;
    float growPace;
    std::array<uint8_t, 8> reach;
    uint8_t x, y;
};

struct Prepared {
    std::vector<Moment> bombs;  // index = record number
    int16_t map[kMapHeight][kMapWidth][3];
};

void PutBomb(BattleState& s, uint8_t owner, int x, int y, const char* kind, int16_t fuse, int16_t radius) {
    s.Man[owner].Bombs = 99;
    CreateBomb(s, owner, static_cast<int16_t>(x), static_cast<int16_t>(y), kind);
    BombRecord& b = s.Bomb[s.BombNo(x, y)];
    b.Fuse = fuse;
    b.Radius = radius;
}

Prepared Prepare(Scene scene) {
    BattleState& s = Battle();
    const int16_t blowing = 21 * 12 + 5;
    if (scene == Scene::Heaviest) {
        // Open floor, so every arm runs to the border; the front one step
        // short of ring 32, so this frame's step burns all 33 rings.
        for (int y = 1; y < kMapHeight - 1; ++y)
            for (int x = 1; x < kMapWidth - 1; ++x) s.Terrain(x, y) = s.Item(x, y) = 0;
        for (int j = 1; j < kBombSlots; ++j) {
            const int c = (j - 1) % (33 * 17);
            PutBomb(s, 5, 1 + c % 33, 1 + c / 33, "KINGHYPER", blowing, 31);
        }
    } else {
        // The round's own arena; ten bombs at rest at their various steps and
        // two power-7 blasts half grown.
        for (int k = 0; k < 10; ++k) {
            const int x = 3 + (k * 7) % 29, y = 3 + (k * 5) % 13;
            s.Terrain(x, y) = kFloor;
            PutBomb(s, static_cast<uint8_t>(1 + k % 4), x, y, "", static_cast<int16_t>(12 * (k + 3) - k % 2), 0);
        }
        PutBomb(s, 1, 8, 8, "", blowing, 3);
        PutBomb(s, 2, 24, 10, "", blowing, 3);
    }
    for (int p = 1; p <= 4; ++p) s.Man[p].X = s.Man[p].Y = 0;  // out of the fire
    Prepared out;
    out.bombs.resize(kBombSlots);
    for (int j = 1; j < kBombSlots; ++j) {
        const BombRecord& b = s.Bomb[j];
        out.bombs[j] = {b.Fuse, b.Radius, b.BurntOut, b.GrowPace, b.Reach, b.X, b.Y};
    }
    std::memcpy(out.map, s.Map, sizeof out.map);
    return out;
}

void Restore(const Prepared& p) {
    BattleState& s = Battle();
    for (int j = 1; j < kBombSlots; ++j) {
        BombRecord& b = s.Bomb[j];
        const Moment& m = p.bombs[j];
        b.Fuse = m.fuse;
        b.Radius = m.radius;
        b.BurntOut = m.burntOut;
        b.GrowPace = m.growPace;
        b.Reach = m.reach;
        b.X = m.x;
        b.Y = m.y;
    }
    std::memcpy(s.Map, p.map, sizeof p.map);
    s.FrameTiming.ShrinkPace = 0;
}

void ComposeFrame() { BltEvents(SampleFrameInput()); }
void BombPassOnly() {
    static FrameEvents ev;
    ev.Clear();
    BombPass(Battle(), ev);
}
// The same frame's rules without drawing.
void SimulatedFrame() { SimulateFrame(Battle(), {}, false); }

template <void (*piece)(), Scene scene>
void BombBench(benchmark::State& state) {
    if (!OpenBenchBattle()) {
        state.SkipWithError("no game data in " PYROKIT_GAME_DIR);
        return;
    }
    const Prepared prepared = Prepare(scene);
    const double copy = CopyNanos();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Restore(prepared);
        piece();
        benchmark::DoNotOptimize(BackBuffer->pixels.data());
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    state.counters["x_copy"] = ns / static_cast<double>(state.iterations()) / copy;
    state.counters["bombs"] = Battle().BombCount;
}

BENCHMARK(BombBench<ComposeFrame, Scene::Heaviest>)->Name("BM_HeaviestBombFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BombBench<BombPassOnly, Scene::Heaviest>)->Name("BM_HeaviestBombPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(BombBench<ComposeFrame, Scene::Typical>)->Name("BM_TypicalBombFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BombBench<BombPassOnly, Scene::Typical>)->Name("BM_TypicalBombPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(BombBench<SimulatedFrame, Scene::Heaviest>)->Name("BM_SimulateHeaviestFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BombBench<SimulatedFrame, Scene::Typical>)
    ->Name("BM_SimulateTypicalBombFrame")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
