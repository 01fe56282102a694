#include "com/search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "bombs/bombs.h"
#include "com/danger.h"
#include "com/decide.h"
#include "com/escape.h"
#include "platform/per_thread.h"
#include "platform/random.h"
#include "round/rule_words.h"
#include "round/step.h"

namespace com {

namespace {

constexpr uint8_t kFirstKeys[kFirstActions] = {0,
                                               kKeyUp,
                                               kKeyDown,
                                               kKeyLeft,
                                               kKeyRight,
                                               kKeyBomb,
                                               kKeyBomb | kKeyUp,
                                               kKeyBomb | kKeyDown,
                                               kKeyBomb | kKeyLeft,
                                               kKeyBomb | kKeyRight};
// The frames a copy plays before the player's chance comes, at most (a
// step wait is at most GameSpeed, 1 to 99 frames).
constexpr int kMostBefore = 100;
// The model the copies play everyone by.
constexpr int kModelLevel = 3;
// A look ahead starts only this many frames or more before the chance it
// is for: a quicker pace leaves the workers too little time.
constexpr int kLeadFrames = 3;

// What a copy's end is worth, from the player's side: its own life first,
// then the opponents gone, then how each stands in the fire still to come.
constexpr int64_t kDeath = -1'000'000'000;      // plus the frames it lived
constexpr int64_t kNoWayOut = -100'000'000;     // alive at the end, but every way out burns
constexpr int64_t kOpponentGone = 10'000'000;   // an opponent died in the copy
constexpr int64_t kOpponentCaught = 1'000'000;  // an opponent alive at the end has no way out
constexpr int64_t kGrowth = 10'000;             // a step of power, bombs or pace gained
constexpr int64_t kAsModel = 1;                 // what strength 3 would do: the tie breaker

// splitmix64's finish: the words of the copies.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A re-seed in a copy comes from the copy's own word: never from the fixed
// seed, whose next value the game is about to take, nor the clock.
uint32_t CopyReseed(uint32_t word, uint32_t count) {
    return static_cast<uint32_t>(Mix((static_cast<uint64_t>(word) << 32) ^ count ^ 0x5EED0000ull));
}

// For the life of the scope, re-seeds on this thread come from the word.
class PrivateReseeds {
public:
    PrivateReseeds() : before_(plat::SetPrivateReseed(&CopyReseed)) {}
    ~PrivateReseeds() { plat::SetPrivateReseed(before_); }
    PrivateReseeds(const PrivateReseeds&) = delete;
    PrivateReseeds& operator=(const PrivateReseeds&) = delete;

private:
    plat::PrivateReseed before_;
};

int Standing(const RoundState& s) {
    int n = 0;
    for (int p = 1; p <= 4; ++p) n += s.Man[p].Dead == False;
    return n;
}

// Whether player `p` (1-4) of `v` still has a cell safe for good to reach.
bool HasWayOut(const ComView& v, const DangerMap& d, int p) {
    const ViewMan& m = v.man[p - 1];
    const int cell = CellOf(m.x, m.y);
    if (m.shield || !d.EverBurns(cell)) return true;
    SearchResult r;
    SearchSafeCells(v, d, cell, PaceOf(m, true, v.gameSpeed), {}, {}, r);
    return r.nearestSafe >= 0;
}

int Growth(const ManRecord& m) { return m.Power + m.Bombs - m.StepWait; }

// The move `keys` make the player take: "MAHI" turns the keys round.
int MoveOf(uint8_t keys, const ViewMan& m) {
    int move = kStay;
    for (int d = 0; d < 4; ++d)
        if (keys & (1u << d)) move = d;
    if (move != kStay && m.mode == mode::Mahi) move ^= 1;
    return move;
}

// How near an opponent or a bomb must be for a look ahead to be worth it,
// in steps across and down; and how near an opponent must be to be played
// by the model in the copies (the others stand still: in the frames looked
// ahead they cannot come near).
constexpr int kNear = 8;
constexpr int kModelReach = 12;

int Apart(int x0, int y0, int x1, int y1) { return std::abs(x0 - x1) + std::abs(y0 - y1); }

// The keys of the players in a copy: strength 3's at each one's chances,
// for those it plays; the others hold none.
void ModelKeys(const ComView& v, const std::array<bool, 4>& modelled, std::array<PlayerInput, 4>& keys) {
    for (int q = 1; q <= 4; ++q) {
        const ViewMan& m = v.man[q - 1];
        if (m.dead || !modelled[q - 1]) keys[q - 1].bits = 0;
        else if (ActsThisFrame(m)) keys[q - 1].bits = Decide(v, q, kModelLevel);
    }
}

// The scratch of one copy played out, each thread's own.
struct Playground {
    RoundState s;
    ComView v;
    FrameEvents events{FrameEvents::Keep::Nothing};
};

}  // namespace

// One look ahead: the copy played up to the player's chance once, each
// first action taken there, and each of those played on.
struct LookAhead {
    RoundState copy;
    int player = 0;
    uint8_t held = 0;

    std::once_flag prepared;
    // Set once by Prepare:
    bool reached = false;  // the chance came, the player alive and the round going on
    std::array<bool, 4> modelled{};
    int opponentsBefore = 0;
    ManRecord start{};
    int framesBefore = 0;                                          // frames played up to and with the chance
    uint8_t model = 0;                                             // strength 3's keys at the chance
    std::array<std::unique_ptr<RoundState>, kFirstActions> after;  // the copy after the chance's frame
    std::array<std::array<PlayerInput, 4>, kFirstActions> keysAfter{};
    std::array<FrameOutcome, kFirstActions> outcomeAfter{};
    std::array<int8_t, kFirstActions> same{};  // the first action that left the same copy
    // The outcomes, each written by its own piece.
    std::array<int64_t, kFirstActions> worth{};
};

namespace {

// What the copy `s` is worth to the look ahead's player at its end.
int64_t Score(const LookAhead& w, RoundState& s, FrameOutcome outcome, int frames, ComView& v) {
    const int p = w.player;
    if (s.Man[p].Dead != False) return kDeath + frames;
    int opponentsAfter = 0;
    for (int q = 1; q <= 4; ++q) opponentsAfter += q != p && s.Man[q].Dead == False;
    int64_t worth = kOpponentGone * (w.opponentsBefore - opponentsAfter);
    worth += kGrowth * (Growth(s.Man[p]) - Growth(w.start));
    if (outcome == FrameOutcome::RoundOver || Standing(s) <= 1) return worth;
    FillComView(s, v);
    DangerOptions exact;
    exact.wallsOpen = exact.kickPaths = true;
    auto d = std::make_unique<DangerMap>();
    BuildDangerMap(v, exact, *d);
    if (!HasWayOut(v, *d, p)) worth += kNoWayOut;
    for (int q = 1; q <= 4; ++q)
        if (q != p && !v.man[q - 1].dead && !HasWayOut(v, *d, q)) worth += kOpponentCaught;
    return worth;
}

// Plays the copy up to the player's chance and takes each first action there.
void Prepare(LookAhead& w) {
    static PYRO_PER_THREAD Playground ground;
    Playground& g = ground;
    PrivateReseeds reseeds;
    g.s = w.copy;
    RoundState& s = g.s;
    const int p = w.player;
    const ManRecord& me = s.Man[p];
    w.start = me;
    for (int q = 1; q <= 4; ++q) {
        const ManRecord& o = s.Man[q];
        if (q == p || o.Dead != False) continue;
        ++w.opponentsBefore;
        w.modelled[q - 1] = Apart(me.X, me.Y, o.X, o.Y) <= kModelReach;
    }
    std::array<PlayerInput, 4> keys{};
    keys[p - 1].bits = w.held;
    FrameOutcome outcome = FrameOutcome::Continue;
    try {
        for (int frame = 0; frame < kMostBefore; ++frame) {
            FillComView(s, g.v);
            if (g.v.man[p - 1].dead) break;
            ModelKeys(g.v, w.modelled, keys);
            if (!ActsThisFrame(g.v.man[p - 1])) {
                outcome = StepRound(s, FrameInput::Of(keys, false), g.events).outcome;
                ++w.framesBefore;
                if (outcome != FrameOutcome::Continue) break;
                continue;
            }
            // The chance: each first action from here.
            w.model = Decide(g.v, p, kModelLevel);
            ++w.framesBefore;
            std::array<uint64_t, kFirstActions> sums{};
            for (int i = 0; i < kFirstActions; ++i) {
                keys[p - 1].bits = kFirstKeys[i];
                w.after[i] = std::make_unique<RoundState>(s);
                w.keysAfter[i] = keys;
                w.outcomeAfter[i] = StepRound(*w.after[i], FrameInput::Of(keys, false), g.events).outcome;
                sums[i] = RoundChecksum(*w.after[i]);
                w.same[i] = static_cast<int8_t>(i);
                for (int j = 0; j < i; ++j)
                    if (sums[j] == sums[i]) {
                        w.same[i] = static_cast<int8_t>(j);
                        w.after[i].reset();
                        break;
                    }
            }
            w.reached = true;
            return;
        }
    } catch (const std::exception&) {
        // A copy the rules cannot go on with ends where it stands.
    }
    // No chance came: every first action is worth the same.
    const int64_t all = Score(w, s, outcome, w.framesBefore, g.v);
    w.worth.fill(all);
}

// Plays first action `i` on from the chance and scores its end.
void PlayOn(LookAhead& w, int i) {
    std::call_once(w.prepared, Prepare, std::ref(w));
    if (!w.reached || w.same[i] != i) return;
    static PYRO_PER_THREAD Playground ground;
    Playground& g = ground;
    PrivateReseeds reseeds;
    g.s = *w.after[i];
    RoundState& s = g.s;
    const int p = w.player;
    std::array<bool, 4> modelled = w.modelled;
    modelled[p - 1] = true;
    std::array<PlayerInput, 4> keys = w.keysAfter[i];
    FrameOutcome outcome = w.outcomeAfter[i];
    int frames = w.framesBefore;
    try {
        for (int after = 1; after < kLookAhead && outcome == FrameOutcome::Continue && s.Man[p].Dead == False;
             ++after) {
            FillComView(s, g.v);
            ModelKeys(g.v, modelled, keys);
            outcome = StepRound(s, FrameInput::Of(keys, false), g.events).outcome;
            ++frames;
        }
    } catch (const std::exception&) {
        // As above: the copy ends where it stands.
    }
    w.worth[i] = Score(w, s, outcome, frames, g.v);
}

// What each first action is worth, and the keys strength 3 would take at
// that chance in the copy.
struct Outlook {
    std::array<int64_t, kFirstActions> worth{};
    uint8_t model = 0;
};

// The outlook of a look ahead whose pieces have all run.
Outlook OutlookOf(const LookAhead& w) {
    Outlook o;
    o.model = w.model;
    for (int i = 0; i < kFirstActions; ++i) o.worth[i] = w.reached ? w.worth[w.same[i]] : w.worth[i];
    return o;
}

}  // namespace

bool WorthLookingAhead(const ComView& v, int player) {
    const ViewMan& me = v.man[player - 1];
    for (int q = 1; q <= 4; ++q) {
        const ViewMan& o = v.man[q - 1];
        if (q != player && !o.dead && Apart(me.x, me.y, o.x, o.y) <= kNear) return true;
    }
    for (const ViewBomb& b : v.bombs) {
        const int dx = std::abs(b.x - me.x), dy = std::abs(b.y - me.y);
        const int reach = b.power + 2;
        if ((dx <= 2 && dy <= reach) || (dy <= 2 && dx <= reach) ||
            (b.diagonal && std::abs(dx - dy) <= 2 && dx <= reach))
            return true;
    }
    return false;
}

RoundState SearchCopy(const RoundState& round, int player) {
    RoundState copy = round;
    copy.RandomWord = 0;
    copy.Reseeds = 0;
    const uint64_t seen = RoundChecksum(copy);
    copy.RandomWord = static_cast<uint32_t>(Mix(seen ^ (static_cast<uint64_t>(player) << 56))) & 0xFFFFFF;
    return copy;
}

namespace {

// The keys to take at the chance in `view` (the round as it now is, its
// random word replaced) from `o`: the best first action that still has a
// way out, else strength 3's choice.
uint8_t ChooseKeys(const Outlook& o, const ComView& v, int player) {
    const ViewMan& m = v.man[player - 1];
    std::array<int, kFirstActions> order{};
    for (int i = 0; i < kFirstActions; ++i) order[i] = i;
    auto worth = [&](int i) { return o.worth[i] + (kFirstKeys[i] == o.model ? kAsModel : 0); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return worth(a) > worth(b); });

    // The copies were played from a few frames back: what the others did
    // since may have closed a way the copies found open. An action is kept
    // only when, in the round as it is now, it leads on a way out.
    const int cell = CellOf(m.x, m.y);
    const Pace pace = PaceOf(m, true, v.gameSpeed);
    DangerOptions exact;
    exact.wallsOpen = exact.kickPaths = true;
    auto d = std::make_unique<DangerMap>();
    std::array<int8_t, 2> checked{-1, -1};  // per bomb or not: 1 when the map below is built for it
    std::array<std::array<bool, 5>, 2> leads{};
    auto check = [&](bool bomb) {
        BombRecord kind = BombOfKind(m.mode, m.power, v.gameSpeed);
        PlannedBomb b;
        b.cell = cell;
        b.power = kind.Power;
        b.startFuse = kind.Fuse;
        b.cross = kind.Cross != False;
        b.diagonal = kind.Diagonal != False;
        b.pierce = kind.Pierce != False;
        BuildDangerMap(v, exact, *d, bomb ? &b : nullptr, bomb ? 1 : 0);
        SearchResult r;
        SearchSafeCells(v, *d, cell, pace, {}, {}, r);
        leads[bomb].fill(false);
        for (int c = 0; c < kCells; ++c)
            if (r.safeArrive[c] >= 0) leads[bomb][r.safeMove[c]] = true;
        checked[bomb] = 1;
    };
    const bool mayDrop = m.bombs > 0 && v.bombNo[cell] == 0 && m.mode != mode::Overheat && m.mode != mode::Mlrs &&
                         m.mode != mode::Warp && m.mode != mode::WarpKing && m.mode != mode::WarpHyper &&
                         m.mode != mode::Muteki && m.mode != mode::Megante;
    for (int i : order) {
        if (o.worth[i] <= kNoWayOut) break;  // every copy left died or was caught
        const uint8_t keys = kFirstKeys[i];
        const bool bomb = (keys & kKeyBomb) != 0;
        if (bomb && !mayDrop) continue;  // a press it cannot plan for: strength 3's own
        if (checked[bomb] < 0) check(bomb);
        if (leads[bomb][MoveOf(keys, m)]) return keys;
    }
    return Decide(v, player, kModelLevel);
}

}  // namespace

uint8_t SearchNow(const RoundState& round, int player, uint8_t held, const RoundState& now) {
    ComView v;
    FillComView(now, v);
    ComView before;
    FillComView(round, before);
    v.randomWord = SearchCopy(now, player).RandomWord;
    const ViewMan& me = before.man[player - 1];
    if (ActsThisFrame(me) || PaceOf(me, true, before.gameSpeed).first < kLeadFrames ||
        !WorthLookingAhead(before, player))
        return Decide(v, player, kModelLevel);
    LookAhead w;
    w.copy = SearchCopy(round, player);
    w.player = player;
    w.held = held;
    for (int i = 0; i < kFirstActions; ++i) PlayOn(w, i);
    return ChooseKeys(OutlookOf(w), v, player);
}

struct Searcher::Running {
    std::shared_ptr<LookAhead> work;
    std::shared_ptr<plat::WorkBatch> batch;
};

Searcher::Searcher() = default;
Searcher::~Searcher() = default;

void Searcher::Reset() {
    // Pieces already taken finish on their workers; the batch holds what
    // they need until then.
    running_.reset();
    decidedOn_.reset();
    decided_ = 0;
}

std::optional<uint8_t> Searcher::Frame(const RoundState& round, const ComView& view, int player, uint8_t held,
                                       plat::WorkerPool& pool) {
    const ViewMan& me = view.man[player - 1];
    if (me.dead) {
        Reset();
        return uint8_t{0};
    }
    if (!ActsThisFrame(me)) {
        // The look ahead starts at the first frame after an action that
        // leaves it time, when it is worth it.
        if (!running_ && PaceOf(me, true, view.gameSpeed).first >= kLeadFrames && WorthLookingAhead(view, player)) {
            auto work = std::make_shared<LookAhead>();
            work->copy = SearchCopy(round, player);
            work->player = player;
            work->held = held;
            running_ = std::make_shared<Running>();
            running_->work = work;
            // The batch keeps the look ahead for as long as any piece of it runs.
            running_->batch = pool.Start(kFirstActions, [work](int i) { PlayOn(*work, i); });
        }
        return std::nullopt;
    }
    // A paused battle decides on the same round again: the same choice.
    RoundState now = round;
    now.RandomWord = 0;
    now.Reseeds = 0;
    if (decidedOn_ && std::memcmp(decidedOn_.get(), &now, sizeof now) == 0) return decided_;
    ComView v = view;
    v.randomWord = SearchCopy(round, player).RandomWord;
    uint8_t keys;
    if (running_) {
        running_->batch->Wait();
        keys = ChooseKeys(OutlookOf(*running_->work), v, player);
        running_.reset();
    } else {
        // Nothing near, or no time to look ahead: strength 3's choice.
        keys = Decide(v, player, kModelLevel);
    }
    if (!decidedOn_) decidedOn_ = std::make_unique<RoundState>();
    *decidedOn_ = now;
    decided_ = keys;
    return keys;
}

namespace {
std::unique_ptr<plat::WorkerPool> pool;
int poolThreads = -1;  // -1: the machine's default
}  // namespace

plat::WorkerPool& SearchPool() {
    if (!pool)
        pool = std::make_unique<plat::WorkerPool>(poolThreads >= 0 ? poolThreads : plat::WorkerPool::ThreadsBeside(4));
    return *pool;
}

void SetSearchThreads(int threads) {
    poolThreads = threads;
    pool.reset();
}

}  // namespace com
