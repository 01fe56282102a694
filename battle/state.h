// The battle's view of the live round: the round's record (round/) under
// the battle's old names, and the reset the tests use.
#pragma once

#include "round/round_state.h"
#include "round/round_view.h"

using BattleState = RoundState;

// The live round (Round()).
inline RoundState& Battle() { return Round(); }

// Back to the state of a fresh program run (for tests): the round and its
// view. The random source's word and count stay as they are, and the round
// takes the program's settings and tally.
void ResetBattleState();
