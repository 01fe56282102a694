#include "battle/rollback.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <vector>

#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/media/sound.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/record/trace.h"
#include "app/settings/settings.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "battle/man_drawing.h"
#include "battle/pause.h"
#include "battle/state.h"
#include "com/com_player.h"
#include "platform/keys.h"
#include "platform/random.h"
#include "platform/window.h"
#include "round/round_frame.h"
#include "round/step.h"

#ifdef PYROKIT_NET
#include "app/net/netplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// An effect a correction adds to a frame further back than this is not
// played late: it would be heard out of time with what it belongs to.
constexpr int64_t kLateSoundFrames = 3;

// What the battle keeps of the host's keys beside the round: Esc held (the
// round's checks read it) and the pause (no step while it is on).
struct Flags {
    bool paused = false;
    bool escape = false;
    bool operator==(const Flags&) const = default;
};

// A frame's input as the battle steps it, from what the session knows.
struct Used {
    std::array<uint8_t, 4> players{};
    Flags after;           // the flags after the frame's keys
    bool abandon = false;  // Esc while paused: the round is left in this frame
    bool operator==(const Used&) const = default;
};

Used Derive(const SessionFrameInput& in, Flags before) {
    Used u;
    u.players = in.players;
    u.after = before;
    for (const auto& [vk, down] : in.hostKeys) {
        if (vk == plat::vk::Escape) {
            u.after.escape = down;
            if (down && u.after.paused) u.abandon = true;
        } else if (vk == plat::vk::Pause && down) {
            u.after.paused = !u.after.paused;
        }
    }
    return u;
}

FrameInput InputOf(const Used& u) {
    FrameInput in;
    for (int p = 0; p < 4; ++p) in.players[p].bits = u.players[p];
    in.escape.fill(u.after.escape);
    return in;
}

// One frame of the battle on `s` without drawing: the keys' pause and Esc,
// then the round's step unless paused.
FrameResult StepQuietly(RoundState& s, const Used& u, FrameEvents& ev) {
    ev.Clear();
    FrameResult r;
    if (u.abandon) {
        r.outcome = FrameOutcome::Abandoned;
        r.playersRun = 0;
    } else if (u.after.paused) {
        r.playersRun = 0;
    } else {
        r = StepRound(s, InputOf(u), ev);
    }
    return r;
}

std::vector<uint8_t> SoundsOf(const FrameEvents& ev) {
    std::vector<uint8_t> out;
    for (const FrameEvent& e : ev.list)
        if (e.kind == FrameEvent::Kind::Sound) out.push_back(e.value);
    return out;
}

// A frame of the present path, past the last confirmed one.
struct Played {
    int64_t frame = 0;
    Used used;
    FrameOutcome outcome = FrameOutcome::Continue;
    RoundState after;
    std::vector<uint8_t> sounds;  // the effects it started
};

struct Rollback {
    bool on = false;
    int window = 0;
    plat::RandomBinding before;  // the program's binding, given back at the end
    // The round after the last confirmed frame, and its flags.
    int64_t confirmed = 0;
    RoundState round;
    Flags flags;
    // A round that ended on a confirmed frame: the frame and how.
    int64_t endFrame = 0;
    FrameOutcome endOutcome = FrameOutcome::Continue;
    RoundState beforeEnd;
    Used endUsed;
    bool endShown = false;
    // The last confirmed frame's round before it and its input, to draw it
    // again when this machine showed another.
    RoundState lastBefore;
    Used lastUsed;
    // The mode words' colour slots as the confirmed frames would have left
    // them: a drawn frame sets a slot only while a player's mode needs it.
    std::array<plat::PaletteEntry, 24> slots{};
    std::deque<Played> path;
};

Rollback& rb() {
    static Rollback r;
    return r;
}

double Ms(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The host's computer players decide on its present round, once for the
// frame it stamps, and go out as their seats' input.
std::array<uint8_t, 4> DecideComputerPlayers(uint8_t& mask) {
    std::array<uint8_t, 4> bits{};
    mask = 0;
    com::DecideInputs(Round());
    for (int p = 1; p <= 4; ++p) {
        if (com::CurrentSeats()[p - 1] == 0) continue;
        mask = static_cast<uint8_t>(mask | (1u << (p - 1)));
        bits[p - 1] = com::ComInput(p).bits;
    }
    return bits;
}

// Steps the confirmed round through `frame` with the true input: the demo
// records it, the trace has its sounds, the others get its checksum.
void Confirm(int64_t frame, const Used& u, const std::vector<std::pair<uint8_t, bool>>& keys) {
    Rollback& r = rb();
    const RoundState before = r.round;
    for (const auto& [vk, down] : keys) RecordKeyAt(frame, {down, vk, 0});
    SetRecordedFrame(frame);
    RecordPlayerInputs(u.players);
    FrameEvents ev(FrameEvents::Keep::Everything);
    FrameResult res;
    {
        // Its re-seeds are the ones a recording writes.
        const plat::RandomBinding was = plat::BindRandom({&r.round.RandomWord, &r.round.Reseeds, true});
        res = StepQuietly(r.round, u, ev);
        plat::BindRandom(was);
    }
    SetRecordedFrame(std::nullopt);
    for (uint8_t e : SoundsOf(ev))
        if (r.round.SoundOn == True) TraceEventAt(frame, "sound " + std::to_string(e));
    r.confirmed = frame;
    r.flags = u.after;
    r.lastBefore = before;
    r.lastUsed = u;
    const FrameOutcome o = res.outcome;
    {
        const int pulse = BlinkPulse(r.round.FrameTiming);
        // The players whose turn ran (Esc at a check stops the frame there).
        for (int p = 1; p <= res.playersRun; ++p) {
            int32_t slot = 15;
            uint32_t colour = 0;
            ModeWordColour(ev.man[p - 1], pulse, slot, colour);
            if (colour != 0) r.slots[static_cast<size_t>(slot)] = RgbToPaletteEntry(colour);
        }
    }
    const uint64_t sum = RoundChecksum(r.round);
    RecordBattleSum(frame, sum);
    // The split's report holds the confirmed round of the frame.
    RoundState present = Round();
    Round() = r.round;
    std::string state = StateJsonOfFrame(frame);
    Round() = present;
    SessionConfirmed(frame, sum, std::move(state));
    if (o != FrameOutcome::Continue) {
        r.endFrame = frame;
        r.endOutcome = o;
        r.beforeEnd = before;
        r.endUsed = u;
    }
}

// Takes every frame confirmed up to `upTo`; gives the first frame whose
// input the present path had wrong (0: none).
int64_t TakeConfirmed(int64_t upTo) {
    Rollback& r = rb();
    int64_t wrong = 0;
    while (r.confirmed < upTo && r.endFrame == 0) {
        const int64_t f = r.confirmed + 1;
        const SessionFrameInput in = SessionInputOf(f);
        const Used u = Derive(in, r.flags);
        if (!r.path.empty() && r.path.front().frame == f) {
            if (!(r.path.front().used == u) && wrong == 0) wrong = f;
            r.path.pop_front();
        } else if (wrong == 0) {
            wrong = f;
        }
        Confirm(f, u, in.hostKeys);
    }
    return wrong;
}

// Steps the present path again from `wrong` up to the frame before
// `present`, with what is known now; the sounds follow (docs/netplay.md).
void Correct(int64_t wrong, int64_t present) {
    Rollback& r = rb();
    const Clock::time_point from = Clock::now();
    const int64_t start = std::max(wrong, r.confirmed + 1);
    std::map<int64_t, std::vector<uint8_t>> heard;
    while (!r.path.empty() && r.path.back().frame >= start) {
        heard[r.path.back().frame] = r.path.back().sounds;
        r.path.pop_back();
    }
    RoundState& live = Round();
    live = r.path.empty() ? r.round : r.path.back().after;
    Flags flags = r.path.empty() ? r.flags : r.path.back().used.after;
    FrameEvents ev(FrameEvents::Keep::Sounds);
    for (int64_t f = start; f < present; ++f) {
        if (!r.path.empty() && r.path.back().outcome != FrameOutcome::Continue) break;
        Played p;
        p.frame = f;
        p.used = Derive(SessionInputOf(f), flags);
        p.outcome = StepQuietly(live, p.used, ev).outcome;
        p.sounds = SoundsOf(ev);
        p.after = live;
        flags = p.used.after;
        const std::vector<uint8_t>& was = heard[f];
        for (uint8_t e : was)
            if (std::find(p.sounds.begin(), p.sounds.end(), e) == p.sounds.end()) StopSoundEffect(e);
        for (uint8_t e : p.sounds)
            if (std::find(was.begin(), was.end(), e) == was.end() && present - f <= kLateSoundFrames &&
                live.SoundOn == True)
                StartSoundEffect(e);
        r.path.push_back(std::move(p));
    }
    SessionRolledBack(static_cast<int>(present - wrong), Ms(from));
}

// The round ended on a confirmed frame: its picture is held until the
// window has passed on every machine, then the screen after it is shown.
void HoldEnd(int64_t present) {
    Rollback& r = rb();
    r.path.clear();
    if (present > r.endFrame + r.window) {
        Round() = r.round;
        const FrameOutcome o = r.endOutcome;
        StopRollback();
        EndRound(o);
        return;
    }
    if (!r.endShown) {
        r.endShown = true;
        if (!r.endUsed.abandon) {
            // Drawn as it was confirmed; its sounds were the present's to play.
            Round() = r.beforeEnd;
            SetPaused(false);
            PausedFrame();
            Round().SoundOn = False;  // the round is put back below
            BltEvents(InputOf(r.endUsed));
        }
    }
    Round() = r.round;
    // The last frame of the battle: the next one is the lockstep's again.
    if (present == r.endFrame + r.window) SessionBattleEnding();
    Flip();
}

}  // namespace

bool RollingBack() { return rb().on; }

void StartRollback() {
    Rollback& r = rb();
    r = Rollback{};
    if (!InSession() || SessionRollback() == 0) return;
    r.on = true;
    r.window = SessionRollback();
    r.confirmed = FlipCount();
    r.round = Round();
    for (size_t slot = 15; slot <= 23; ++slot) r.slots[slot] = PaletteEntries[slot];
    // Only confirmed frames re-seed through the demo's hooks.
    r.before = plat::BindRandom({&Round().RandomWord, &Round().Reseeds, false});
    SetSoundEffectsTraced(false);
    SetSessionComDecider(&DecideComputerPlayers);
    SetBeforeStateHook(&SettleRollback);
}

void StopRollback() {
    Rollback& r = rb();
    if (!r.on) return;
    r.on = false;
    plat::BindRandom(r.before);
    SetSoundEffectsTraced(true);
    SetSessionComDecider(nullptr);
    SetBeforeStateHook(nullptr);
}

void RollbackFrame() {
    Rollback& r = rb();
    plat::DoEvents();
    const Clock::time_point from = Clock::now();
    const int64_t present = CurrentFrame();
    const int64_t wrong = TakeConfirmed(std::min(SessionConfirmedFrame(), present - 1));
    if (r.endFrame != 0) {
        HoldEnd(present);
        SessionBattleFrame(Ms(from));
        return;
    }
    // The rest of the path against what is known now.
    int64_t firstWrong = wrong;
    if (firstWrong == 0) {
        Flags flags = r.flags;
        for (const Played& p : r.path) {
            if (!(Derive(SessionInputOf(p.frame), flags) == p.used)) {
                firstWrong = p.frame;
                break;
            }
            flags = p.used.after;
        }
    }
    if (firstWrong != 0) Correct(firstWrong, present);
    if (!r.path.empty() && r.path.back().outcome != FrameOutcome::Continue) {
        // The present path's round has ended: it waits for the truth,
        // the last picture held.
        Flip();
        SessionBattleFrame(Ms(from));
        return;
    }
    Played p;
    p.frame = present;
    p.used = Derive(SessionInputOf(present), r.path.empty() ? r.flags : r.path.back().used.after);
    SetPaused(p.used.after.paused);
    if (p.used.abandon) {
        p.outcome = FrameOutcome::Abandoned;
    } else if (!PausedFrame()) {
        const FrameResult res = BltEvents(InputOf(p.used));
        p.outcome = res.outcome;
        p.sounds = SoundsOf(DrawnFrameEvents());
    }
    p.after = Round();
    const bool paused = p.used.after.paused && !p.used.abandon;
    r.path.push_back(std::move(p));
    // A paused frame has flipped already.
    if (!paused) Flip();
    SessionBattleFrame(Ms(from));
}

void SettleRollback(int64_t frame) {
    Rollback& r = rb();
    if (!r.on) return;
    SessionWaitConfirmed(frame);
    const int64_t wrong = TakeConfirmed(frame);
    // The path's frames up to `frame` are confirmed now; the round is the
    // confirmed one. A frame shown from a wrong prediction is drawn again
    // (not flipped), so the palette the state reads is the confirmed one's.
    r.path.clear();
    if (wrong != 0 && r.confirmed == frame && !r.lastUsed.abandon && !r.lastUsed.after.paused) {
        Round() = r.lastBefore;
        Round().SoundOn = False;  // the round is put back below
        BltEvents(InputOf(r.lastUsed));
    }
    Round() = r.round;
    bool changed = false;
    for (size_t slot = 15; slot <= 23; ++slot) {
        plat::PaletteEntry& e = PaletteEntries[slot];
        const plat::PaletteEntry& c = r.slots[slot];
        if (e.red != c.red || e.green != c.green || e.blue != c.blue) {
            e.red = c.red;
            e.green = c.green;
            e.blue = c.blue;
            changed = true;
        }
    }
    if (changed) UploadPalette();
}

#else

bool RollingBack() { return false; }
void StartRollback() {}
void StopRollback() {}
void RollbackFrame() {}
void SettleRollback(int64_t) {}

#endif
