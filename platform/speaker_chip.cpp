#include "platform/speaker_chip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat {

int16_t SpeakerChip::AmplitudeForVolume(int32_t volume) {
    const double v = std::clamp(volume, 0, 100) / 100.0;
    return static_cast<int16_t>(std::lround(16384.0 * v * v));
}

void SpeakerChip::Write(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x43: {
            // Bits 7-6 choose the counter: anything but channel 2 (a latch of
            // channel 0, the read-back command) leaves channel 2 alone.
            if ((value >> 6) != 2) return;
            const uint8_t access = (value >> 4) & 3;
            if (access == 0) return;  // latching channel 2's count: no change
            if (keepPhase_ && Sounding()) {
                kept_ = true;
                keptFraction_ = double(phase_) / (double(count_) * kSpeakerRate);
            }
            access_ = access;
            uint8_t mode = (value >> 1) & 7;
            mode_ = mode >= 6 ? mode - 4 : mode;
            highNext_ = false;
            // A control word stops the counter until a new count arrives; in
            // mode 3 the output waits high.
            counting_ = false;
            phase_ = 0;
            break;
        }
        case 0x42:
            if (access_ == 1) {
                Load(value);
            } else if (access_ == 2) {
                Load(uint32_t(value) << 8);
            } else if (!highNext_) {
                low_ = value;
                highNext_ = true;
            } else {
                highNext_ = false;
                Load(low_ | (uint32_t(value) << 8));
            }
            break;
        case 0x61: {
            const bool gate = (value & 1) != 0;
            // A rising gate starts the count again from the top.
            if (gate && !gate_) phase_ = 0;
            if (gate && !gate_ && kept_ && counting_) {
                phase_ = uint64_t(keptFraction_ * double(count_) * kSpeakerRate) % (uint64_t(count_) * kSpeakerRate);
            }
            if (gate) kept_ = false;
            gate_ = gate;
            data_ = (value & 2) != 0;
            break;
        }
        default: break;
    }
}

void SpeakerChip::Load(uint32_t count) {
    count_ = count == 0 ? 65536 : count;
    if (!counting_) phase_ = 0;
    counting_ = true;
    phase_ %= uint64_t(count_) * kSpeakerRate;
}

uint64_t SpeakerChip::HighWithin(uint64_t start, uint64_t length) const {
    const uint64_t period = uint64_t(count_) * kSpeakerRate;
    // Mode 3 with an odd count: high one clock longer than low.
    const uint64_t high = uint64_t((count_ + 1) / 2) * kSpeakerRate;
    auto upTo = [&](uint64_t x) { return std::min(x, high); };
    uint64_t total = (length / period) * high;
    length %= period;
    const uint64_t end = start + length;
    if (end <= period) return total + upTo(end) - upTo(start);
    return total + (high - upTo(start)) + upTo(end - period);
}

namespace {

// The band-limiting kernel: a low pass at 16 kHz, windowed (Blackman) to
// 32 samples, kept as its running sum so that a stretch of high wave
// costs two look-ups. kSteps points a sample, linearly between them.
constexpr int kKernelSamples = 32;
constexpr int kSteps = 256;

const std::vector<double>& KernelSum() {
    static const std::vector<double> sum = [] {
        constexpr double kCut = 16000.0 / kSpeakerRate;  // of the sample rate
        constexpr int n = kKernelSamples * kSteps;
        std::vector<double> k(n + 1);
        double total = 0;
        for (int i = 0; i <= n; ++i) {
            const double u = double(i) / n;  // 0 to 1 across the window
            const double t = (double(i) / kSteps - kKernelSamples / 2.0) * 2 * kCut * M_PI;
            const double sinc = t == 0 ? 1 : std::sin(t) / t;
            const double window = 0.42 - 0.5 * std::cos(2 * M_PI * u) + 0.08 * std::cos(4 * M_PI * u);
            k[i] = sinc * window;
        }
        std::vector<double> out(n + 1, 0.0);
        for (int i = 1; i <= n; ++i) {
            total += 0.5 * (k[i - 1] + k[i]);
            out[i] = total;
        }
        for (double& v : out) v /= total;
        return out;
    }();
    return sum;
}

// The kernel's weight up to u samples from its left end (1 in all).
double KernelUpTo(const std::vector<double>& sum, double u) {
    if (u <= 0) return 0;
    if (u >= kKernelSamples) return 1;
    const double x = u * kSteps;
    const size_t i = size_t(x);
    return sum[i] + (x - double(i)) * (sum[i + 1] - sum[i]);
}

}  // namespace

double SpeakerChip::HighWeighed() const {
    // In samples: the period, the high part of it, and where the kernel's
    // left end falls in the period (the kernel's middle is the middle of
    // the sample).
    const std::vector<double>& sum = KernelSum();
    const double period = double(count_) * kSpeakerRate / kTimerClock;
    const double high = double((count_ + 1) / 2) * kSpeakerRate / kTimerClock;
    const double units = double(uint64_t(count_) * kSpeakerRate);
    const double back = (kKernelSamples / 2.0 - 0.5) * kTimerClock;
    double from = std::fmod(double(phase_) - back, units);
    if (from < 0) from += units;
    from /= kTimerClock;
    double weight = 0;
    // The high parts of the periods the kernel meets.
    for (double start = -from; start < kKernelSamples; start += period)
        weight += KernelUpTo(sum, start + high) - KernelUpTo(sum, start);
    return weight;
}

void SpeakerChip::Render(int16_t* out, size_t n) {
    if (!data_) {
        std::fill(out, out + n, int16_t(0));
        return;
    }
    if (!Sounding()) {
        // The output held high pushes the cone out and keeps it there.
        std::fill(out, out + n, amplitude_);
        return;
    }
    const uint64_t period = uint64_t(count_) * kSpeakerRate;
    // Tones above 12 kHz (under four samples a period) keep the mean: no
    // one hears their edges, and the triangle would meet many periods.
    const bool weighed = bandLimited_ && period >= 4 * uint64_t(kTimerClock);
    // Each sample is the mean level over its own span of time, which keeps
    // high tones from folding back into the audible range.
    for (size_t i = 0; i < n; ++i) {
        const double high = weighed ? HighWeighed() : double(HighWithin(phase_, kTimerClock)) / kTimerClock;
        out[i] = static_cast<int16_t>(std::lround(amplitude_ * (2.0 * high - 1.0)));
        phase_ = (phase_ + kTimerClock) % period;
    }
}

void ConeFilter::Process(int16_t* samples, size_t n) {
    // 1 - e^(-2 pi 6000 / 48000): each sample moves the coil's current
    // this part of the way to the level the chip drives, and the cone as
    // far to the current.
    constexpr double kFollow = 0.5441;
    for (size_t i = 0; i < n; ++i) {
        driven_ += kFollow * (samples[i] - driven_);
        level_ += kFollow * (driven_ - level_);
        samples[i] = static_cast<int16_t>(std::lround(level_));
    }
}

}  // namespace plat
