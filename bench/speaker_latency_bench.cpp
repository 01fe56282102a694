// The way from a port write to the sound card through the emulated
// speaker: tones written on the wall clock, each write's first sample
// timed by the audio callback (the moment it is handed to the device plus
// the device's buffer). Needs an audio device; SDL_AUDIODRIVER=disk gives
// a virtual one that writes what it plays to SDL_DISKAUDIOFILE.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/media/sound.h"
#include "app/settings/settings.h"
#include "platform/speaker.h"
#include "platform/speaker_chip.h"
#include "platform/window.h"

namespace {

void BM_SpeakerWriteToSoundCard(benchmark::State& state) {
    std::string warning;
    plat::StartSpeaker(true, warning);
    if (!warning.empty()) {
        std::string ignored;
        plat::StopSpeaker(ignored);
        state.SkipWithError(warning.c_str());
        return;
    }
    const int16_t notes[] = {494, 440, 392, 349, 330, 294, 262, 0};
    int k = 0;
    for (auto _ : state) {
        // A note each 50 ms, as the death sound plays them; the sleep is
        // off the clock so only the write itself is timed.
        SpeakerTone(notes[k++ % 8]);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const plat::SpeakerLatency l = plat::MeasuredSpeakerLatency();
    state.counters["writes"] = double(l.writes);
    state.counters["latency_min_ms"] = l.minSeconds * 1000;
    state.counters["latency_mean_ms"] = l.meanSeconds * 1000;
    state.counters["latency_max_ms"] = l.maxSeconds * 1000;
    std::string ignored;
    plat::StopSpeaker(ignored);
}
BENCHMARK(BM_SpeakerWriteToSoundCard)->Iterations(80)->Unit(benchmark::kMicrosecond);

// What the audio callback spends drawing a block of 512 samples of a
// steady 1.2 kHz tone: the mean over each sample's span (0), or the edges
// band-limited (1).
void BM_SpeakerChipBlock(benchmark::State& state) {
    plat::SpeakerChip chip;
    chip.SetBandLimited(state.range(0) != 0);
    for (auto [port, value] : {std::pair<uint16_t, uint8_t>{0x43, 0xB6}, {0x42, 0xE8}, {0x42, 0x03}, {0x61, 3}})
        chip.Write(port, value);
    std::vector<int16_t> block(512);
    for (auto _ : state) {
        chip.Render(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_SpeakerChipBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
