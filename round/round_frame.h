// A frame of the rules, and a round set up, without drawing: for rounds
// that nothing looks at (tournaments, a replayed or predicted round).
#pragma once

#include <array>

#include "round/player_input.h"
#include "round/round_state.h"
#include "round/step.h"

// StepRound with every player's keys from `inputs`, Esc as `escapeHeld`,
// and the frame's events let go.
FrameOutcome SimulateFrame(RoundState& s, const std::array<PlayerInput, 4>& inputs, bool escapeHeld);

// The round set-up's rules on `s` with its own settings: a re-seed of its
// random word, an empty bomb table, four fresh players in the corners and
// a new random arena. The re-seed is the fixed seed's (--seed) or the
// clock's, never a demo's.
void SetUpRound(RoundState& s);

// The pieces. The blink step gives this frame's pulse value: 85, 170, 255,
// which BlinkPulse reads again from the blink as the step left it.
int StepBlink(RoundState& s);
int BlinkPulse(const FrameTimingRecord& t);
// The frame count of the rate measurement: back to 0 after 30, then one up.
void CountFrame(RoundState& s);
// Round set-up after its re-seed: what SetUpRound does, on `s`.
void ArrangeRound(RoundState& s);
