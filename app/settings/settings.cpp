#include "app/settings/settings.h"

namespace {

// The settings themselves; the names everyone reads are views of these.
struct ProgramSettings {
    int16_t screenTop = 0;
    uint8_t gameSpeed = 0;
    VBool soundOn = False;
    uint8_t wallRate = 0;
    uint8_t itemRate = 0;
    uint8_t startStrength = 0;
    uint8_t hardWallPattern = 0;
    uint8_t kickMode = 0;
    VBool openCorners = False;
    uint8_t suddenDeath = 0;
};

ProgramSettings settings;

}  // namespace

const int16_t& ScreenTop = settings.screenTop;
const uint8_t& GameSpeed = settings.gameSpeed;
const VBool& SoundOn = settings.soundOn;
const uint8_t& WallRate = settings.wallRate;
const uint8_t& ItemRate = settings.itemRate;
const uint8_t& StartStrength = settings.startStrength;
const uint8_t& HardWallPattern = settings.hardWallPattern;
const uint8_t& KickMode = settings.kickMode;
const VBool& OpenCorners = settings.openCorners;
const uint8_t& SuddenDeath = settings.suddenDeath;

void SetScreenTop(int16_t top) { settings.screenTop = top; }
void SetGameSpeed(uint8_t speed) { settings.gameSpeed = speed; }
void SetSoundOn(VBool on) { settings.soundOn = on; }
void SetWallRate(uint8_t rate) { settings.wallRate = rate; }
void SetItemRate(uint8_t rate) { settings.itemRate = rate; }
void SetStartStrength(uint8_t strength) { settings.startStrength = strength; }
void SetHardWallPattern(uint8_t pattern) { settings.hardWallPattern = pattern; }
void SetKickMode(uint8_t mode) { settings.kickMode = mode; }
void SetOpenCorners(VBool on) { settings.openCorners = on; }
void SetSuddenDeath(uint8_t minutes) { settings.suddenDeath = minutes; }

int32_t Wins[4] = {};
VBool RoundWinner[4] = {};
int32_t RoundNo = 0;

void SetStartRoundOptions() {
    SetWallRate(67);
    SetItemRate(67);
    SetStartStrength(4);
    SetHardWallPattern(4);
    SetKickMode(1);
}

void ResetProgramState() {
    settings = ProgramSettings{};
    for (int i = 0; i < 4; ++i) {
        Wins[i] = 0;
        RoundWinner[i] = False;
    }
    RoundNo = 0;
}
