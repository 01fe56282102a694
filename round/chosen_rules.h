// The rules a round may be played by besides its own, chosen on the ready
// screen and kept in pyrokit.ini's [rules]; both are off unless chosen, and
// a round without them is played exactly as it always was.
//
// Open corners: the three cells of each start and the two cells after them
// along the start's row never hold an unbreakable block, and where blocks
// would still part a start from the others, the fewest blocks that do so
// are lifted. Sudden death after N minutes: the arena then closes in from
// its border, a ring of unbreakable blocks every 15 steps, crushing whoever
// stands there, until one player is left or all are gone.
#pragma once

#include <cstdint>

#include "round/round_state.h"
#include "round/step.h"

// Frames of a minute of the round: the game runs sixty frames a second.
constexpr int32_t kFramesPerMinute = 60 * 60;
// The sudden death's minutes: 0 never, else 1 to 10.
constexpr uint8_t kMaxSuddenDeathMinutes = 10;
// A ring every kRingSteps x GameSpeed frames (3 seconds at GameSpeed 12).
constexpr int kRingSteps = 15;
// The arena's rings inside the border: ring 1 runs along the border, ring 9
// is the middle row's seventeen cells.
constexpr int kRings = 9;

// The ring a cell lies on: 0 the border, 1 to kRings inside it.
int RingOf(int x, int y);

// Open corners on a freshly drawn arena (round set-up, before the corners
// lose their breakable walls). Lifted blocks become floor. Draws nothing
// from the random source.
void OpenStartCorners(RoundState& s);

// The frame on which the first ring falls (counted from 1, the round's
// first frame), and the frames between two rings.
int32_t SuddenDeathFrame(const RoundState& s);
int32_t RingPace(const RoundState& s);

// Sudden death's part of a frame, after the bomb pass: the round's frame is
// counted, and on a ring's frame the next ring falls. Every cell of it
// becomes an unbreakable block, an item or a bomb there is gone (the bomb
// back to its owner), and a living player there dies, shield or not. A
// ring falls while two players or more live, or one under the missile rain
// (which keeps a win away); a ring held back falls once that is so again.
// The last ring leaves no player alive, and so no bomb is ever placed on
// an arena without a free cell: the rain's and a warp's cells are drawn
// until one is no block.
void SuddenDeathStep(RoundState& s, FrameEvents& ev);
