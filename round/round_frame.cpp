/*
 * Runs one frame of the rules, or a round set-up, on a caller's record: a QuietRound binds it
 * first, because the steps find their record through Rules() and not through a parameter.
 */
#include "round/round_frame.h"

#include "bombs/bombs.h"
#include "platform/random.h"
#include "players/draw.h"
#include "players/players.h"
#include "round/rules.h"

int StepBlink() {
    FrameTimingRecord& t = Rules().FrameTiming;
    if (t.BlinkFalling != False) {
        --t.Blink;
        if (t.Blink == 0) t.BlinkFalling = False;
    } else {
        ++t.Blink;
        if (t.Blink == 30) t.BlinkFalling = True;
    }
    // Blink climbs to 30 and falls back to 0, a pulse of 60 calls: 9 gives 85, 10 gives 170, 20
    // gives 255.
    if (t.Blink <= 9) return 85;
    if (t.Blink <= 19) return 170;
    return 255;
}

void CountFrame() {
    FrameTimingRecord& t = Rules().FrameTiming;
    if (t.FrameCount == 30) t.FrameCount = 0;
    ++t.FrameCount;
}

FrameOutcome SimulateFrame(RoundState& s, const std::array<PlayerInput, 4>& inputs, bool escapeHeld) {
    const QuietRound bound(s);
    StepBlink();
    DrawBomb();
    for (int p = 1; p <= 4; ++p) {
        const FrameOutcome o = KeyCheck(p, inputs[p - 1], escapeHeld);
        // Leaving here skips the remaining players, the frame count and WinCheck.
        if (o != FrameOutcome::Continue) return o;
        ManTimers(p);
    }
    CountFrame();
    if (WinCheck() == FrameOutcome::RoundOver) return FrameOutcome::RoundOver;
    RainMissiles();
    return FrameOutcome::Continue;
}

void SetUpRound(RoundState& s) {
    const QuietRound bound(s);
    plat::Randomize();
    ArrangeRound();
}
