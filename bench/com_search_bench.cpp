// What the fourth strength costs: one look ahead (every copy of it played
// on one thread, as a worker plays them; the thread's own CPU time), over
// the look aheads met in seeded rounds, with their mean, 99th percentile
// and longest; and the main thread's battle frame (the decisions and the
// step) in a round of four strength-4 players paced at 60 frames a second,
// the look aheads on the game's own workers (wall time, waits for the
// workers included, and the main thread's CPU time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "com/com_player.h"
#include "com/com_view.h"
#include "com/decide.h"
#include "com/search.h"
#include "round/step.h"
#include "tournament/seeded_round.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The calling thread's own CPU time, in ms: on a busy machine the wall
// clock also counts the time other programs had the core.
double ThreadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The mean, the 99th percentile and the longest of `times`, in ms, as
// counters named from `name`.
void Spread(benchmark::State& state, std::vector<double> times, const std::string& name = "") {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    state.counters[name + "mean_ms"] = sum / static_cast<double>(times.size());
    state.counters[name + "p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters[name + "max_ms"] = times.back();
    state.counters["n"] = static_cast<double>(times.size());
}

// A look ahead as a searcher starts one: the round at its first frame after
// an action, with an opponent or a bomb near, and the round at the chance.
struct Look {
    RoundState before, at;
    int player;
};

// The look aheads of player 1 in rounds of strength 3 players (the
// rounds strength 4 plays against), six seeds.
const std::vector<Look>& Looks() {
    static const std::vector<Look> looks = [] {
        std::vector<Look> out;
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            RoundState s = SeededRound(seed);
            com::ComView v;
            RoundState before;
            bool started = false;
            for (int frame = 0; frame < 6000; ++frame) {
                com::FillComView(s, v);
                const com::ViewMan& me = v.man[0];
                if (me.dead) break;
                if (com::ActsThisFrame(me)) {
                    if (started) out.push_back({before, s, 1});
                    started = false;
                } else if (!started && me.stepCount == 0 && com::WorthLookingAhead(v, 1)) {
                    before = s;
                    started = true;
                }
                std::array<PlayerInput, 4> in{};
                for (int p = 1; p <= 4; ++p) in[p - 1].bits = com::Decide(v, p, 3);
                if (SimulateFrame(s, in, false) != FrameOutcome::Continue) break;
            }
        }
        return out;
    }();
    return looks;
}

void BM_Com4LookAhead(benchmark::State& state) {
    const std::vector<Look>& looks = Looks();
    static const std::vector<double> times = [&] {
        std::vector<double> t;
        for (const Look& l : looks) {
            const double t0 = ThreadMillis();
            benchmark::DoNotOptimize(com::SearchNow(l.before, l.player, 0, l.at));
            t.push_back(ThreadMillis() - t0);
        }
        return t;
    }();
    size_t i = 0;
    for (auto _ : state) {
        const Look& l = looks[i];
        benchmark::DoNotOptimize(com::SearchNow(l.before, l.player, 0, l.at));
        i = (i + 1) % looks.size();
    }
    Spread(state, times);
}
BENCHMARK(BM_Com4LookAhead)->Unit(benchmark::kMillisecond);

// Four strength-4 players, 600 frames at 60 a second: the main thread's
// part of each frame (the decisions, waiting for a look ahead if one is
// not done, and the step), the workers as the game has them.
void BM_Com4MainThreadFrame(benchmark::State& state) {
    std::vector<double> times, cpu;
    int waits = 0;  // frames over 1 ms
    for (auto _ : state) {
        com::SetSearchThreads(-1);
        state.counters["workers"] = com::SearchPool().Threads();
        RoundState s = SeededRound(2);
        com::SetSeats({4, 4, 4, 4});
        FrameEvents events{FrameEvents::Keep::Nothing};
        auto next = Clock::now();
        for (int frame = 0; frame < 600; ++frame) {
            next += std::chrono::microseconds(16667);
            const auto t0 = Clock::now();
            const double c0 = ThreadMillis();
            com::DecideInputs(s);
            std::array<PlayerInput, 4> in{};
            for (int p = 1; p <= 4; ++p) in[p - 1] = com::ComInput(p);
            const FrameOutcome out = StepRound(s, FrameInput::Of(in, false), events).outcome;
            const double t = Millis(Clock::now() - t0);
            times.push_back(t);
            cpu.push_back(ThreadMillis() - c0);
            waits += t > 1.0;
            if (out != FrameOutcome::Continue) break;
            std::this_thread::sleep_until(next);
        }
        com::ReleaseInputs();
        com::SetSeats({});
        state.SetIterationTime(0);
    }
    Spread(state, times);
    Spread(state, cpu, "cpu_");
    state.counters["over_1ms"] = waits;
}
BENCHMARK(BM_Com4MainThreadFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
