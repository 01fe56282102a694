// The sound card side of the emulated speaker (SDL audio). Only
// platform/speaker.cpp uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/speaker_timing.h"

namespace plat::detail {

class AudioOut {
public:
    virtual ~AudioOut() = default;
    // A port write made now that takes effect `earlier` seconds ago (a
    // tick handled late); it sounds a fixed short lead after that moment.
    virtual void Write(uint16_t port, uint8_t value, double earlier) = 0;
    // The timer's ticks ahead (SpeakerPlanTicks); only when TicksPlanned.
    virtual void Plan(double intervalSeconds, std::vector<SpeakerPlanStep> steps) = 0;
    // True when the timer's ticks come as plans: their own writes are not
    // played.
    virtual bool TicksPlanned() const = 0;
    virtual void SetAmplitude(int16_t amplitude) = 0;
    virtual SpeakerLatency Latency() const = 0;
};

// Null with `error` set when no audio device can be opened. `blockSamples`
// 0 lets the output choose its block (AudioBufferChoice); `filter` puts the
// cone's low pass on the output; `ticksPlanned` plays the timer from its
// plans (the game's clock is the wall clock).
std::unique_ptr<AudioOut> OpenSdlAudio(int32_t blockSamples, int16_t amplitude, bool filter, bool ticksPlanned,
                                       std::string& error);

// Puts `card` in the place of the sound card the next StartSpeaker would
// open (for the tests, which drive a stream from a made-up clock).
void UseSpeakerCard(std::unique_ptr<AudioOut> card);

}  // namespace plat::detail
