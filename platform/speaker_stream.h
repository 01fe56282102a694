// The emulated speaker's stream to the sound card, without the sound card:
// the writes and the timer's planned steps placed on the stream's own
// sample clock, the chip that renders them and the cone's filter. The SDL
// output (sdl/sdl_audio.cpp) feeds it from its callback; the tests feed it
// from a made-up clock. Only platform/ uses it; not thread-safe by itself.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/audio_buffer.h"
#include "platform/speaker_chip.h"
#include "platform/speaker_timing.h"

namespace plat::detail {

class SpeakerStream {
public:
    // `ticksPlanned`: the timer's ticks come as plans (Plan), so no write
    // needs room for a tick handled late, and the lead is one block and a
    // margin.
    SpeakerStream(int32_t block, int16_t amplitude, bool filter, bool ticksPlanned);

    // A port write made at `now` (steady seconds) that takes effect
    // `earlier` seconds before (a tick handled late). A write made by hand
    // ends the plan: what it had not played yet is dropped.
    void Write(double now, uint16_t port, uint8_t value, double earlier);
    // A timer started at `now`: step k (from 1) of `steps` plays k x
    // `interval` seconds later, to the sample of the stream, whenever the
    // game gets round to the tick. Replaces the plan before.
    void Plan(double now, double interval, std::vector<SpeakerPlanStep> steps);

    // The callback's block of `n` samples, asked for at `now`.
    void Fill(double now, int16_t* out, int n);

    void SetAmplitude(int16_t amplitude) { chip_.SetAmplitude(amplitude); }
    // Nothing waiting and the speaker still.
    bool Quiet() const;
    // The device was opened anew with another block, whose own buffer is
    // `deviceBuffer` seconds: the timeline starts again.
    void Restart(double deviceBuffer);

    AudioBufferChoice& Choice() { return choice_; }
    const AudioBufferChoice& Choice() const { return choice_; }
    SpeakerLatency Latency() const;

private:
    struct Event {
        double at;    // steady seconds: when it takes effect
        double made;  // steady seconds: when the game wrote it
        uint16_t port;
        uint8_t value;
    };
    struct Planned {
        double made = 0;      // steady seconds: the timer was started
        int64_t base = -1;    // its sample, once the stream has placed it
        double interval = 0;  // samples a step
        size_t next = 0;      // the step to play next
        std::vector<SpeakerPlanStep> steps;
    };

    void Measure(double seconds);
    // With the filter: the tune's first millisecond rises from silence and
    // its end falls to it over one more.
    void Shape(int16_t* out, int n);
    double Lead() const;

    AudioBufferChoice choice_;
    bool filter_;
    bool ticksPlanned_;
    SpeakerChip chip_;
    ConeFilter cone_;
    SpeakerChip before_;  // the chip as the last samples left it
    bool wasSounding_ = false;
    int rampIn_ = 0;    // samples of the rise so far
    int tailLeft_ = 0;  // samples of the fall still to come
    SpeakerChip tail_;  // the wave that falls away
    std::deque<Event> events_;
    Planned plan_;
    double deviceBuffer_ = 0;
    bool started_ = false;
    double cursor_ = 0;     // steady time of the next sample to be made
    int64_t produced_ = 0;  // samples made so far
    SpeakerLatency latency_;
    double latencySum_ = 0;
};

}  // namespace plat::detail
