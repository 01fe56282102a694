// The battle of a network session that rolls back (docs/netplay.md): each
// machine steps the round on every frame with the input it has, the other
// machines' predicted as they were last known, keeps the round after each
// frame past the last confirmed one (every machine's input in), and when a
// machine's true input of a past frame differs from what it stepped with,
// puts the round back to before that frame and steps it again up to the
// present. Only the present frame is drawn. What must happen once and alike
// everywhere (the round's end, the demo, the checksums, the trace's sounds)
// happens on confirmed frames.
#pragma once

#include <cstdint>

// Whether this battle rolls back: a network session with a window (from
// the round's set-up until the battle screen ends).
bool RollingBack();

// The battle screen's start and end of such a battle.
void StartRollback();
void StopRollback();

// One battle frame of such a battle, in place of the lockstep's.
void RollbackFrame();

// Settles frame `frame` (the one just flipped): waits for every machine's
// input of it and puts the round in its confirmed state, for a --state.
void SettleRollback(int64_t frame);
