// What one battle frame costs: the whole composition in the back buffer
// (background, every one of the 665 cells with a wall and an item, four
// players, four status blocks, the banner), and with the flip, against a
// plain copy of the frame's 307200 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/media/display.h"
#include "battle/frame.h"
#include "battle/input.h"
#include "battle/man_drawing.h"
#include "battle/state.h"
#include "bench_battle.h"
#include "platform/window.h"
#include "players/players.h"
#include "players/timers.h"
#include "round/step.h"

namespace {

double copyNanos = 0;  // per frame, from the copy benchmark (it runs first)

enum class Arena { Full, Typical };

bool OpenBattle(Arena arena) {
    if (!OpenBenchBattle()) return false;
    BattleState& s = Battle();
    if (arena == Arena::Full) {
        // Every cell drawn twice: a wall tile and an item over it.
        for (int y = 0; y < kMapHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x) {
                s.Terrain(x, y) = static_cast<int16_t>(1 + (x + y) % 3);
                s.Item(x, y) = static_cast<int16_t>(1 + (x * 7 + y) % 7);
            }
    } else {
        // The generated arena of the default options, a few walls burnt to
        // items as in the middle of a round.
        for (int i = 0; i < 24; ++i) {
            const int x = 2 + (i * 11) % 31, y = 2 + (i * 5) % 15;
            if (s.Terrain(x, y) == kBreakable) s.Terrain(x, y) = kFloor;
            s.Item(x, y) = static_cast<int16_t>(1 + i % 7);
        }
    }
    // Players in modes of all four groups, so every status line recolours.
    const char* modes[5] = {"", "SHEELD", "MAXHYPER", "FAST", "KINGBOMB"};
    for (int p = 1; p <= 4; ++p) {
        s.Man[p].Mode = modes[p];
        s.Man[p].ModeClass = static_cast<uint8_t>(p);
        s.Man[p].ModeTimer = 99;
        s.Man[p].Bombs = 12;
        s.Man[p].Power = 7;
    }
    return true;
}

void SetCopyRatio(benchmark::State& state, double nanosPerFrame) {
    if (copyNanos > 0) state.counters["x_copy"] = nanosPerFrame / copyNanos;
}

void BM_CopyFrameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(307200, 20), to(307200);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    copyNanos = ns / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 307200);
}
BENCHMARK(BM_CopyFrameBytes);

// Runs `piece` once per iteration on the prepared battle.
template <void (*piece)(), Arena arena = Arena::Full>
void BattleBench(benchmark::State& state) {
    if (!OpenBattle(arena)) {
        state.SkipWithError("no game data in " PYROKIT_GAME_DIR);
        return;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        piece();
        benchmark::DoNotOptimize(BackBuffer->pixels.data());
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    SetCopyRatio(state, ns / static_cast<double>(state.iterations()));
}

void Banner() { DrawBanner(false); }
// The players' part of the frame as BltEvents runs it: each player's turn
// of the step (its keys as sampled, its check and mode timers), then its
// tile, the yield and its status lines.
void PlayersAndStatusLines() {
    static FrameEvents ev(FrameEvents::Keep::Everything);
    ev.Clear();
    BattleState& s = Battle();
    const FrameInput in = SampleFrameInput();
    for (int p = 1; p <= 4; ++p) {
        ev.part = static_cast<uint8_t>(p);
        KeyCheck(s, ev, p, in.players[p - 1], in.escape[p - 1]);
        const bool shown = ManTimers(s, p);
        if (shown) DrawMan(p, s.Man[p]);
        plat::DoEvents();
        DrawText_G(p, s.Man[p], 170);
    }
}
void Compose() { BltEvents(SampleFrameInput()); }

void FullFrameAndFlip() {
    plat::DoEvents();
    BltEvents(SampleFrameInput());
    Flip();
}

// The whole composition of one frame, then its parts, then with the flip.
BENCHMARK(BattleBench<Compose>)->Name("BM_ComposeBattleFrame");
BENCHMARK(BattleBench<DrawBackground>)->Name("BM_Background");
BENCHMARK(BattleBench<DrawMap>)->Name("BM_DrawMap");
BENCHMARK(BattleBench<PlayersAndStatusLines>)->Name("BM_PlayersAndStatusLines");
BENCHMARK(BattleBench<Banner>)->Name("BM_Banner");
BENCHMARK(BattleBench<FullFrameAndFlip>)->Name("BM_ComposeAndFlip");
// A round as it is usually played.
BENCHMARK(BattleBench<Compose, Arena::Typical>)->Name("BM_ComposeTypicalFrame");
BENCHMARK(BattleBench<DrawMap, Arena::Typical>)->Name("BM_DrawMapTypical");

}  // namespace
