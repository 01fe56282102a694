// The soak: rounds of the battle played headless with random keys for all
// four players, the battle's invariants checked after every frame.
#pragma once

#include <cstdint>
#include <string>

struct RoundState;
using BattleState = RoundState;

// What must hold after every frame; the name of the first rule broken, or
// empty when all hold.
std::string BrokenInvariant(const BattleState& s);

struct SoakReport {
    int64_t frames = 0;        // frames played
    int64_t rounds = 0;        // rounds that ended with a win or a draw
    int64_t cut = 0;           // rounds given up for running too long
    int32_t maxBombCount = 0;  // the fullest the bomb table was
    int64_t fullTable = 0;     // frames that ended with all 599 records live
    int64_t rainFrames = 0;    // frames with the missile rain on
    std::string failure;       // empty: no rule was broken
};

struct SoakOptions {
    int64_t frames = 10000;
    uint32_t seed = 1;
    std::string dataDir;  // the game's bitmaps
    // Frames after which a round that has not ended is given up.
    int64_t roundLimit = 20000;
};

// Opens the headless display as start-up does, then plays frames. Stops at
// the first broken rule, with `failure` naming the frame, the seed and the
// rule.
SoakReport RunSoak(const SoakOptions& options);
