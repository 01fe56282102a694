#include "app/media/sound.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/media/portio.h"
#include "app/record/trace.h"
#include "app/settings/settings.h"
#include "platform/speaker.h"

uint8_t SoundEffect = 0;
uint8_t SoundTick = 0;
plat::TimerControl Timer1(50);

namespace {

struct EffectRow {
    int16_t notes[7];  // Hz by tick; the first 0 is the stop
};

// The detonation's notes last 90 ms, every other effect's 50 ms
// (StartSoundEffect sets the interval).
const EffectRow kEffects[6] = {
    {{262, 392}},                           // 1 a detonation
    {{524, 588, 660}},                      // 2 player 1 takes an item
    {{784, 698, 660}},                      // 3 player 2
    {{524, 784, 524}},                      // 4 player 3
    {{660, 524, 784}},                      // 5 player 4
    {{494, 440, 392, 349, 330, 294, 262}},  // 6 a death
};

// The old arithmetic kept its numbers in 16 bits: a product too large for
// them wraps rather than failing.
int16_t Wrap16(double rounded) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(rounded) & 0xFFFF));
}

// Rounding to the nearest whole number, halves to the even one: the
// default rounding mode, which nothing in the game changes.
double RoundEven(double v) { return std::nearbyint(v); }

// What the effect's `tick`-th tick does: a note (its frequency), the
// silence that ends the tune (0, and the timer stops), or nothing (-1).
int16_t EffectStep(uint8_t effect, int tick) {
    if (effect < 1 || effect > 6 || tick < 1) return -1;
    const EffectRow& row = kEffects[effect - 1];
    int notes = 0;
    while (notes < 7 && row.notes[notes] != 0) ++notes;
    if (tick <= notes) return row.notes[tick - 1];
    if (tick == notes + 1) return 0;
    return -1;
}

// The 16-bit writes of a tone, as SpeakerTone makes them.
std::vector<std::pair<uint16_t, uint16_t>> ToneWrites(int16_t frequency) {
    if (frequency == 0) return {{0x61, 0xFC}};  // speaker gate and data off
    const int16_t d = ToneDivisor(frequency);
    // The remainder keeps the sign of d; the quotient is rounded down. Each
    // goes out as a 16-bit value, its high byte to the next port.
    const int16_t low = static_cast<int16_t>(d % 256);
    const int16_t high = static_cast<int16_t>(std::floor(d / 256.0));
    return {{0x43, 0xB6},  // channel 2, low then high byte, mode 3, binary
            {0x61, 0xFC},
            {0x42, static_cast<uint16_t>(low)},
            {0x42, static_cast<uint16_t>(high)},
            {0x61, 3}};  // speaker gate and data on
}

// The effect's ticks ahead, byte by byte as they reach the speaker, for
// the sound card to play at their exact moments.
void PlanEffect(uint8_t effect, int32_t interval) {
    std::vector<plat::SpeakerPlanStep> steps;
    for (int tick = 1;; ++tick) {
        const int16_t f = EffectStep(effect, tick);
        if (f < 0) break;
        plat::SpeakerPlanStep step;
        for (const auto& [port, value] : ToneWrites(f)) {
            step.push_back({port, uint8_t(value & 0xFF)});
            step.push_back({uint16_t(port + 1), uint8_t(value >> 8)});
        }
        steps.push_back(std::move(step));
        if (f == 0) break;
    }
    plat::SpeakerPlanTicks(interval / 1000.0, std::move(steps));
}

struct Timer1Setup {
    Timer1Setup() {
        // The notes are heard at the moments the ticks were due, however
        // late a yield handles them: a note lasts its interval exactly.
        Timer1.onTick = [] {
            plat::SpeakerTickStamp stamp(Timer1.TickDue());
            Timer1_Timer();
        };
    }
} timer1Setup;

}  // namespace

void StartSoundEffect(uint8_t effect) {
    if (SoundOn != True) return;
    SoundTick = 0;
    SoundEffect = effect;
    TraceEvent("sound " + std::to_string(effect));
    Timer1.SetInterval(effect == 1 ? 90 : 50);
    Timer1.SetEnabled(true);
    PlanEffect(effect, Timer1.Interval());
}

void Timer1_Timer() {
    ++SoundTick;
    const int16_t f = EffectStep(SoundEffect, SoundTick);
    if (f < 0) return;
    SpeakerTone(f);
    if (f == 0) Timer1.SetEnabled(false);
}

int16_t ToneDivisor(int16_t f) {
    const int16_t a = Wrap16(RoundEven(65536.0 / f));
    const int16_t p = Wrap16(int32_t(a) * 18);
    return Wrap16(RoundEven(p + 10352.0 / f));
}

void SpeakerTone(int16_t frequency) {
    for (const auto& [port, value] : ToneWrites(frequency)) SetIO_Integer(port, value);
}
