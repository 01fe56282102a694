// The battle screen.
#pragma once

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

// The screen a round leaves for; the menu names itself here.
void SetRoundEndScreen(plat::Screen& (*screen)());

// The ending of a round the rules reported: the trace line ("round
// abandoned", "round win P", "round draw"), the tally handed to the
// program, ShowMenu.
void EndRound(FrameOutcome outcome);
