// The program's settings: they live for the whole run.
// This file is the settings' one owner: everyone reads them by the names
// below, and only the functions below change them (the menu, the settings
// files, a demo's playback and a network session's host all go through
// them). A round reads its own copy (RoundState), taken at its set-up.
// The screen's top (screen_top.h) and the match tally (tally.h) are kept
// here too, each in a header of its own; the settings that decide a game
// are described once in game_settings.h.
#pragma once

#include <cstdint>

#include "app/settings/screen_top.h"
#include "app/settings/tally.h"
#include "app/settings/vbool.h"

extern const uint8_t& GameSpeed;  // frames per game step; larger is slower
extern const VBool& SoundOn;
extern const uint8_t& WallRate;         // chance out of 101 of a breakable wall
extern const uint8_t& ItemRate;         // chance out of 101 that a burnt wall leaves an item
extern const uint8_t& StartStrength;    // 0-4
extern const uint8_t& HardWallPattern;  // 0-8
extern const uint8_t& KickMode;         // 0-2
// The rules chosen besides the round's own (pyrokit.ini [rules]).
extern const VBool& OpenCorners;    // no unbreakable block shuts a start in
extern const uint8_t& SuddenDeath;  // minutes before the arena closes in: 0 never, 1-10

// One function for each setting: the only writers.
void SetGameSpeed(uint8_t speed);
void SetSoundOn(VBool on);
void SetWallRate(uint8_t rate);
void SetItemRate(uint8_t rate);
void SetStartStrength(uint8_t strength);
void SetHardWallPattern(uint8_t pattern);
void SetKickMode(uint8_t mode);
void SetOpenCorners(VBool on);
void SetSuddenDeath(uint8_t minutes);

// The round options start-up gives every run: wall and item rates 67,
// strength 4, block pattern 4, kick 1.
void SetStartRoundOptions();

// Back to the values a fresh program run starts with (all zero: these
// settings, ScreenTop and the tally); for tests.
void ResetProgramState();
