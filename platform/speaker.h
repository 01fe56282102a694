// The emulated speaker: the timer chip's channel 2 and the speaker gate,
// fed with the very port writes the game makes, played on the sound card
// and recorded into a WAV file. Each write takes effect at its moment on
// the game's clock (ClockSeconds; headless, the virtual clock), or, inside
// a timer's tick, at the moment the tick was due (SpeakerTickStamp), so
// notes keep their lengths whatever the sound card's buffer and however
// late the yields handle the ticks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/speaker_timing.h"

namespace plat {

// Creates the WAV file now (so a file that cannot be written is known
// before the run); its samples start with StartSpeaker. False with `error`
// when the file cannot be written.
bool RecordSpeaker(const std::string& wavPath, std::string& error);

// The speaker's time begins now. With `soundCard` the SDL audio device is
// opened too; a missing or busy device leaves the sound card silent and
// `warning` says why (the run goes on). Calling it again restarts nothing.
void StartSpeaker(bool soundCard, std::string& warning);

// One byte written to a speaker port now. Writes before StartSpeaker only
// set the chip up.
void SpeakerWrite(uint16_t port, uint8_t value);

// While one lives, the speaker's writes take effect at `dueClock` (a
// moment of ClockSeconds no later than now: the tick being handled was due
// then) rather than at the moment they are made. A tick handled more than
// kSpeakerTickAllowance late is placed that far back only.
class SpeakerTickStamp {
public:
    explicit SpeakerTickStamp(double dueClock);
    ~SpeakerTickStamp();
    SpeakerTickStamp(const SpeakerTickStamp&) = delete;
    SpeakerTickStamp& operator=(const SpeakerTickStamp&) = delete;

private:
    bool outer_;
};
// A timer that ticks the speaker was started now: its k-th tick (from 1)
// will write steps[k - 1], k x `intervalSeconds` from now. On the sound
// card, when the game's clock is the wall clock (a window, not a
// playback), the steps are played from this plan at their exact moments on
// the stream's sample clock, and the writes the ticks then make
// (SpeakerTickStamp) are not played a second time; a write made outside a
// tick drops what the plan has not played. Elsewhere (the recording, a
// headless run, a playback) the ticks' writes are what sounds, and this
// does nothing.
void SpeakerPlanTicks(double intervalSeconds, std::vector<SpeakerPlanStep> steps);

// How the emulated speaker sounds; set before StartSpeaker (the volume
// may change at any time). Volume 0-100: 0 is silence, kDefaultVolume
// about -18 LUFS, 100 four times its amplitude. Audio buffer: samples per
// block of the sound card, 0 to let the speaker choose (and grow it after
// an underrun), at most kLargestAudioBuffer.
constexpr int32_t kDefaultVolume = 50;
void SetSpeakerVolume(int32_t volume);
// The cone's low pass on the sound card (ConeFilter), on unless turned off
// for the exact square wave; set before StartSpeaker. The WAV is exact
// either way.
void SetSpeakerFilter(bool on);
void SetSpeakerAudioBuffer(int32_t samples);

// Renders the recording up to now, finishes the WAV file and closes the
// sound card. False with `error` when the WAV could not be written whole.
bool StopSpeaker(std::string& error);

// Port write to the sound card, as measured so far (SpeakerLatency).
SpeakerLatency MeasuredSpeakerLatency();

}  // namespace plat
