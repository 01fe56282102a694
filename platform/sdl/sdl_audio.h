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
    // A port write now; it sounds a fixed short lead later.
    virtual void Write(uint16_t port, uint8_t value) = 0;
    virtual SpeakerLatency Latency() const = 0;
};

// Null with `error` set when no audio device can be opened.
std::unique_ptr<AudioOut> OpenSdlAudio(std::string& error);

}  // namespace plat::detail
