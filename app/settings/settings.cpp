/*
 * Defines the program-wide settings and the match tally as plain globals, all zero until something
 * sets them.
 */
#include "app/settings/settings.h"

int16_t ScreenTop = 0;
uint8_t GameSpeed = 0;
VBool SoundOn = False;
uint8_t WallRate = 0;
uint8_t ItemRate = 0;
uint8_t StartStrength = 0;
uint8_t HardWallPattern = 0;
uint8_t KickMode = 0;
VBool OpenCorners = False;
uint8_t SuddenDeath = 0;

int32_t Wins[4] = {};
VBool RoundWinner[4] = {};
int32_t RoundNo = 0;

void SetStartRoundOptions() {
    WallRate = 67;
    ItemRate = 67;
    StartStrength = 4;
    HardWallPattern = 4;
    KickMode = 1;
}

// Each global above is reset by hand here; one left out would carry its value into the next test.
void ResetProgramState() {
    ScreenTop = 0;
    GameSpeed = 0;
    SoundOn = False;
    WallRate = ItemRate = StartStrength = HardWallPattern = KickMode = 0;
    OpenCorners = False;
    SuddenDeath = 0;
    for (int i = 0; i < 4; ++i) {
        Wins[i] = 0;
        RoundWinner[i] = False;
    }
    RoundNo = 0;
}
