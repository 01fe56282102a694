// The match tally: the program's copy, which the menu shows, a round takes
// at its set-up and gives back at its end, and a session's host sends.
#pragma once

#include <cstdint>

#include "app/settings/vbool.h"

extern int32_t Wins[4];
extern VBool RoundWinner[4];
extern int32_t RoundNo;
