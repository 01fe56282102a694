// The words and numbers of the rules, each named once: the mode words a
// player shows and a bomb is made with, the facing words, the steps of a
// fuse, the death hold and the sound effects the rules ask for.
#pragma once

#include <cstdint>

namespace mode {
constexpr const char* Normal = "NORMAL";
constexpr const char* Die = "- DIE -";
// Box 1.
constexpr const char* Auto = "AUTO";
constexpr const char* Stop = "STOP";
constexpr const char* Daiku = "DAIKU";
constexpr const char* Sheeld = "SHEELD";
constexpr const char* Warp = "WARP";
constexpr const char* WarpKing = "WARPKING";
constexpr const char* Megante = "MEGANTE";
// Box 2.
constexpr const char* Min = "MIN";
constexpr const char* MaxHyper = "MAXHYPER";
constexpr const char* Kyonsee = "KYONSEE";
constexpr const char* Naname = "NANAME";
constexpr const char* WarpHyper = "WARPHYPER";
constexpr const char* Mlrs = "M.L.R.S";
constexpr const char* Arara = "ARARA";
// Box 3.
constexpr const char* Fast = "FAST";
constexpr const char* Dump = "DUMP";
constexpr const char* Overheat = "OVERHEAT";
constexpr const char* Hyper = "HYPER";
constexpr const char* Muteki = "MUTEKI";
constexpr const char* Hazure = "HAZURE";
constexpr const char* Kageki = "KAGEKI";
// Box 4.
constexpr const char* Max = "MAX";
constexpr const char* Mahi = "MAHI";
constexpr const char* KingBomb = "KINGBOMB";
constexpr const char* NanaHyp = "NANAHYP";
constexpr const char* KingHyper = "KINGHYPER";
constexpr const char* Kick = "KICK";
constexpr const char* Tunnel = "TUNNEL";
}  // namespace mode

// Facings of a player and directions of a kicked bomb.
namespace facing {
constexpr const char* Up = "↑";
constexpr const char* Down = "↓";
constexpr const char* Right = "→";
constexpr const char* Left = "←";
}  // namespace facing

// A bomb's fuse in steps of GameSpeed frames: the warning shows from step
// 13, the blast starts at step 21.
constexpr int kWarningStep = 13;
constexpr int kBlastStep = 21;
// A death is complete after 30 x GameSpeed frames.
constexpr int kDeathHoldSteps = 30;

// The sound effects the rules ask for (app/media/sound.h): 1 a bang, 2-5 an item
// taken by player 1-4, 6 a death.
constexpr uint8_t kSoundBang = 1;
constexpr uint8_t kSoundItemOfPlayer1 = 2;
constexpr uint8_t kSoundDeath = 6;
