// A frame of the rules, and a round set up, without drawing: for rounds
// that nothing looks at (tournaments, a replayed or predicted round).
#pragma once

#include <array>

#include "round/player_input.h"
#include "round/round_state.h"

// How a frame of the rules ended: it goes on, Esc left the round, or the
// round is over (a win or a draw counted into the tally). The screen that
// runs the round decides what follows; the rest of the frame does not run.
enum class FrameOutcome { Continue, Abandoned, RoundOver };

// One battle frame's rules on `s`, in the frame's order: the blink step,
// the bomb pass, each player's KeyCheck (with inputs[p - 1] and Esc as
// `escapeHeld`) and mode timers, the frame count, WinCheck, the missile
// rain. Nothing is drawn, no sound is requested, no trace line written;
// the re-seeds of `s` come from the fixed seed (--seed) or the clock, not
// from a demo.
FrameOutcome SimulateFrame(RoundState& s, const std::array<PlayerInput, 4>& inputs, bool escapeHeld);

// The round set-up's rules on `s` with its own settings: a re-seed of its
// random word, an empty bomb table, four fresh players in the corners and
// a new random arena.
void SetUpRound(RoundState& s);

// The pieces, on the record the rules are bound to (the live round unless
// a simulation runs). The blink step gives this frame's pulse value: 85,
// 170, 255.
int StepBlink();
// The frame count of the rate measurement: back to 0 after 30, then one up.
void CountFrame();
// Round set-up after its re-seed: what SetUpRound does on the bound record.
void ArrangeRound();
