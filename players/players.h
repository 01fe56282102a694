// Player control: keys and steps, what stops a step, and the end of a round.
#pragma once

#include "round/player_input.h"
#include "round/step.h"

// Once per frame for each player p (1-4), right before it is drawn: Esc,
// the step pace, the bomb key, and one step, which is then handed to the
// item pick-up (chkItem) and to chkBlock. Esc (`escapeHeld`) gives
// Abandoned at once, whoever plays; the player's keys are `in`.
// An item taken asks for its sound through `ev`.
FrameOutcome KeyCheck(RoundState& s, FrameEvents& ev, int p, PlayerInput in, bool escapeHeld);
// Keeps, undoes or redirects the step player p has just taken: the modes
// that walk through things, the kick, walls and bombs, and the wall a
// DAIKU player leaves behind.
void chkBlock(RoundState& s, int p);
// Once per frame after the players: ends the round with a win or a draw
// once the deaths are complete and counts it into the round's tally
// (RoundOver); else Continue.
FrameOutcome WinCheck(RoundState& s);
