// The battle's one reading of the keyboard: each frame's input, sampled at
// the frame's first yield, before the rules run.
#pragma once

#include "round/player_input.h"
#include "round/step.h"

// Player `player`'s (1-4) five keys as the key table holds them now: held
// by anyone, or only by the slot's holder when one is set. Another player
// number gives no keys.
PlayerInput SamplePlayerInput(int player);

// The frame's input: every player's keys and Esc as the key table holds
// them now, and a computer player's slot the input it gives (live; a
// playback holds its keys in the key table). In a playback of a demo recorded when each player's keys were
// read after a yield of its own (player p's after the frame's p-th yield),
// each player gets the keys that yield had brought in, from the demo.
FrameInput SampleFrameInput();

// The battle frame's input as the battle uses it, and as a recording writes
// it: from a per-frame demo in its playback, from every machine's batch of
// the frame in a network session (a computer player's from its decision),
// else sampled from the key table.
FrameInput BattleFrameInput();
