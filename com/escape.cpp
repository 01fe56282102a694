#include "com/escape.h"

#include <algorithm>
#include <vector>

#include "platform/per_thread.h"
#include "round/rule_words.h"

namespace com {

Pace PaceOf(const ViewMan& m, bool knowsOwnPace, int gameSpeed) {
    Pace p;
    const bool fast = m.mode == mode::Fast;
    // The step counter is counted up before it is compared.
    p.first = fast ? 0 : std::max(0, m.stepWait - m.stepCount - 1);
    if (knowsOwnPace) {
        p.every = fast ? 1 : std::max<int>(m.stepWait, 1);
        p.moves = m.mode != mode::Stop;
    } else {
        p.every = std::max(gameSpeed, 1);
    }
    return p;
}

namespace {

// A search looks this many actions ahead at most: past it a slower pace is
// taken (acting only at every few chances), which the player can always
// keep to, so what is found stays true. It is enough for the whole blast of
// a bomb dropped now at GameSpeed 12 (a fuse of 252 frames and the fire of
// power 32 after it) at the quickest pace, a step every frame: a slower
// pace misses the short gaps between blasts that such a player can step
// through, finds no way out where one is, and the next frame, counted from
// another start, may find it again.
constexpr int kMaxLayers = 320;
constexpr int kOpenEnd = 1 << 20;  // an action count past any search

// A run of actions during all of which the player may stand on a cell.
struct Window {
    int from, to;  // action counts, both included; to is kOpenEnd for good
};

}  // namespace

// The search over safe intervals: for every cell the runs of actions during
// which standing there is safe, and from the player's cell the earliest
// action count at which each run can be reached, waiting where it is safe
// to wait. A cell reached in its last, open-ended run is safe for good.
void SearchSafeCells(const ComView& v, const DangerMap& d, int start, const Pace& pace, const Walker& w,
                     const SearchOptions& o, SearchResult& out) {
    out.safeArrive.fill(-1);
    out.safeMove.fill(kStay);
    out.alive = out.safeNow = false;
    out.nearestSafe = -1;

    const int horizon = o.frozen ? 0 : std::max(d.lastPass, o.shieldUntil);
    int every = std::max(1, pace.every);
    if ((horizon - pace.first) / every + 2 > kMaxLayers)
        every *= ((horizon - pace.first) / every + 2 + kMaxLayers - 1) / kMaxLayers;
    const int first = pace.first;
    out.layers = (horizon - first) / every + 2;
    // Action count n stands for the passes lo(n) to hi(n) on the cell it
    // leads to; the action of count n comes after pass hi(n).
    auto hi = [&](int n) { return first + n * every; };
    // The first action count whose passes all lie at or after pass t.
    auto countFrom = [&](int t) { return t <= 0 ? 0 : std::max(1, (t - first - 1 + every - 1) / every + 1); };
    // The last action count whose passes all lie at or before pass t.
    auto countTo = [&](int t) { return t < first ? -1 : (t - first) / every; };

    // The safe runs of a cell, from its burns: between burns, and after the
    // last. A frozen search closes a cell burning now for good and leaves
    // the others open, safe for good only where no fire ever comes.
    auto windows = [&](int c, std::array<Window, 6>& wins) {
        const Burn* b = nullptr;
        int n = d.Burns(c, b);
        std::array<Burn, 4> sorted{};
        int k = 0;
        for (int i = 0; i < n; ++i) {
            Burn x = b[i];
            if (o.frozen) {
                if (x.from <= hi(0)) return 0;
                continue;
            }
            if (x.to <= o.shieldUntil) continue;
            x.from = static_cast<int16_t>(std::max<int>(x.from, o.shieldUntil + 1));
            sorted[k++] = x;
        }
        for (int i = 1; i < k; ++i)  // at most four: by insertion
            for (int j = i; j > 0 && sorted[j].from < sorted[j - 1].from; --j) std::swap(sorted[j], sorted[j - 1]);
        int count = 0, freeFrom = 0;
        for (int i = 0; i < k; ++i) {
            const int a = countFrom(freeFrom), z = countTo(sorted[i].from - 1);
            if (a <= z) wins[count++] = {a, z};
            freeFrom = std::max(freeFrom, sorted[i].to + 1);
        }
        wins[count++] = {countFrom(freeFrom), kOpenEnd};
        return count;
    };
    // A cell the player may step into from the action of count n on.
    auto openFrom = [&](int c) {
        const int8_t t = v.terrain[c];
        if (t == kBlock || t == kBorder) return kOpenEnd;
        if (w.avoid != nullptr && (*w.avoid)[c]) return kOpenEnd;
        int pass = -1;  // the first action after this pass may enter
        // A burnt wall may leave an item, not known until the wall is gone:
        // the cell is entered only by an action decided after that pass, when
        // the item can be seen (and stepped round, if it is not wanted).
        if (t == kWall && !w.walls)
            pass = o.frozen || !w.burntWalls ? kOpenEnd : std::max<int>(pass, d.wallGone[c] + 1);
        if (d.bombGone[c] > 0 && !w.bombs) pass = std::max<int>(pass, o.frozen ? kOpenEnd : d.bombGone[c]);
        if (pass >= kOpenEnd) return kOpenEnd;
        return pass < 0 ? 0 : std::max(0, (pass - first + every - 1) / every);
    };

    // A state is a cell's run; states are numbered as they are first met.
    struct State {
        int16_t cell;
        int8_t win;
        int8_t move;
        int arrive;
        Window w;
    };
    // Scratch space kept from call to call, each thread's own (a look
    // ahead decides on worker threads), so a search allocates nothing once
    // it has warmed up.
    struct Scratch {
        std::vector<State> states;
        std::array<uint32_t, kCells> seen{};
        std::array<std::array<Window, 6>, kCells> runs;
        std::array<uint8_t, kCells> runCount;
        std::array<std::array<int32_t, 6>, kCells> stateOf;
        uint32_t mark = 0;
        std::vector<std::vector<int32_t>> buckets = std::vector<std::vector<int32_t>>(4);
        size_t used = 0;
    };
    static PYRO_PER_THREAD Scratch scratch;
    Scratch& sc = scratch;
    std::vector<State>& states = sc.states;
    std::array<uint32_t, kCells>& seen = sc.seen;
    std::array<std::array<Window, 6>, kCells>& runs = sc.runs;
    std::array<uint8_t, kCells>& runCount = sc.runCount;
    std::array<std::array<int32_t, 6>, kCells>& stateOf = sc.stateOf;
    const uint32_t mark = ++sc.mark;
    states.clear();
    auto cellRuns = [&](int c) {
        if (seen[c] != mark) {
            seen[c] = mark;
            runCount[c] = static_cast<uint8_t>(windows(c, runs[c]));
            stateOf[c].fill(-1);
        }
        return runCount[c];
    };

    cellRuns(start);
    int startWin = -1;
    for (int k = 0; k < runCount[start]; ++k)
        if (runs[start][k].from == 0) startWin = k;
    if (startWin < 0) return;
    out.alive = true;
    const bool startGood = runs[start][startWin].to == kOpenEnd && (!o.frozen || !d.EverBurns(start));
    out.safeNow = startGood;

    // Dijkstra over arrival counts, which only grow by whole actions: a
    // queue per count, kept from call to call as the states are.
    std::vector<std::vector<int32_t>>& buckets = sc.buckets;
    size_t& used = sc.used;
    for (size_t k = 0; k < used; ++k) buckets[k].clear();
    used = 0;
    auto push = [&](int c, int win, int arrive, int move) {
        int32_t& id = stateOf[c][win];
        if (id >= 0 && states[id].arrive <= arrive) return;
        if (id < 0) {
            id = static_cast<int32_t>(states.size());
            states.push_back(
                {static_cast<int16_t>(c), static_cast<int8_t>(win), static_cast<int8_t>(move), arrive, runs[c][win]});
        } else {
            states[id].arrive = arrive;
            states[id].move = static_cast<int8_t>(move);
        }
        if (arrive >= static_cast<int>(buckets.size())) buckets.resize(arrive + 1);
        used = std::max(used, static_cast<size_t>(arrive) + 1);
        buckets[arrive].push_back(id);
    };
    push(start, startWin, 0, kStay);
    const int limit = (horizon - first) / every + 2 + kMaxLayers;
    for (int n = 0; n < static_cast<int>(used) && n <= limit; ++n) {
        if (o.stopAfter >= 0 && n > o.stopAfter && out.nearestSafe >= 0) break;
        for (size_t q = 0; q < buckets[n].size(); ++q) {
            const State s = states[buckets[n][q]];
            if (s.arrive != n) continue;
            const int c = s.cell;
            const bool good = s.w.to == kOpenEnd && (!o.frozen || !d.EverBurns(c));
            if (good && out.safeArrive[c] < 0) {
                out.safeArrive[c] = static_cast<int16_t>(n);
                out.safeMove[c] = static_cast<int8_t>(s.move);
                if (out.nearestSafe < 0) out.nearestSafe = c;
            }
            if (!pace.moves) continue;
            const int x = XOf(c), y = YOf(c);
            for (int m = 0; m < 4; ++m) {
                const int nx = x + kDx[m], ny = y + kDy[m];
                if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                const int c2 = CellOf(nx, ny);
                const int open = openFrom(c2);
                if (open >= kOpenEnd) continue;
                const int runs2 = cellRuns(c2);
                for (int k = 0; k < runs2; ++k) {
                    const Window& t = runs[c2][k];
                    // Leave by the action of count a: a within this run,
                    // the way open, and the next count within the target's.
                    const int a = std::max({n, t.from - 1, open});
                    if (a > s.w.to || a + 1 > t.to) continue;
                    // The first move: the step itself when it is taken now,
                    // else waiting, and later states keep the first move.
                    const int move = c == start && n == 0 ? (a == 0 ? m : kStay) : s.move;
                    push(c2, k, a + 1, move);
                }
            }
        }
    }
}

}  // namespace com
