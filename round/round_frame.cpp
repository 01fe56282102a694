/*
 * Advances a round by one frame, or sets up a new one, on the RoundState the caller passes.
 * StepRound runs the rules in a fixed order and returns early when a player's check or the win
 * check stops the frame; SimulateFrame wraps it and drops the events. Stepping and set-up both
 * bind the random source to the round's own word first and restore the earlier binding afterwards,
 * so several rounds can take turns without mixing their random sequences.
 */
#include "round/round_frame.h"

#include "bombs/bombs.h"
#include "platform/random.h"
#include "players/players.h"
#include "players/timers.h"
#include "round/chosen_rules.h"

namespace {

// The random source works on `s`'s word for the life of the scope; the
// re-seed hooks (a demo's) stay on only when `s` is the round they were
// bound with.
class RandomOf {
public:
    explicit RandomOf(RoundState& s) : before_(plat::BindRandom({&s.RandomWord, &s.Reseeds, false})) {
        // If this word was already bound, the earlier binding goes straight back, with whatever
        // hooks it had.
        if (before_.word == &s.RandomWord) plat::BindRandom(before_);
    }
    ~RandomOf() { plat::BindRandom(before_); }
    RandomOf(const RandomOf&) = delete;
    RandomOf& operator=(const RandomOf&) = delete;

private:
    plat::RandomBinding before_;
};

int Winner(const RoundState& s) {
    int winner = 0;
    for (int p = 1; p <= 4; ++p)
        if (s.RoundWinner[p - 1] != False) winner = p;
    return winner;
}

}  // namespace

// Blink climbs to 30 and falls back to 0, so a full cycle takes 60 calls.
int StepBlink(RoundState& s) {
    FrameTimingRecord& t = s.FrameTiming;
    if (t.BlinkFalling != False) {
        --t.Blink;
        if (t.Blink == 0) t.BlinkFalling = False;
    } else {
        ++t.Blink;
        if (t.Blink == 30) t.BlinkFalling = True;
    }
    return BlinkPulse(t);
}

int BlinkPulse(const FrameTimingRecord& t) {
    if (t.Blink <= 9) return 85;
    if (t.Blink <= 19) return 170;
    return 255;
}

void CountFrame(RoundState& s) {
    FrameTimingRecord& t = s.FrameTiming;
    // Resetting before the increment makes 30 be followed by 1, not 0.
    if (t.FrameCount == 30) t.FrameCount = 0;
    ++t.FrameCount;
}

FrameResult StepRound(RoundState& s, const FrameInput& in, FrameEvents& ev) {
    const RandomOf random(s);
    ev.Clear();
    FrameResult r;
    StepBlink(s);
    BombPass(s, ev);
    SuddenDeathStep(s, ev);
    for (int p = 1; p <= 4; ++p) {
        ev.part = static_cast<uint8_t>(p);
        const FrameOutcome o = KeyCheck(s, ev, p, in.players[p - 1], in.escape[p - 1]);
        if (o != FrameOutcome::Continue) {
            r.outcome = o;
            // Player p's timers have not run: a stop at player 3 gives 2. The frame count, win
            // check and rain are skipped too.
            r.playersRun = p - 1;
            return r;
        }
        // Called whether or not the frame is drawn, because the timers are part of the rules.
        const bool shown = ManTimers(s, p);
        if (ev.Drawn()) {
            ev.shown[p - 1] = shown;
            ev.man[p - 1] = s.Man[p];
        }
    }
    CountFrame(s);
    if (WinCheck(s) == FrameOutcome::RoundOver) {
        r.outcome = FrameOutcome::RoundOver;
        r.winner = Winner(s);
        return r;
    }
    RainMissiles(s);
    return r;
}

FrameOutcome SimulateFrame(RoundState& s, const std::array<PlayerInput, 4>& inputs, bool escapeHeld) {
    FrameEvents ev(FrameEvents::Keep::Nothing);
    return StepRound(s, FrameInput::Of(inputs, escapeHeld), ev).outcome;
}

void SetUpRound(RoundState& s) {
    plat::RandomBinding before = plat::BindRandom({&s.RandomWord, &s.Reseeds, false});
    plat::Randomize();
    ArrangeRound(s);
    plat::BindRandom(before);
}
