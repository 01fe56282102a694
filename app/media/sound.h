// The speaker sound effects: six short square-wave tunes played note by
// note by a timer that ticks inside the yields.
#pragma once

#include <cstdint>

#include "platform/window.h"

extern uint8_t SoundEffect;  // the effect now playing, 1-6
extern uint8_t SoundTick;    // ticks of that effect so far
// The battle screen's timer control: 50 ms and disabled at creation; each
// effect sets its interval and enables it.
extern plat::TimerControl Timer1;

// 1 a detonation, 2-5 an item taken by player 1-4, 6 a death. Does nothing
// unless SoundOn is true; a running effect is replaced at once.
void StartSoundEffect(uint8_t effect);

// Timer1's tick: the next note of the effect, or silence at its end.
void Timer1_Timer();

// A square wave of about `frequency` Hz on the speaker, 0 for silence,
// programmed by port writes through SetIO_Integer.
void SpeakerTone(int16_t frequency);

// The divisor SpeakerTone writes for a frequency: the old 16-bit
// arithmetic, d close to 1190000 / f.
int16_t ToneDivisor(int16_t frequency);
