/*
 * Port writes wait in a queue and a timer's steps in a plan until Fill merges the two in order,
 * rendering the chip up to each change before applying it. Queued writes are placed by a cursor in
 * steady seconds, eased towards the callback's clock; planned steps are placed by the count of
 * samples made. With the filter on, each rendered stretch passes through Shape and the finished
 * block through the cone.
 */
#include "platform/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace plat::detail {
namespace {

// A timeline further off than this (the device stalled, or its clock ran
// away from ours) is set anew; smaller errors are eased out.
constexpr double kResync = 0.020;
// About a millisecond: the rise and the fall at a tune's ends.
constexpr int kRamp = kSpeakerRate / 1000;

}  // namespace

SpeakerStream::SpeakerStream(int32_t block, int16_t amplitude, bool filter, bool ticksPlanned)
    : choice_(block, kSpeakerRate), filter_(filter), ticksPlanned_(ticksPlanned) {
    chip_.SetAmplitude(amplitude);
    chip_.SetKeepPhase(filter);
    chip_.SetBandLimited(filter);
    // A full count means no rise is under way; Shape sets it to 0 when sound begins.
    rampIn_ = kRamp;
}

void SpeakerStream::Shape(int16_t* out, int n) {
    const bool sounding = chip_.Sounding();
    if (sounding && !wasSounding_) rampIn_ = 0;
    if (!sounding && wasSounding_) {
        // before_ still holds the gate and count of the last samples, so the old wave goes on
        // under the fade although chip_ has stopped.
        tail_ = before_;
        tailLeft_ = kRamp;
    }
    wasSounding_ = sounding;
    for (int i = 0; i < n; ++i) {
        double v = out[i];
        // With kRamp at 48 the rise runs 1/49, 2/49 up to 48/49, and the fall below runs the same
        // way back. A tone restarted during a fall adds to it, hence the clamp.
        if (rampIn_ < kRamp) v *= double(++rampIn_) / (kRamp + 1);
        if (tailLeft_ > 0) {
            int16_t t = 0;
            tail_.Render(&t, 1);
            v += t * double(tailLeft_--) / (kRamp + 1);
        }
        out[i] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    before_ = chip_;
}

double SpeakerStream::Lead() const { return choice_.Lead(ticksPlanned_); }

void SpeakerStream::Write(double now, uint16_t port, uint8_t value, double earlier) {
    double at = now - std::max(earlier, 0.0);
    // Fill looks only at the front of the queue, so times must not run backwards: a write dated
    // before the last one queued takes that one's moment.
    if (!events_.empty()) at = std::max(at, events_.back().at);
    events_.push_back({at, now, port, value});
    plan_.steps.clear();
}

void SpeakerStream::Plan(double now, double interval, std::vector<SpeakerPlanStep> steps) {
    plan_ = Planned{};
    plan_.made = now;
    plan_.interval = interval * kSpeakerRate;
    plan_.steps = std::move(steps);
}

bool SpeakerStream::Quiet() const { return events_.empty() && plan_.next >= plan_.steps.size() && !chip_.Sounding(); }

void SpeakerStream::Restart(double deviceBuffer) {
    deviceBuffer_ = deviceBuffer;
    // The next Fill sets the cursor anew; queued writes and a pinned plan's place in produced_
    // stay.
    started_ = false;
}

void SpeakerStream::Fill(double now, int16_t* out, int n) {
    choice_.Callback(now, n, chip_.Sounding());
    const double target = now - Lead();
    if (!started_ || std::fabs(cursor_ - target) > kResync) {
        cursor_ = target;
        started_ = true;
    } else {
        // An error of 10 ms shrinks by 0.5 ms in this block; one of 25 ms is jumped instead.
        cursor_ += (target - cursor_) * 0.05;
    }
    // A plan is pinned to the stream's samples once: its steps are then a
    // whole number of samples apart however the timeline is eased or set
    // anew.
    if (plan_.base < 0 && !plan_.steps.empty())
        plan_.base = produced_ + std::max<int64_t>(0, std::llround((plan_.made - cursor_) * kSpeakerRate));
    const double end = cursor_ + double(n) / kSpeakerRate;
    int done = 0;
    auto renderTo = [&](int at) {
        chip_.Render(out + done, size_t(at - done));
        // Writes on the same sample render nothing between them, so Shape does not take a control
        // word followed by its count for the end of a tune.
        if (filter_ && at > done) Shape(out + done, at - done);
        done = at;
    };
    for (;;) {
        // The next of the two sources, in the order they sound.
        int eventAt = n + 1, stepAt = n + 1;
        // A write whose moment has passed lands on the first sample not yet rendered.
        if (!events_.empty() && events_.front().at < end)
            eventAt = std::clamp(int(std::lround((events_.front().at - cursor_) * kSpeakerRate)), done, n);
        if (plan_.next < plan_.steps.size()) {
            // The product is rounded, not each interval, so errors do not add up: at 100.4 samples
            // a step, the steps fall 100, 201 and 301 after the base.
            const int64_t due = plan_.base + std::llround(double(plan_.next + 1) * plan_.interval);
            if (due < produced_ + n) stepAt = int(std::max<int64_t>(due - produced_, done));
        }
        if (eventAt > n && stepAt > n) break;
        if (eventAt <= stepAt) {
            const Event e = events_.front();
            events_.pop_front();
            renderTo(eventAt);
            chip_.Write(e.port, e.value);
            Measure(now + double(eventAt) / kSpeakerRate + deviceBuffer_ - e.made);
        } else {
            renderTo(stepAt);
            for (const auto& [port, value] : plan_.steps[plan_.next]) chip_.Write(port, value);
            // From the moment the tick was due.
            const double due = plan_.made + double(plan_.next + 1) * plan_.interval / kSpeakerRate;
            ++plan_.next;
            Measure(now + double(stepAt) / kSpeakerRate + deviceBuffer_ - due);
        }
    }
    renderTo(n);
    if (filter_) cone_.Process(out, size_t(n));
    cursor_ = end;
    produced_ += n;
}

void SpeakerStream::Measure(double seconds) {
    SpeakerLatency& l = latency_;
    if (l.writes == 0 || seconds < l.minSeconds) l.minSeconds = seconds;
    if (l.writes == 0 || seconds > l.maxSeconds) l.maxSeconds = seconds;
    latencySum_ += seconds;
    ++l.writes;
}

SpeakerLatency SpeakerStream::Latency() const {
    SpeakerLatency l = latency_;
    if (l.writes > 0) l.meanSeconds = latencySum_ / double(l.writes);
    l.block = choice_.Block();
    l.underruns = choice_.Underruns();
    return l;
}

}  // namespace plat::detail
