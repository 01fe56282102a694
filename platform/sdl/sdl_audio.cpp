// The emulated speaker on the sound card. The game's writes are stamped
// with the moment they take effect (the moment they were made, or the
// moment their tick was due); the audio callback plays each one a fixed
// lead after that moment, so a note lasts as long as the game held it
// whatever the size and timing of the device's buffers.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio_buffer.h"
#include "platform/speaker_chip.h"

namespace plat::detail {
namespace {

// A timeline further off than this (the device stalled, or its clock ran
// away from ours) is set anew; smaller errors are eased out.
constexpr double kResync = 0.020;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Event {
    double at;    // steady seconds: when it takes effect
    double made;  // steady seconds: when the game wrote it
    uint16_t port;
    uint8_t value;
};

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
    SdlAudioOut(int32_t block, int16_t amplitude, bool filter) : choice_(block, kSpeakerRate), filter_(filter) {
        chip_.SetAmplitude(amplitude);
    }

    bool Open(std::string& error) {
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no sound card: ") + SDL_GetError();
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
        double at = made - std::max(earlier, 0.0);
        if (!events_.empty()) at = std::max(at, events_.back().at);
        events_.push_back({at, made, port, value});
    }

    void SetAmplitude(int16_t amplitude) override {
        std::lock_guard<std::mutex> lock(mutex_);
        chip_.SetAmplitude(amplitude);
    }

    SpeakerLatency Latency() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        SpeakerLatency l = latency_;
        if (l.writes > 0) l.meanSeconds = latencySum_ / double(l.writes);
        l.block = choice_.Block();
        l.underruns = underruns_ + choice_.Underruns();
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
        want.samples = static_cast<Uint16>(choice_.Block());
        want.callback = &SdlAudioOut::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes; we always render
        // 48 kHz mono in blocks of our size.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = std::string("no sound card: ") + SDL_GetError();
            return false;
        }
        deviceBuffer_ = double(have.samples) / kSpeakerRate;
        lead_ = choice_.Lead();
        started_ = false;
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
            underruns_ += choice_.Underruns();
            choice_.Grow();
            reopen_ = false;
            lock.unlock();
            std::string ignored;
            const bool opened = OpenDevice(ignored);
            lock.lock();
            if (!opened) {
                device_ = 0;
                failed_ = true;
                events_.clear();
                return;
            }
        }
    }

    // In the callback: asks for the larger block once the speaker has been
    // silent this long.
    void WatchForReopen(double now) {
        constexpr double kQuiet = 0.25;
        if (!choice_.WantsToGrow() || reopen_) return;
        if (!events_.empty() || chip_.Sounding()) {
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
        choice_.Callback(now, n, chip_.Sounding());
        const double target = now - lead_;
        if (!started_ || std::fabs(cursor_ - target) > kResync) {
            cursor_ = target;
            started_ = true;
        } else {
            cursor_ += (target - cursor_) * 0.05;
        }
        const double end = cursor_ + double(n) / kSpeakerRate;
        int done = 0;
        while (!events_.empty() && events_.front().at < end) {
            const Event e = events_.front();
            events_.pop_front();
            // A write that comes late (the device stalled) sounds at once.
            const int at = std::clamp(int(std::lround((e.at - cursor_) * kSpeakerRate)), done, n);
            chip_.Render(out + done, size_t(at - done));
            done = at;
            chip_.Write(e.port, e.value);
            Measure(now + double(at) / kSpeakerRate + deviceBuffer_ - e.made);
        }
        chip_.Render(out + done, size_t(n - done));
        if (filter_) cone_.Process(out, size_t(n));
        cursor_ = end;
        WatchForReopen(now);
    }

    void Measure(double seconds) {
        SpeakerLatency& l = latency_;
        if (l.writes == 0 || seconds < l.minSeconds) l.minSeconds = seconds;
        if (l.writes == 0 || seconds > l.maxSeconds) l.maxSeconds = seconds;
        latencySum_ += seconds;
        ++l.writes;
    }

    mutable std::mutex mutex_;
    AudioBufferChoice choice_;
    int64_t underruns_ = 0;  // of the devices before this one
    std::thread reopener_;
    std::condition_variable wake_;
    bool reopen_ = false;
    bool quit_ = false;
    bool failed_ = false;
    double silentSince_ = -1;
    double lead_ = 0;
    std::deque<Event> events_;
    SpeakerChip chip_;
    bool filter_;
    ConeFilter cone_;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    double deviceBuffer_ = 0;
    bool started_ = false;
    double cursor_ = 0;  // steady time of the next sample to be made
    SpeakerLatency latency_;
    double latencySum_ = 0;
};

}  // namespace

std::unique_ptr<AudioOut> OpenSdlAudio(int32_t blockSamples, int16_t amplitude, bool filter, std::string& error) {
    auto out = std::make_unique<SdlAudioOut>(blockSamples, amplitude, filter);
    if (!out->Open(error)) return nullptr;
    return out;
}

}  // namespace plat::detail
