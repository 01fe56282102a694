// The emulated speaker on the sound card. The game's writes are stamped
// with the moment they take effect (the moment they were made, or the
// moment their tick was due); the audio callback plays each one a fixed
// lead after that moment, so a note lasts as long as the game held it
// whatever the size and timing of the device's buffers.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/speaker_stream.h"

namespace plat::detail {
namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What SDL's error says is missing, in the player's words: no sound server
// to connect to, a device that refused us, or no sound card at all.
std::string WhatIsMissing(const char* sdlError) {
    const std::string why = sdlError != nullptr ? sdlError : "";
    auto has = [&](const char* word) {
        std::string a = why;
        for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
        return a.find(word) != std::string::npos;
    };
    // SDL tries the sound servers first and reports what failed last (often
    // ALSA, after the server it could not reach): a server named in the
    // environment that did not answer is what is missing then.
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    const char* server = std::getenv("PULSE_SERVER");
    const bool pulseAsked = asked == nullptr || *asked == '\0' || std::string(asked).find("pulse") == 0;
    std::string what;
    if (has("busy") || has("denied") || has("permission") || has("refused") || has("in use"))
        what = "the sound device refused us";
    else if (has("pulse") || has("pipewire") || has("jack") || has("server") || has("connection"))
        what = "no sound server";
    else if (server != nullptr && *server != '\0' && pulseAsked) what = std::string("no sound server at ") + server;
    else what = "no sound card";
    return why.empty() ? what : what + ": " + why;
}

// alsa-lib reports on standard error whatever it does not find (eight lines
// on a machine without a sound card) before SDL can say "no sound card"
// once. Its reports go nowhere instead. The library is looked up, never
// linked: SDL loads the same copy when it tries ALSA, handler and all.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsa);
    // Kept loaded for the run, so the handler stays.
}

class SdlAudioOut final : public AudioOut {
public:
    SdlAudioOut(int32_t block, int16_t amplitude, bool filter, bool ticksPlanned)
        : stream_(block, amplitude, filter, ticksPlanned), ticksPlanned_(ticksPlanned) {}

    bool Open(std::string& error) {
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = WhatIsMissing(SDL_GetError());
            return false;
        }
        initialised_ = true;
        if (!OpenDevice(error)) return false;
#ifndef __EMSCRIPTEN__
        reopener_ = std::thread([this] { Reopener(); });
#endif
        // (A web page has no second thread: its block stays as first chosen.)
        return true;
    }

    ~SdlAudioOut() override {
        if (reopener_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                quit_ = true;
            }
            wake_.notify_one();
            reopener_.join();
        }
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Write(uint16_t port, uint8_t value, double earlier) override {
        const double made = SteadySeconds();
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;  // it could not be opened again: silent
        stream_.Write(made, port, value, earlier);
    }

    void Plan(double intervalSeconds, std::vector<SpeakerPlanStep> steps) override {
        const double made = SteadySeconds();
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        stream_.Plan(made, intervalSeconds, std::move(steps));
    }

    bool TicksPlanned() const override { return ticksPlanned_; }

    void SetAmplitude(int16_t amplitude) override {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_.SetAmplitude(amplitude);
    }

    SpeakerLatency Latency() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        SpeakerLatency l = stream_.Latency();
        l.underruns += underruns_;
        return l;
    }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioOut*>(self)->Fill(reinterpret_cast<int16_t*>(stream), bytes / int(sizeof(int16_t)));
    }

    bool OpenDevice(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = kSpeakerRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = static_cast<Uint16>(stream_.Choice().Block());
        want.callback = &SdlAudioOut::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes; we always render
        // 48 kHz mono in blocks of our size.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = WhatIsMissing(SDL_GetError());
            return false;
        }
        stream_.Restart(double(have.samples) / kSpeakerRate);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    // After an underrun the block grows: the device is opened anew with
    // the larger one, by a thread of its own (opening takes a while, and
    // the game goes on meanwhile), while the speaker has been silent for a
    // moment with nothing waiting to be played, so no note is cut.
    void Reopener() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || reopen_; });
            if (quit_) return;
            lock.unlock();
            SDL_CloseAudioDevice(device_);
            lock.lock();
            underruns_ += stream_.Choice().Underruns();
            stream_.Choice().Grow();
            reopen_ = false;
            lock.unlock();
            std::string ignored;
            const bool opened = OpenDevice(ignored);
            lock.lock();
            if (!opened) {
                device_ = 0;
                failed_ = true;
                return;
            }
        }
    }

    // In the callback: asks for the larger block once the speaker has been
    // silent this long.
    void WatchForReopen(double now) {
        constexpr double kQuiet = 0.25;
        if (!stream_.Choice().WantsToGrow() || reopen_) return;
        if (!stream_.Quiet()) {
            silentSince_ = -1;
            return;
        }
        if (silentSince_ < 0) silentSince_ = now;
        if (now - silentSince_ < kQuiet) return;
        reopen_ = true;
        silentSince_ = -1;
        wake_.notify_one();
    }

    void Fill(int16_t* out, int n) {
        const double now = SteadySeconds();
        std::lock_guard<std::mutex> lock(mutex_);
        stream_.Fill(now, out, n);
        WatchForReopen(now);
    }

    mutable std::mutex mutex_;
    SpeakerStream stream_;
    bool ticksPlanned_;
    int64_t underruns_ = 0;  // of the devices before this one
    std::thread reopener_;
    std::condition_variable wake_;
    bool reopen_ = false;
    bool quit_ = false;
    bool failed_ = false;
    double silentSince_ = -1;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioOut> OpenSdlAudio(int32_t blockSamples, int16_t amplitude, bool filter, bool ticksPlanned,
                                       std::string& error) {
#ifdef __EMSCRIPTEN__
    // A page's frames stop while it is hidden, and the game's ticks with
    // them, while the page keeps the card silent: a plan would run on
    // without the game. There the card plays the writes as they come, so a
    // note cut off by a stop goes on where it was when frames return.
    ticksPlanned = false;
#endif
    auto out = std::make_unique<SdlAudioOut>(blockSamples, amplitude, filter, ticksPlanned);
    if (!out->Open(error)) return nullptr;
    return out;
}

}  // namespace plat::detail
