#include "players/players.h"
#include "round/round_state.h"
#include "round/rule_words.h"

FrameOutcome WinCheck(RoundState& s) {
    const int16_t hold = static_cast<int16_t>(kDeathHoldSteps * s.GameSpeed);
    int dead = 0, complete = 0, survivor = 0;
    for (int p = 1; p <= 4; ++p) {
        const ManRecord& m = s.Man[p];
        if (m.Dead != False) {
            ++dead;
            // Only a dead player's count can complete a death: at a
            // GameSpeed of 0 a living player's count of 0 is the hold too.
            if (m.DeathCount == hold) ++complete;
        } else {
            survivor = p;
        }
    }
    if (dead == 4) s.RainOn = False;

    if (complete == 3 && s.RainOn == False) {
        // The fourth may be dead too, its death not yet complete: then
        // this frame decides nothing.
        if (survivor == 0) return FrameOutcome::Continue;
        ++s.Wins[survivor - 1];
        for (VBool& w : s.RoundWinner) w = False;
        s.RoundWinner[survivor - 1] = True;
        ++s.RoundNo;
        return FrameOutcome::RoundOver;
    }
    if (complete == 4) {
        for (VBool& w : s.RoundWinner) w = False;
        ++s.RoundNo;
        return FrameOutcome::RoundOver;
    }
    return FrameOutcome::Continue;
}
