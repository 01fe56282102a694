// The cost of one flip (palette conversion of the whole 640 x 480 screen),
// next to the plain copy of the same 32-bit frame, and of the battle's
// per-frame banner text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/surface.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;  // 1228800

// A back buffer of the battle's kind: mostly a few colours, some noise.
plat::Surface BattleLikeFrame() {
    plat::Surface s = plat::MakeSurface(kWidth, kHeight);
    uint32_t x = 12345;
    for (auto& p : s.pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<uint8_t>((x >> 16) % 24);
    }
    return s;
}

std::shared_ptr<plat::Palette> AnyPalette() {
    auto p = std::make_shared<plat::Palette>();
    for (int i = 0; i < 256; ++i) p->entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    return p;
}

double MemcpyNanoseconds() {
    std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes);
    std::vector<double> runs;
    for (int i = 0; i < 64; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        runs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    std::nth_element(runs.begin(), runs.begin() + 32, runs.end());
    return runs[32];
}

// `newColours`: one entry changes before every flip, as the glow or the
// status lines' pulse change it a few times a second, so the flip's pair
// table is built again each time: its worst case.
void RunFlips(benchmark::State& state, bool newColours) {
    plat::DisplayOptions o;
    o.headless = true;
    plat::OpenDisplay(o);
    plat::SetDisplayMode(kWidth, kHeight);
    plat::Surface back = BattleLikeFrame();
    auto palette = AnyPalette();
    const double memcpyNs = MemcpyNanoseconds();
    uint8_t glow = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (newColours) palette->entries[19].red = ++glow;
        plat::Present(back, *palette);
        benchmark::DoNotOptimize(plat::ShownPixels().data());
    }
    auto t1 = std::chrono::steady_clock::now();
    const double flipNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
    // How many plain copies of the 32-bit frame one flip costs.
    state.counters["memcpy_ns"] = memcpyNs;
    state.counters["x_memcpy"] = flipNs / memcpyNs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
    plat::CloseDisplay();
}

void BM_Flip(benchmark::State& state) { RunFlips(state, false); }
BENCHMARK(BM_Flip);
void BM_FlipNewColours(benchmark::State& state) { RunFlips(state, true); }
BENCHMARK(BM_FlipNewColours);

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_FrameMemcpy);

// The battle draws this line every frame, in "Terminal" bold at 6 points.
void BM_BannerText(benchmark::State& state) {
    plat::Surface back = plat::MakeSurface(kWidth, kHeight);
    back.palette = AnyPalette();
    back.font = {"Terminal", 6, true, 255};
    back.fontTransparent = true;
    back.foreColor = plat::Rgb(255, 255, 255);
    for (auto _ : state) {
        plat::RenderText(back, 0, 470, "<PYROKIT V01L93> 640*480*8  speed:59.94/sec");
        benchmark::DoNotOptimize(back.pixels.data());
    }
}
BENCHMARK(BM_BannerText);

}  // namespace
