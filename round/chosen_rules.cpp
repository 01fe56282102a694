#include "round/chosen_rules.h"

#include <algorithm>
#include <array>
#include <deque>

#include "round/rule_words.h"

namespace {

struct Cell {
    int x, y;
};

// Each start's cell, the two beside it inside the arena, and two more
// along its row, towards the middle.
struct StartCorner {
    Cell start;
    int dx, dy;  // towards the arena's middle
};
constexpr StartCorner kCorners[4] = {
    {{1, 1}, 1, 1},
    {{33, 1}, -1, 1},
    {{1, 17}, 1, -1},
    {{33, 17}, -1, -1},
};

bool Inside(int x, int y) { return x >= 1 && y >= 1 && x < kMapWidth - 1 && y < kMapHeight - 1; }

void Lift(RoundState& s, int x, int y) {
    if (s.Terrain(x, y) == kBlock) s.Terrain(x, y) = kFloor;
}

// The way from `from` to `to` through the fewest blocks, inside the border
// (a 0-1 search: floor and breakable walls cost nothing, a block one), and
// the blocks on it lifted. Ties go to the first neighbour in the order
// left, up, right, down.
void LiftCheapestWay(RoundState& s, Cell from, Cell to) {
    constexpr int kNone = -1;
    constexpr int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, -1, 0, 1};
    std::array<int, kMapWidth * kMapHeight> cost, came;
    cost.fill(INT32_MAX);
    came.fill(kNone);
    auto index = [](int x, int y) { return y * kMapWidth + x; };
    std::deque<int> todo{index(from.x, from.y)};
    cost[size_t(todo.front())] = 0;
    while (!todo.empty()) {
        const int c = todo.front();
        todo.pop_front();
        const int cx = c % kMapWidth, cy = c / kMapWidth;
        for (int m = 0; m < 4; ++m) {
            const int x = cx + kDx[m], y = cy + kDy[m];
            if (!Inside(x, y)) continue;
            const int step = s.Terrain(x, y) == kBlock ? 1 : 0;
            const int n = index(x, y);
            if (cost[size_t(c)] + step >= cost[size_t(n)]) continue;
            cost[size_t(n)] = cost[size_t(c)] + step;
            came[size_t(n)] = c;
            if (step == 0) todo.push_front(n);
            else todo.push_back(n);
        }
    }
    for (int c = index(to.x, to.y); c != kNone; c = came[size_t(c)]) Lift(s, c % kMapWidth, c / kMapWidth);
}

void KillOn(RoundState& s, FrameEvents& ev, int x, int y) {
    for (int q = 1; q <= 4; ++q) {
        ManRecord& m = s.Man[q];
        if (m.X != x || m.Y != y || m.Dead != False) continue;
        m.Dead = True;
        m.Shield = False;
        m.Mode = mode::Die;
        if (m.DeathCount == 0) ev.Sound(kSoundDeath);
    }
}

void CloseRing(RoundState& s, FrameEvents& ev, int ring) {
    for (size_t i = 1; i < s.Bomb.size(); ++i) {
        BombRecord& b = s.Bomb[i];
        if (b.Owner == 0 || RingOf(b.X, b.Y) != ring) continue;
        if (b.X < kMapWidth && b.Y < kMapHeight && s.BombNo(b.X, b.Y) == int16_t(i)) s.BombNo(b.X, b.Y) = 0;
        if (b.Owner >= 1 && b.Owner <= 4) ++s.Man[b.Owner].Bombs;
        --s.BombCount;
        b = RoundState::BombBlank;
    }
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x) {
            if (RingOf(x, y) != ring) continue;
            s.Terrain(x, y) = kBlock;
            s.Item(x, y) = 0;
            s.BombNo(x, y) = 0;
            KillOn(s, ev, x, y);
        }
    ev.Sound(kSoundBang);
}

}  // namespace

int RingOf(int x, int y) { return std::min({x, y, kMapWidth - 1 - x, kMapHeight - 1 - y}); }

void OpenStartCorners(RoundState& s) {
    for (const StartCorner& c : kCorners) {
        const Cell& a = c.start;
        Lift(s, a.x, a.y);
        Lift(s, a.x + c.dx, a.y);
        Lift(s, a.x, a.y + c.dy);
        Lift(s, a.x + 2 * c.dx, a.y);
        Lift(s, a.x + 3 * c.dx, a.y);
    }
    for (int k = 1; k < 4; ++k) LiftCheapestWay(s, kCorners[0].start, kCorners[k].start);
}

int32_t SuddenDeathFrame(const RoundState& s) { return int32_t(s.SuddenDeath) * kFramesPerMinute; }

int32_t RingPace(const RoundState& s) { return kRingSteps * std::max<int32_t>(s.GameSpeed, 1); }

void SuddenDeathStep(RoundState& s, FrameEvents& ev) {
    if (s.SuddenDeath == 0) return;
    ++s.RoundFrames;
    const int32_t since = s.RoundFrames - SuddenDeathFrame(s);
    if (since < 0) return;
    // The rings due by now: one on the first frame, one more every pace.
    const int due = std::min<int32_t>(kRings, since / RingPace(s) + 1);
    if (s.RingsClosed >= due) return;
    int living = 0;
    for (int p = 1; p <= 4; ++p) living += s.Man[p].Dead == False;
    if (living == 0 || (living == 1 && s.RainOn == False)) return;
    // A ring held back while one player was left falls as soon as the rain
    // keeps that player's win away, with any other held back: the arena is
    // never later than its clock.
    while (s.RingsClosed < due) {
        ++s.RingsClosed;
        CloseRing(s, ev, s.RingsClosed);
    }
}
