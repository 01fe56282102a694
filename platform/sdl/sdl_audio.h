// The sound card side of the emulated speaker (SDL audio). Only
// platform/speaker.cpp uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/speaker.h"

namespace plat::detail {

class AudioOut {
public:
    virtual ~AudioOut() = default;
    // A port write made now that takes effect `earlier` seconds ago (a
    // tick handled late); it sounds a fixed short lead after that moment.
    virtual void Write(uint16_t port, uint8_t value, double earlier) = 0;
    virtual void SetAmplitude(int16_t amplitude) = 0;
    virtual SpeakerLatency Latency() const = 0;
};

// Null with `error` set when no audio device can be opened. `blockSamples`
// 0 lets the output choose its block (AudioBufferChoice); `filter` puts the
// cone's low pass on the output.
std::unique_ptr<AudioOut> OpenSdlAudio(int32_t blockSamples, int16_t amplitude, bool filter, std::string& error);

}  // namespace plat::detail
