// Program-wide settings and the match tally: they live for the whole run.
#pragma once

#include <cstdint>

// Booleans are kept as the old 16-bit values: true is -1, false 0.
using VBool = int16_t;
constexpr VBool True = -1;
constexpr VBool False = 0;

extern int16_t ScreenTop;  // 40 in the 640 x 480 mode, 0 in 640 x 400
extern uint8_t GameSpeed;  // frames per game step; larger is slower
extern VBool SoundOn;
extern uint8_t WallRate;         // chance out of 101 of a breakable wall
extern uint8_t ItemRate;         // chance out of 101 that a burnt wall leaves an item
extern uint8_t StartStrength;    // 0-4
extern uint8_t HardWallPattern;  // 0-8
extern uint8_t KickMode;         // 0-2
// The rules chosen besides the round's own (pyrokit.ini [rules]).
extern VBool OpenCorners;    // no unbreakable block shuts a start in
extern uint8_t SuddenDeath;  // minutes before the arena closes in: 0 never, 1-10

// The match tally.
extern int32_t Wins[4];
extern VBool RoundWinner[4];
extern int32_t RoundNo;

// The round options start-up gives every run: wall and item rates 67,
// strength 4, block pattern 4, kick 1.
void SetStartRoundOptions();

// Back to the values a fresh program run starts with (all zero); for tests.
void ResetProgramState();
