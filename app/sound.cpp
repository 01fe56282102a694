#include "app/sound.h"

#include <cmath>
#include <string>

#include "app/portio.h"
#include "app/settings.h"
#include "app/trace.h"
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
}

void Timer1_Timer() {
    ++SoundTick;
    if (SoundEffect < 1 || SoundEffect > 6) return;
    const EffectRow& row = kEffects[SoundEffect - 1];
    int notes = 0;
    while (notes < 7 && row.notes[notes] != 0) ++notes;
    if (SoundTick <= notes) {
        SpeakerTone(row.notes[SoundTick - 1]);
    } else if (SoundTick == notes + 1) {
        SpeakerTone(0);
        Timer1.SetEnabled(false);
    }
}

int16_t ToneDivisor(int16_t f) {
    const int16_t a = Wrap16(RoundEven(65536.0 / f));
    const int16_t p = Wrap16(int32_t(a) * 18);
    return Wrap16(RoundEven(p + 10352.0 / f));
}

void SpeakerTone(int16_t frequency) {
    if (frequency == 0) {
        SetIO_Integer(0x61, 0xFC);  // speaker gate and data off
        return;
    }
    SetIO_Integer(0x43, 0xB6);  // channel 2, low then high byte, mode 3, binary
    SetIO_Integer(0x61, 0xFC);
    const int16_t d = ToneDivisor(frequency);
    // The remainder keeps the sign of d; the quotient is rounded down. Each
    // goes out as a 16-bit value, its high byte to port 0x43.
    const int16_t low = static_cast<int16_t>(d % 256);
    const int16_t high = static_cast<int16_t>(std::floor(d / 256.0));
    SetIO_Integer(0x42, static_cast<uint16_t>(low));
    SetIO_Integer(0x42, static_cast<uint16_t>(high));
    SetIO_Integer(0x61, 3);  // speaker gate and data on
}
