#include "platform/audio_buffer.h"

#include <algorithm>

#include "platform/speaker.h"

namespace plat::detail {
namespace {

// What the callback's own timing may wander by.
constexpr double kMargin = 0.0015;

}  // namespace

AudioBufferChoice::AudioBufferChoice(int32_t asked, int32_t rate)
    : automatic_(asked <= 0), rate_(rate), block_(asked > 0 ? std::min(asked, kLargestAudioBuffer) : kFirstBlock) {}

double AudioBufferChoice::Lead(bool ticksPlanned) const {
    return double(block_) / rate_ + (ticksPlanned ? 0.0 : kSpeakerTickAllowance) + kMargin;
}

bool AudioBufferChoice::Callback(double now, int32_t samples, bool sounding) {
    const double block = double(samples) / rate_;
    if (!started_) {
        started_ = true;
        last_ = now;
        ahead_ = block;
        return false;
    }
    ahead_ -= now - last_;
    last_ = now;
    // The device holds about a block when it asks for the next (a sound
    // server often a little more); one that asks a whole block later than
    // it could have played on had nothing left to play. Small differences
    // of the two clocks are eased out.
    const bool dry = ahead_ < -(block + kMargin);
    if (dry) {
        ++underruns_;
        if (sounding) ++heard_;
        ahead_ = 0;
    } else if (ahead_ < 0) {
        ahead_ *= 0.9;
    }
    // A device that asks early holds more, but never more than a few blocks.
    ahead_ = std::min(ahead_ + block, 3 * block);
    return dry;
}

bool AudioBufferChoice::Grow() {
    if (!automatic_ || block_ >= kLargestGrownBlock) return false;
    block_ = std::min(block_ * 2, kLargestGrownBlock);
    started_ = false;
    underruns_ = 0;
    heard_ = 0;
    return true;
}

}  // namespace plat::detail
