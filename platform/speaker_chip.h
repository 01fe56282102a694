// The PC's speaker as the port writes see it: channel 2 of the interval
// timer (ports 0x42 and 0x43) and the speaker bits of port 0x61, turned
// into samples. Only platform/ uses it; the game writes ports (speaker.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr int32_t kSpeakerRate = 48000;   // samples per second
constexpr int32_t kTimerClock = 1193182;  // the timer chip's input, Hz

class SpeakerChip {
public:
    // One byte written to a port. Ports other than 0x42, 0x43 and 0x61
    // (0x44 and 0x62 get the high bytes of 16-bit writes) change nothing.
    void Write(uint16_t port, uint8_t value);
    // The next n samples, signed 16-bit, at kSpeakerRate.
    void Render(int16_t* out, size_t n);

    // 0 until a whole count has been loaded; 65536 for a count of 0.
    uint32_t Divisor() const { return count_; }
    // The cone moves: gate and speaker data on, channel 2 in mode 3 with
    // a count.
    bool Sounding() const { return gate_ && data_ && counting_ && mode_ == 3; }

    // The level of the wave: its samples are plus or minus this.
    void SetAmplitude(int16_t amplitude) { amplitude_ = amplitude; }
    int16_t Amplitude() const { return amplitude_; }
    // The amplitude of a volume 0-100: the square of the volume, so equal
    // steps sound about equally large; 50 gives 4096 (about -18 LUFS for
    // the game's tunes), 100 gives 16384.
    static int16_t AmplitudeForVolume(int32_t volume);
    // A new tone over one still sounding goes on from where the old wave
    // was in its period, instead of starting high afresh as the chip does:
    // no sliver of the old half-cycle is left at the change (the sound
    // card's smoothed output; the recording keeps the chip's way).
    void SetKeepPhase(bool keep) { keepPhase_ = keep; }
    // Each sample weighs the wave around it through a low pass at 16 kHz
    // (32 samples wide) instead of taking the mean of its own span alone:
    // the wave's harmonics above half the sample rate are then mostly
    // gone instead of folded back below it, where they are heard as
    // tones that are not the note's. The wave ahead is taken to go on as
    // it is; a change of note is a splice of the two. For the sound
    // card's smoothed output; the recording keeps the plain mean.
    void SetBandLimited(bool on) { bandLimited_ = on; }

private:
    void Load(uint32_t count);
    // Time the output is high within [start, start + length) of a period,
    // in the units of phase_.
    uint64_t HighWithin(uint64_t start, uint64_t length) const;
    // The part of the time high, weighed by the low pass whose middle is
    // the middle of the sample that starts at phase_.
    double HighWeighed() const;

    int16_t amplitude_ = 4096;
    uint8_t access_ = 3;  // 1 low byte only, 2 high byte only, 3 low then high
    uint8_t mode_ = 3;
    bool highNext_ = false;
    uint8_t low_ = 0;
    uint32_t count_ = 0;
    bool counting_ = false;
    bool gate_ = false;  // port 0x61 bit 0: channel 2 gate
    bool data_ = false;  // port 0x61 bit 1: speaker data
    // Where the output is in its period, in timer clocks times kSpeakerRate,
    // so that one sample is exactly kTimerClock units and nothing drifts.
    uint64_t phase_ = 0;
    bool keepPhase_ = false;
    bool bandLimited_ = false;
    bool kept_ = false;
    double keptFraction_ = 0;  // of a period, where the old tone was
};

// The speaker's cone cannot follow the square wave's edges at once: a mild
// low pass (two poles at 6 kHz) that takes their harshness off the sound
// card's output. The recording keeps the exact wave.
class ConeFilter {
public:
    void Process(int16_t* samples, size_t n);

private:
    double level_ = 0;   // the cone
    double driven_ = 0;  // the coil's current, which the cone follows
};

}  // namespace plat
