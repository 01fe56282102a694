// The way from a port write to the sound card in a real round: the game's
// own start-up into the battle, in a window, with the scripted round of the
// sound tests (a detonation, an item, a death), played through SDL audio.
// Needs a display and an audio device: run it under a virtual X server
// with SDL_AUDIODRIVER=disk (or a real device), e.g.
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw xvfb-run -a
//   build/game/pyrokit_bench --benchmark_filter=SpeakerInARound
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/media/display.h"
#include "app/record/automation.h"
#include "app/settings/controllers.h"
#include "app/settings/settings.h"
#include "app/start/options.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "platform/speaker.h"
#include "platform/window.h"

namespace {

void BM_SpeakerInARound(benchmark::State& state) {
    const std::string script = std::string(PYROKIT_FIXTURES) + "/sound-round-keys.txt";
    if (!std::filesystem::exists(std::filesystem::path(PYROKIT_GAME_DIR) / "FONT.bmp") ||
        !std::filesystem::exists(script)) {
        state.SkipWithError("the game's data or the round's script is not there");
        return;
    }
    RunOptions o;
    o.display.fullscreen = false;
    o.screen = "battle";
    o.seed = 11;
    o.frames = 700;
    o.inputFile = script;
    o.speaker = SpeakerSink::Emulated;
    // tools/sound-check passes its --audio-buffer here.
    if (const char* b = std::getenv("PYROKIT_BENCH_AUDIO_BUFFER"); b != nullptr && *b != '\0') {
        int32_t samples = 0;
        if (ParseAudioBuffer(b, samples)) o.audioBuffer = samples;
    }
    // and its --speaker-filter.
    if (const char* f = std::getenv("PYROKIT_BENCH_SPEAKER_FILTER"); f != nullptr && *f != '\0')
        o.speakerFilter = std::string(f) != "off";
    int status = -1;
    plat::SpeakerLatency l;
    for (auto _ : state) {
        SetRunOptions(o);
        SetUpControllers();
        SetProgramDir(PYROKIT_GAME_DIR);
        std::string error;
        if (!StartAutomation(o, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        status = plat::RunProgram([] { Main({}, R_Battle()); });
        l = plat::MeasuredSpeakerLatency();
        std::string ignored;
        plat::StopSpeaker(ignored);
        StopAutomation();
        ReleaseDisplayObjects();
        plat::CloseDisplay();
        ResetProgramState();
    }
    if (status != 0) {
        state.SkipWithError("the round did not run to its end (no display?)");
        return;
    }
    if (l.writes == 0) {
        state.SkipWithError("nothing reached a sound card (no audio device?)");
        return;
    }
    state.counters["writes"] = double(l.writes);
    state.counters["latency_min_ms"] = l.minSeconds * 1000;
    state.counters["latency_mean_ms"] = l.meanSeconds * 1000;
    state.counters["latency_max_ms"] = l.maxSeconds * 1000;
    state.counters["block"] = double(l.block);
    state.counters["underruns"] = double(l.underruns);
}
BENCHMARK(BM_SpeakerInARound)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
