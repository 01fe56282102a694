#include "players/timers.h"

#include <string_view>

#include "round/round_state.h"
#include "round/rule_words.h"

namespace {

bool IsPlainMode(std::string_view m) { return m == mode::Normal || m == mode::Die; }

void RunModeTime(ManRecord& m, uint8_t speed) {
    ++m.TimerTick;
    if (m.TimerTick != speed * 5 / 2) return;
    m.TimerTick = 0;
    if (IsPlainMode(m.Mode)) return;
    --m.ModeTimer;
    if (m.ModeTimer <= 0) {
        m.Shield = False;
        m.Mode = mode::Normal;
    }
}

void RunAnimation(ManRecord& m) {
    ++m.AnimCount;
    if (m.Mode == mode::Fast || m.AnimCount >= m.StepWait) {
        m.AnimCount = 0;
        m.AnimFrame = m.AnimFrame == 0 ? 1 : 0;
    }
}

}  // namespace

bool ManTimers(RoundState& s, int p) {
    ManRecord& m = s.Man[p];
    RunModeTime(m, s.GameSpeed);
    RunAnimation(m);
    if (m.Dead == False) return true;
    const int hold = kDeathHoldSteps * s.GameSpeed;
    ++m.DeathCount;
    if (m.DeathCount > hold) {
        // The death is complete and stays so: the round-end check counts it
        // on the frame the count reached the hold, and the player is gone
        // from then on.
        m.DeathCount = static_cast<int16_t>(hold);
        return false;
    }
    return true;
}
