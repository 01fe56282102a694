// What the speaker's parts share of its timing: a timer's ticks known
// ahead, how late a tick may be handled, the largest block of the sound
// card and the figures of the latency measured on it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

// One tick of a timer known ahead: the bytes it writes to the speaker's
// ports, in order.
using SpeakerPlanStep = std::vector<std::pair<uint16_t, uint8_t>>;

// A frame at sixty frames a second and a little: the yields of a window
// come once a frame, so a tick is handled at most about this late.
constexpr double kSpeakerTickAllowance = 0.0175;

// The largest audio buffer, in samples per block of the sound card.
constexpr int32_t kLargestAudioBuffer = 8192;

// Port write to the sound card, as measured by the audio callback: the
// moment a write's first sample is handed to the device plus the device's
// own buffer, less the moment of the write.
struct SpeakerLatency {
    int64_t writes = 0;
    double minSeconds = 0;
    double meanSeconds = 0;
    double maxSeconds = 0;
    int32_t block = 0;      // samples a block at the end
    int64_t underruns = 0;  // seen by the callback's watch
};

}  // namespace plat
