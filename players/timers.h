// The mode timers of a player: the mode time, the walking animation and
// the count of frames since death.
#pragma once

struct RoundState;

// The mode timers of player p (1-4): runs down the mode time, turns the
// walking animation and counts the frames since death. False once the
// death is complete: the player is no longer drawn.
bool ManTimers(RoundState& s, int p);
