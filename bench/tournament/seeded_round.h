// A round as the tournament and the computer players' benchmarks play it:
// start-up's round options at GameSpeed 12, set up from a fixed seed,
// without drawing, by the rules given (none by default).
#pragma once

#include <cstdint>

#include "app/settings/round_rules.h"
#include "platform/random.h"
#include "round/round_frame.h"
#include "round/round_state.h"

inline RoundState SeededRound(uint32_t seed, const RoundRules& rules = {}) {
    RoundState s;
    s.OpenCorners = rules.openCorners ? True : False;
    s.SuddenDeath = rules.suddenDeath;
    s.GameSpeed = 12;
    s.WallRate = 67;
    s.ItemRate = 67;
    s.StartStrength = 4;
    s.HardWallPattern = 4;
    s.KickMode = 1;
    s.SoundOn = False;
    plat::SetFixedSeed(seed & 0xFFFFFF);
    SetUpRound(s);
    return s;
}
