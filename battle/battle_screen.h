// The battle screen.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/window.h"
#include "round/step.h"

plat::Screen& R_Battle();

// One pass of the battle loop: yield, compose the frame, the round-end
// check, the missile rain, flip. A round that ends (Esc, a win, a draw)
// ends the frame there: the trace line, the tally handed to the program,
// and the screen after the round is shown.
void BattleFrame();

// Leaves the round for the screen after rounds (the menu). Inside the
// battle loop it does not return: nothing more of the frame runs.
void ShowMenu();

// The screen a round leaves for (the menu): program/wiring.cpp sets it.
void SetRoundEndScreen(plat::Screen& (*screen)());

// The live round's checksum while the battle screen runs, else none: what
// a demo writes and checks (program/wiring.cpp makes it the demo's
// checksum source).
std::optional<uint64_t> BattleRoundChecksum();

// The ending of a round the rules reported: the trace line ("round
// abandoned", "round win P", "round draw"), the tally handed to the
// program, ShowMenu.
void EndRound(FrameOutcome outcome);
