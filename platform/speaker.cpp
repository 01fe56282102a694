#include "platform/speaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/output_file.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/speaker_chip.h"

namespace plat {
namespace {

// A mono 16-bit PCM WAV file whose sizes are filled in when it is closed.
class WavFile {
public:
    bool Open(const std::string& path, std::string& error) {
        std::string why;
        if (!file_.Open(path, why)) {
            error = path + ": the WAV file cannot be written (" + why + ")";
            return false;
        }
        samples_ = 0;
        Header(0);
        return true;
    }
    bool IsOpen() const { return file_.IsOpen(); }
    void Append(const int16_t* samples, size_t n) {
        // The file is little-endian, as the machines we build for.
        file_.Write(samples, n * sizeof(int16_t));
        samples_ += n;
    }
    bool Close(std::string& error) {
        if (!file_.IsOpen()) return true;
        file_.SeekToStart();
        Header(samples_);
        return file_.Close(error);
    }

private:
    void Header(uint64_t samples) {
        const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, 0xFFFFFFFFu - 36));
        uint8_t h[44];
        auto put32 = [&](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
        };
        auto put16 = [&](int at, uint16_t v) {
            h[at] = uint8_t(v);
            h[at + 1] = uint8_t(v >> 8);
        };
        auto tag = [&](int at, const char* t) {
            for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(t[i]);
        };
        tag(0, "RIFF");
        put32(4, 36 + data);
        tag(8, "WAVE");
        tag(12, "fmt ");
        put32(16, 16);
        put16(20, 1);  // PCM
        put16(22, 1);  // mono
        put32(24, kSpeakerRate);
        put32(28, kSpeakerRate * 2);
        put16(32, 2);
        put16(34, 16);
        tag(36, "data");
        put32(40, data);
        file_.Write(h, sizeof h);
    }

    OutputFile file_;
    uint64_t samples_ = 0;
};

struct Speaker {
    SpeakerChip chip;  // the recording's chip, run on the game's clock
    WavFile wav;
    std::unique_ptr<detail::AudioOut> card;
    bool started = false;
    // The game's clock made continuous: seconds since StartSpeaker.
    double lastClock = 0;
    double now = 0;
    int64_t rendered = 0;  // samples of the recording so far
    double lastWrite = 0;  // speaker time of the latest write
};

// How the speaker sounds; kept across runs of the speaker.
struct SpeakerSound {
    int16_t amplitude = SpeakerChip::AmplitudeForVolume(kDefaultVolume);
    int32_t audioBuffer = 0;
    bool filter = true;
    // Inside a tick: the game's clock when it was due.
    bool stamped = false;
    double dueClock = 0;
    // A card put in place of the SDL output, for the next start.
    std::unique_ptr<detail::AudioOut> given;
};

Speaker& sp() {
    static Speaker s;
    return s;
}

SpeakerSound& sound() {
    static SpeakerSound s;
    return s;
}

// Seconds since StartSpeaker. The clock counts from midnight to midnight
// and may be set back; the speaker's time only goes forward.
double SpeakerNow() {
    Speaker& s = sp();
    const double clock = ClockSeconds();
    double step = clock - s.lastClock;
    if (step < -43200.0) step += 86400.0;
    if (step > 0) s.now += step;
    s.lastClock = clock;
    return s.now;
}

// How long ago the moment `clock` of the game's clock was, in seconds; the
// clock runs from midnight to midnight.
double SecondsSince(double clock) {
    double ago = ClockSeconds() - clock;
    if (ago < -43200.0) ago += 86400.0;
    return std::clamp(ago, 0.0, kSpeakerTickAllowance);
}

// Renders the recording up to `seconds` of speaker time.
void RenderUntil(double seconds) {
    Speaker& s = sp();
    const int64_t target = std::llround(seconds * kSpeakerRate);
    int16_t buf[4096];
    while (s.rendered < target) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(target - s.rendered, 4096));
        s.chip.Render(buf, n);
        if (s.wav.IsOpen()) s.wav.Append(buf, n);
        s.rendered += static_cast<int64_t>(n);
    }
}

}  // namespace

bool RecordSpeaker(const std::string& wavPath, std::string& error) {
    std::string ignored;
    if (sp().wav.IsOpen()) sp().wav.Close(ignored);
    return sp().wav.Open(wavPath, error);
}

void StartSpeaker(bool soundCard, std::string& warning) {
    Speaker& s = sp();
    if (s.started) return;
    s.started = true;
    s.lastClock = ClockSeconds();
    s.now = 0;
    s.rendered = 0;
    s.lastWrite = 0;
    s.chip.SetAmplitude(sound().amplitude);
    if (sound().given) {
        s.card = std::move(sound().given);
    } else if (soundCard) {
        s.card =
            detail::OpenSdlAudio(sound().audioBuffer, sound().amplitude, sound().filter, !ClockIsFrameClock(), warning);
    }
}

void SpeakerWrite(uint16_t port, uint8_t value) {
    Speaker& s = sp();
    const double earlier = sound().stamped ? SecondsSince(sound().dueClock) : 0.0;
    if (s.started) {
        // Writes keep their order: none takes effect before the one before.
        s.lastWrite = std::max(SpeakerNow() - earlier, s.lastWrite);
        if (s.wav.IsOpen()) RenderUntil(s.lastWrite);
    }
    s.chip.Write(port, value);
    // A tick's writes are on the card already, from the timer's plan.
    if (s.card && !(sound().stamped && s.card->TicksPlanned())) s.card->Write(port, value, earlier);
}

void SpeakerPlanTicks(double intervalSeconds, std::vector<SpeakerPlanStep> steps) {
    Speaker& s = sp();
    if (s.card && s.card->TicksPlanned()) s.card->Plan(intervalSeconds, std::move(steps));
}

namespace detail {
void UseSpeakerCard(std::unique_ptr<AudioOut> card) { sound().given = std::move(card); }
}  // namespace detail

SpeakerTickStamp::SpeakerTickStamp(double dueClock) : outer_(!sound().stamped) {
    if (!outer_) return;
    sound().stamped = true;
    sound().dueClock = dueClock;
}

SpeakerTickStamp::~SpeakerTickStamp() {
    if (outer_) sound().stamped = false;
}

void SetSpeakerVolume(int32_t volume) {
    const int16_t a = SpeakerChip::AmplitudeForVolume(volume);
    sound().amplitude = a;
    Speaker& s = sp();
    // What is recorded up to the latest write keeps the level it had (not
    // up to now: a tick's writes may still be placed before now).
    if (s.started && s.wav.IsOpen()) RenderUntil(s.lastWrite);
    s.chip.SetAmplitude(a);
    if (s.card) s.card->SetAmplitude(a);
}

void SetSpeakerFilter(bool on) { sound().filter = on; }

void SetSpeakerAudioBuffer(int32_t samples) { sound().audioBuffer = std::clamp(samples, 0, kLargestAudioBuffer); }

bool StopSpeaker(std::string& error) {
    Speaker& s = sp();
    if (s.started && s.wav.IsOpen()) RenderUntil(SpeakerNow());
    s.card.reset();
    const bool ok = s.wav.Close(error);
    s = Speaker{};
    return ok;
}

SpeakerLatency MeasuredSpeakerLatency() {
    Speaker& s = sp();
    return s.card ? s.card->Latency() : SpeakerLatency{};
}

}  // namespace plat
