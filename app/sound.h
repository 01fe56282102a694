// The speaker sound effects: six short square-wave tunes played note by
// note by a timer that ticks inside the yields.
#pragma once

#include <cstdint>

extern uint8_t SoundEffect;  // the effect now playing, 1-6
extern uint8_t SoundTick;    // ticks of that effect so far

// 1 a detonation, 2-5 an item taken by player 1-4, 6 a death. Does nothing
// unless SoundOn is true; a running effect is replaced at once.
void StartSoundEffect(uint8_t effect);
