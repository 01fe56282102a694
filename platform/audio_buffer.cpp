#include "platform/audio_buffer.h"

#include <algorithm>
#include <cmath>

#include "platform/speaker_timing.h"

namespace plat::detail {
namespace {

// What the callback's own timing may wander by.
constexpr double kMargin = 0.0015;
// A lag grown by this much for two windows in a row is a dropout (a sound
// server's block is 2.7 ms at the least).
constexpr double kGap = 0.0018;
constexpr double kWindow = 0.25;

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
        first_ = now;
        handed_ = block;
        lagCount_ = 0;
        windowStart_ = now;
        windowSounding_ = false;
        hasBaseline_ = false;
        raised_ = false;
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
    bool gap = false;
    if (dry) {
        // The stall's lost time is counted: the lag's watch starts afresh.
        handed_ = (now - first_) + block;
        hasBaseline_ = false;
        lagCount_ = 0;
        windowStart_ = now;
        raised_ = false;
    } else {
        gap = ServerGap(now, block, sounding);
    }
    return dry || gap;
}

bool AudioBufferChoice::ServerGap(double now, double block, bool sounding) {
    const double lag = (now - first_) - handed_;
    handed_ += block;
    if (lagCount_ < int(lags_.size())) lags_[size_t(lagCount_++)] = lag;
    windowSounding_ = windowSounding_ || sounding;
    if (now - windowStart_ < kWindow && lagCount_ < int(lags_.size())) return false;
    std::nth_element(lags_.begin(), lags_.begin() + lagCount_ / 2, lags_.begin() + lagCount_);
    const double median = lags_[size_t(lagCount_ / 2)];
    const bool sounded = windowSounding_;
    lagCount_ = 0;
    windowStart_ = now;
    windowSounding_ = false;
    if (!hasBaseline_) {
        hasBaseline_ = true;
        baseline_ = median;
        return false;
    }
    if (median - baseline_ <= kGap) {
        // Steady (a device clock a little slower or faster than ours is
        // followed), or ahead.
        baseline_ = median;
        raised_ = false;
        return false;
    }
    // Above for one window may be a busy stretch; for two it is lost time.
    if (!raised_) {
        raised_ = true;
        raisedSounding_ = sounded;
        return false;
    }
    raised_ = false;
    baseline_ = median;
    ++underruns_;
    if (sounded || raisedSounding_) ++heard_;
    return true;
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
