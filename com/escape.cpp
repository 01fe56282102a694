#include "com/escape.h"

#include <algorithm>
#include <vector>

namespace com {

Pace PaceOf(const ViewMan& m, bool knowsOwnPace, int gameSpeed) {
    Pace p;
    const bool fast = m.mode == "FAST";
    // The step counter is counted up before it is compared.
    p.first = fast ? 0 : std::max(0, m.stepWait - m.stepCount - 1);
    if (knowsOwnPace) {
        p.every = fast ? 1 : std::max<int>(m.stepWait, 1);
        p.moves = m.mode != "STOP";
    } else {
        p.every = std::max(gameSpeed, 1);
    }
    return p;
}

namespace {

// A search looks this many actions ahead at most. Past it a slower pace is
// taken (acting only at every second or third chance), which the player can
// always keep to, so what is found stays true.
constexpr int kMaxLayers = 64;
// And at least this many, so that goals some way off have an arrival.
constexpr int kMinLayers = 32;

struct Layers {
    std::vector<std::array<uint8_t, kCells>> reached, alive;
    std::vector<std::array<int8_t, kCells>> move;
    std::vector<std::vector<int16_t>> cells;
    void Ensure(int n) {
        if (static_cast<int>(reached.size()) >= n) return;
        reached.resize(n);
        alive.resize(n);
        move.resize(n);
        cells.resize(n);
    }
};

}  // namespace

void SearchSafeCells(const ComView& v, const DangerMap& d, int start, const Pace& pace, const Walker& w,
                     const SearchOptions& o, SearchResult& out) {
    out.arrive.fill(-1);
    out.firstMove.fill(kStay);
    out.safeArrive.fill(-1);
    out.safeMove.fill(kStay);
    out.alive = out.safeNow = false;
    out.nearestSafe = -1;

    const int horizon = o.frozen ? 0 : std::max(d.lastPass, o.shieldUntil);
    int every = std::max(1, pace.every);
    int needed = (horizon - pace.first) / every + 2;
    if (needed > kMaxLayers) {
        every *= (needed + kMaxLayers - 1) / kMaxLayers;
        needed = (horizon - pace.first) / every + 2;
    }
    const int last = std::clamp(needed, kMinLayers, kMaxLayers);
    out.layers = last;

    auto lo = [&](int n) { return n == 0 ? 0 : pace.first + (n - 1) * every + 1; };
    auto hi = [&](int n) { return pace.first + n * every; };
    const int guardFrom = o.shieldUntil + 1;
    auto safeAt = [&](int c, int n) {
        if (o.frozen) return !d.BurnsDuring(c, 0, hi(0));
        const int from = std::max(lo(n), guardFrom);
        return from > hi(n) || !d.BurnsDuring(c, from, hi(n));
    };
    auto settledAt = [&](int c, int n) {
        if (o.frozen) return !d.EverBurns(c);
        return d.LastBurn(c) < std::max(lo(n), guardFrom);
    };
    // Entering a cell by the action after pass `a`.
    auto enterable = [&](int c, int a) {
        const int8_t t = v.terrain[c];
        if (t == kBlock || t == kBorder) return false;
        if (t == kWall && !w.walls && (o.frozen || d.wallGone[c] > a)) return false;
        if (d.bombGone[c] > a && !w.bombs) return false;
        return w.avoid == nullptr || !(*w.avoid)[c];
    };

    static thread_local Layers L;
    L.Ensure(last + 1);
    for (int n = 0; n <= last; ++n) {
        L.reached[n].fill(0);
        L.alive[n].fill(0);
        L.cells[n].clear();
    }
    if (!safeAt(start, 0)) return;
    out.alive = true;
    out.safeNow = settledAt(start, 0);

    // Forward: every cell and action count the player can be at unburnt.
    L.reached[0][start] = 1;
    L.cells[0].push_back(static_cast<int16_t>(start));
    for (int n = 0; n < last; ++n) {
        const int action = hi(n);
        for (int16_t c : L.cells[n]) {
            const int x = XOf(c), y = YOf(c);
            for (int m = 0; m < 5; ++m) {
                if (m != kStay && !pace.moves) continue;
                const int nx = x + kDx[m], ny = y + kDy[m];
                if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                const int c2 = CellOf(nx, ny);
                if (m != kStay && !enterable(c2, action)) continue;
                if (L.reached[n + 1][c2] || !safeAt(c2, n + 1)) continue;
                L.reached[n + 1][c2] = 1;
                L.cells[n + 1].push_back(static_cast<int16_t>(c2));
            }
        }
    }
    // Backward: which of them still lead somewhere safe for good. Past the
    // last layer nothing is known to burn.
    for (int16_t c : L.cells[last]) L.alive[last][c] = 1;
    for (int n = last - 1; n >= 0; --n) {
        const int action = hi(n);
        for (int16_t c : L.cells[n]) {
            if (settledAt(c, n)) {
                L.alive[n][c] = 1;
                continue;
            }
            const int x = XOf(c), y = YOf(c);
            for (int m = 0; m < 5 && !L.alive[n][c]; ++m) {
                if (m != kStay && !pace.moves) continue;
                const int nx = x + kDx[m], ny = y + kDy[m];
                if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                const int c2 = CellOf(nx, ny);
                if (!L.alive[n + 1][c2]) continue;
                if (m != kStay && !enterable(c2, action)) continue;
                L.alive[n][c] = 1;
            }
        }
    }
    if (!L.alive[0][start]) return;

    // Forward again over the living states only, carrying the first move.
    for (int n = 0; n <= last; ++n) L.reached[n].fill(0);
    std::vector<int16_t> now{static_cast<int16_t>(start)}, next;
    L.reached[0][start] = 1;
    L.move[0][start] = kStay;
    out.arrive[start] = 0;
    out.firstMove[start] = kStay;
    if (out.safeNow) {
        out.nearestSafe = start;
        out.safeArrive[start] = 0;
    }
    for (int n = 0; n < last && !now.empty(); ++n) {
        next.clear();
        const int action = hi(n);
        for (int16_t c : now) {
            const int x = XOf(c), y = YOf(c);
            for (int m = 0; m < 5; ++m) {
                if (m != kStay && !pace.moves) continue;
                const int nx = x + kDx[m], ny = y + kDy[m];
                if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                const int c2 = CellOf(nx, ny);
                if (L.reached[n + 1][c2] || !L.alive[n + 1][c2]) continue;
                if (m != kStay && !enterable(c2, action)) continue;
                L.reached[n + 1][c2] = 1;
                L.move[n + 1][c2] = n == 0 ? static_cast<int8_t>(m) : L.move[n][c];
                next.push_back(static_cast<int16_t>(c2));
                if (out.arrive[c2] < 0) {
                    out.arrive[c2] = static_cast<int16_t>(n + 1);
                    out.firstMove[c2] = L.move[n + 1][c2];
                }
                if (out.safeArrive[c2] < 0 && settledAt(c2, n + 1)) {
                    out.safeArrive[c2] = static_cast<int16_t>(n + 1);
                    out.safeMove[c2] = L.move[n + 1][c2];
                    if (out.nearestSafe < 0) out.nearestSafe = c2;
                }
            }
        }
        now.swap(next);
    }
}

}  // namespace com
