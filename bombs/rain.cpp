#include "bombs/bombs.h"
#include "round/round_state.h"
#include "round/rule_words.h"

namespace {
constexpr int kRainBombs = 20;  // bombs of one rain
}

void RainMissiles(RoundState& s) {
    if (s.RainOn == False) return;
    ++s.RainTick;
    if (static_cast<double>(s.GameSpeed) * 5 / 2 / 2 > s.RainTick) return;
    ++s.RainWave;
    s.RainTick = 0;
    s.Man[5].Mode = mode::Mlrs;
    CreateBomb(s, 5, 0, 0, "");
    // The twentieth bomb still falls as a rain bomb; then the rain is over
    // until a player in M.L.R.S drops a bomb again.
    if (s.RainWave >= kRainBombs) {
        s.RainWave = 0;
        s.RainOn = False;
    }
}
