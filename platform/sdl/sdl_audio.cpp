// The emulated speaker on the sound card. The game's writes are stamped
// with the moment they were made; the audio callback plays each one a
// fixed lead after that moment, so a note lasts as long as the game held
// it whatever the size and timing of the device's buffers.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/sdl/sdl_audio.h"
#include "platform/speaker_chip.h"

namespace plat::detail {
namespace {

// Small blocks keep the way from a port write to the speaker short:
// 256 samples are 5.3 ms at 48 kHz.
constexpr int kBlock = 256;
// How far the callback's timeline trails the clock: one block (a write
// must have arrived before the block that holds it is made) and a margin
// for the callback's own jitter.
constexpr double kLead = double(kBlock) / kSpeakerRate + 0.002;
// A timeline further off than this (the device stalled, or its clock ran
// away from ours) is set anew; smaller errors are eased out.
constexpr double kResync = 0.020;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Event {
    double at;  // steady seconds
    uint16_t port;
    uint8_t value;
};

class SdlAudioOut final : public AudioOut {
public:
    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no sound card: ") + SDL_GetError();
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = kSpeakerRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBlock;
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
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    ~SdlAudioOut() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Write(uint16_t port, uint8_t value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({SteadySeconds(), port, value});
    }

    SpeakerLatency Latency() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        SpeakerLatency l = latency_;
        if (l.writes > 0) l.meanSeconds = latencySum_ / double(l.writes);
        return l;
    }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioOut*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                              bytes / int(sizeof(int16_t)));
    }

    void Fill(int16_t* out, int n) {
        const double now = SteadySeconds();
        const double target = now - kLead;
        std::lock_guard<std::mutex> lock(mutex_);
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
            Measure(now + double(at) / kSpeakerRate + deviceBuffer_ - e.at);
        }
        chip_.Render(out + done, size_t(n - done));
        cursor_ = end;
    }

    void Measure(double seconds) {
        SpeakerLatency& l = latency_;
        if (l.writes == 0 || seconds < l.minSeconds) l.minSeconds = seconds;
        if (l.writes == 0 || seconds > l.maxSeconds) l.maxSeconds = seconds;
        latencySum_ += seconds;
        ++l.writes;
    }

    mutable std::mutex mutex_;
    std::deque<Event> events_;
    SpeakerChip chip_;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    double deviceBuffer_ = 0;
    bool started_ = false;
    double cursor_ = 0;  // steady time of the next sample to be made
    SpeakerLatency latency_;
    double latencySum_ = 0;
};

}  // namespace

std::unique_ptr<AudioOut> OpenSdlAudio(std::string& error) {
    auto out = std::make_unique<SdlAudioOut>();
    if (!out->Open(error)) return nullptr;
    return out;
}

}  // namespace plat::detail
