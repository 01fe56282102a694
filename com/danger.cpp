#include "com/danger.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace com {

void DangerMap::Clear() {
    count_.fill(0);
    last_.fill(-1);
    wallGone.fill(kNever);
    bombGone.fill(0);
    lastPass = -1;
}

void DangerMap::AddNew(int cell, int from, int to) {
    std::array<Burn, kSlots>& b = burns_[cell];
    uint8_t& n = count_[cell];
    Burn add{static_cast<int16_t>(from), static_cast<int16_t>(to)};
    // Join what overlaps or touches the new time.
    for (int i = 0; i < n;) {
        if (b[i].from <= add.to + 1 && add.from <= b[i].to + 1) {
            add.from = std::min(add.from, b[i].from);
            add.to = std::max(add.to, b[i].to);
            b[i] = b[--n];
        } else {
            ++i;
        }
    }
    if (n == kSlots) {
        // Full: fold the new time into the nearest one.
        int best = 0, gap = kNever;
        for (int i = 0; i < n; ++i) {
            const int g = std::max(b[i].from - add.to, add.from - b[i].to);
            if (g < gap) gap = g, best = i;
        }
        b[best].from = std::min(b[best].from, add.from);
        b[best].to = std::max(b[best].to, add.to);
    } else {
        b[n++] = add;
    }
    last_[cell] = std::max<int16_t>(last_[cell], add.to);
    lastPass = std::max<int>(lastPass, add.to);
}

bool DangerMap::BurnsDuring(int cell, int from, int to) const {
    if (last_[cell] < from) return false;
    for (int i = 0; i < count_[cell]; ++i)
        if (burns_[cell][i].from <= to && from <= burns_[cell][i].to) return true;
    return false;
}

int DangerMap::FirstBurn(int cell) const {
    int first = kNever;
    for (int i = 0; i < count_[cell]; ++i) first = std::min<int>(first, burns_[cell][i].from);
    return first;
}

namespace {

struct Arm {
    int reach;  // index into the bomb's Reach
    int dx, dy;
    bool diagonal;
};
// In the order a blast visits them within a ring.
constexpr Arm kArms[8] = {
    {0, -1, 0, false}, {2, 1, 0, false}, {1, 0, -1, false}, {3, 0, 1, false},
    {4, -1, -1, true}, {6, -1, 1, true}, {5, 1, -1, true},  {7, 1, 1, true},
};

// One bomb's blast as it will run: from pass `start`, `calls` blast steps.
struct Plan {
    int no = 0;  // number in the bomb table: decides who blows first in a pass
    int cell = 0;
    int power = 0;
    bool cross = true, diagonal = false, pierce = false;
    std::array<uint8_t, 8> reach{};
    int calls = 0;
    int radius = 0, burntOut = 0;  // before its next step
    float growPace = 0;
    int placedAt = -1000;  // a planned bomb: the frame whose action drops it
    bool done = false;
};

// Where the front stands at each step of a blast, following the blast's
// own pace, and from that the steps in which each ring burns. With a slow
// front (two or more steps a ring) the shared burn-out counter depends on
// the other blasts, so the burning out is taken as not happening: the
// danger only lasts longer.
struct Course {
    // Per ring 0-32: the first and last step it burns in, -1 when never.
    std::array<int16_t, 34> first{}, last{};
    std::array<int16_t, 72> r{};  // the radius at each step
};

Course FrontCourse(const Plan& p, int gameSpeed) {
    Course c;
    c.first.fill(-1);
    c.last.fill(-1);
    const double pace = p.power == 0 ? 1e9 : std::floor(gameSpeed / (4.0 * p.power));
    const int power = std::min(p.power, 32);
    double grow = p.growPace;
    int r = p.radius, bo = p.burntOut;
    const int n = std::min<int>(p.calls, static_cast<int>(c.r.size()));
    // In every step the burning rings are one run lo..hi, and both ends
    // only move outwards: each ring opens once and goes out once.
    int opened = -1, closed = 0, lastStep = -1;
    for (int k = 0; k < n; ++k) {
        grow += 1;
        if (pace <= grow) {
            ++r;
            grow = 0;
        }
        if (pace <= 1) ++bo;
        if (r <= p.power) bo = 0;
        c.r[k] = static_cast<int16_t>(r);
        int lo, hi;
        if (r <= p.power) {
            lo = 0, hi = std::min(r, power);
        } else if (r <= 2 * p.power) {
            lo = bo + 1, hi = power;
        } else {
            continue;
        }
        lastStep = k;
        for (int i = opened + 1; i <= hi; ++i)
            if (i >= lo) c.first[i] = static_cast<int16_t>(k);
        opened = std::max(opened, hi);
        for (int i = closed; i < lo && i <= opened; ++i)
            if (c.first[i] >= 0) c.last[i] = static_cast<int16_t>(k - 1);
        closed = std::max(closed, lo);
    }
    for (int i = closed; i <= opened; ++i)
        if (c.first[i] >= 0) c.last[i] = static_cast<int16_t>(lastStep);
    return c;
}

// The steps (first, last) in which the ring burns, when nothing cuts it.
bool RingSteps(const Course& c, int ring, int, int& first, int& last) {
    if (ring < 0 || ring >= static_cast<int>(c.first.size()) || c.first[ring] < 0) return false;
    first = c.first[ring];
    last = c.last[ring];
    return true;
}

// A kicked bomb's cell when its blast begins: one cell at every multiple of
// GameSpeed its fuse reaches up to 21 x GameSpeed, until a block or the
// border stops it (where it turns, by a draw no one can foresee: it is
// taken to stay there).
int TravelledCell(const ComView& v, const ViewBomb& b) {
    const int f = std::max<int>(v.gameSpeed, 1);
    int x = b.x, y = b.y;
    for (int fuse = (b.fuse / f + 1) * f; fuse <= 21 * f; fuse += f) {
        const int nx = x + kDx[b.kick], ny = y + kDy[b.kick];
        if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) break;
        const int8_t t = v.terrain[CellOf(nx, ny)];
        if (t == kBlock || t == kBorder) break;
        x = nx, y = ny;
    }
    return CellOf(x, y);
}

// The courses of one map's blasts: most blasts of a crowded arena run
// alike (the same power, from rest), so each course is worked out once.
class Courses {
public:
    const Course& Of(const Plan& p, int gameSpeed) {
        for (Entry& e : entries_)
            if (e.power == p.power && e.calls == p.calls && e.radius == p.radius && e.burntOut == p.burntOut &&
                e.growPace == p.growPace)
                return e.course;
        if (entries_.size() == kKept) entries_.pop_back();
        entries_.insert(entries_.begin(),
                        Entry{p.power, p.calls, p.radius, p.burntOut, p.growPace, FrontCourse(p, gameSpeed)});
        return entries_.front().course;
    }

private:
    static constexpr size_t kKept = 8;
    struct Entry {
        int power, calls, radius, burntOut;
        float growPace;
        Course course;
    };
    std::vector<Entry> entries_;
};

}  // namespace

void BuildDangerMap(const ComView& v, const DangerOptions& o, DangerMap& out, const PlannedBomb* planned, int count) {
    out.Clear();
    const int f = v.gameSpeed;
    const int blowAt = 21 * f;

    std::vector<Plan> plans;
    plans.reserve(v.bombs.size() + count);
    // The pass each blast starts in, by plan, apart from the plans: chains
    // bring it forward, and most fire meets a bomb that blows before it
    // anyway, which this small array is all the check needs to see.
    std::vector<int> startOf;
    startOf.reserve(v.bombs.size() + count);
    for (const ViewBomb& b : v.bombs) {
        Plan p;
        p.no = b.no;
        p.cell = (o.kickPaths && b.kick != kStay && b.fuse < blowAt) ? TravelledCell(v, b) : CellOf(b.x, b.y);
        p.power = b.power;
        p.cross = b.cross;
        p.diagonal = b.diagonal;
        p.pierce = b.pierce;
        p.reach = b.reach;
        // At pass t the fuse is b.fuse + 1 + t; the window runs from 21 f
        // to 21 f + 2 x Power + 1.
        const int windowEnd = blowAt + 2 * b.power + 1;
        if (b.fuse + 1 >= blowAt) {
            startOf.push_back(0);
            p.calls = windowEnd - b.fuse;
            p.radius = b.radius;
            p.burntOut = b.burntOut;
            p.growPace = b.growPace;
        } else {
            startOf.push_back(blowAt - b.fuse - 1);
            p.calls = 2 * b.power + 2;
        }
        plans.push_back(p);
    }
    if (count > 0) {
        // They take the lowest free numbers of the table.
        std::vector<bool> used(v.bombs.size() + count + 2, false);
        for (const ViewBomb& b : v.bombs)
            if (b.no < static_cast<int>(used.size())) used[b.no] = true;
        int no = 1;
        for (int k = 0; k < count; ++k) {
            while (used[no]) ++no;
            used[no] = true;
            const PlannedBomb& b = planned[k];
            Plan p;
            p.no = no;
            p.cell = b.cell;
            p.power = b.power;
            p.cross = b.cross;
            p.diagonal = b.diagonal;
            p.pierce = b.pierce;
            p.reach.fill(99);
            startOf.push_back(b.placedAt + blowAt - b.startFuse);
            p.placedAt = b.placedAt;
            p.calls = 2 * b.power + 2;
            plans.push_back(p);
        }
    }

    // The resting bombs by cell; the last one written holds it, as on the map.
    std::array<int16_t, kCells> restingAt;
    restingAt.fill(-1);
    for (size_t i = 0; i < plans.size(); ++i)
        if (plans[i].radius == 0 && startOf[i] > 0) restingAt[plans[i].cell] = static_cast<int16_t>(i);
    std::array<int16_t, kCells> itemGone;
    itemGone.fill(kNever);

    Courses courses;
    using Entry = std::pair<int, int>;  // start, plan
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (size_t i = 0; i < plans.size(); ++i) queue.push({startOf[i], static_cast<int>(i)});

    while (!queue.empty()) {
        const int start = queue.top().first, idx = queue.top().second;
        queue.pop();
        Plan& p = plans[idx];
        if (p.done || start != startOf[idx]) continue;
        p.done = true;
        if (restingAt[p.cell] == idx) out.bombGone[p.cell] = static_cast<int16_t>(start);

        const Course& c = courses.Of(p, f);
        auto passOf = [&](int k) { return start + k; };
        // The centre burns in every step of the growing front.
        int first, last;
        if (RingSteps(c, 0, p.power, first, last)) out.Add(p.cell, passOf(first), passOf(last));

        const int x0 = XOf(p.cell), y0 = YOf(p.cell);
        for (const Arm& arm : kArms) {
            if (arm.diagonal ? !p.diagonal : !p.cross) continue;
            const int limit = p.reach[arm.reach];
            // A ring's time is added once the next ring is known: an item
            // or a bomb there cuts it short.
            int pendingCell = -1, pendingFrom = 0, pendingTo = 0;
            auto flush = [&] {
                if (pendingCell >= 0) out.Add(pendingCell, pendingFrom, pendingTo);
                pendingCell = -1;
            };
            auto burnRing = [&](int cell, int from, int to) {
                flush();
                pendingCell = cell, pendingFrom = from, pendingTo = to;
            };
            // Past an item that is taken not to cut the arm (itemsCut
            // false), the fire is feared but no wall is counted on to open
            // and no bomb to be set off.
            bool pastItem = false;
            int steps = std::min(p.power, limit - 1);
            if (arm.dx < 0) steps = std::min(steps, x0);
            if (arm.dx > 0) steps = std::min(steps, kWidth - 1 - x0);
            if (arm.dy < 0) steps = std::min(steps, y0);
            if (arm.dy > 0) steps = std::min(steps, kHeight - 1 - y0);
            for (int i = 1; i <= steps; ++i) {
                const int x = x0 + arm.dx * i, y = y0 + arm.dy * i;
                if (!RingSteps(c, i, p.power, first, last)) {
                    if (i <= p.radius) continue;  // gone out already; the outer rings may burn on
                    break;                        // the front never gets here
                }
                const int cell = CellOf(x, y);
                int reached = passOf(first);
                int8_t terrain = v.terrain[cell];
                if (terrain == kWall && o.wallsOpen && out.wallGone[cell] < reached) terrain = kFloor;
                if (terrain == kBlock || terrain == kBorder) break;
                if (terrain == kWall && i > p.radius) {
                    if (pastItem) break;
                    // Whoever is inside the wall is sheltered by it.
                    out.wallGone[cell] = std::min<int16_t>(out.wallGone[cell], static_cast<int16_t>(reached));
                    if (!p.pierce) break;
                    // A piercing arm goes on burning the open cell from the
                    // next step, and sets off a bomb that lay in the wall
                    // (a warped one may).
                    reached += 1;
                    if (reached > passOf(last)) continue;
                    terrain = kFloor;
                }
                if (terrain != kFloor) continue;
                // A bomb resting on the cell while it burns is set off by the
                // first step that finds it there: in that pass when the bomb
                // pass comes to it later, else in the next.
                int cutAt = kNever;
                const int other = restingAt[cell];
                if (pastItem && other >= 0) {
                    // Only the fire is feared past the item: no chain is
                    // counted on, so no blast is taken to come sooner, or
                    // to be over sooner, than it does with the item there.
                    burnRing(cell, reached, passOf(last));
                    break;
                }
                if (other >= 0 && other != idx && startOf[other] > reached) {
                    Plan& q = plans[other];
                    const int at = std::max(reached, q.placedAt + 1);
                    if (at <= passOf(last) && startOf[other] > at) {
                        const int blows = at + (q.no > p.no ? 0 : 1);
                        if (blows < startOf[other]) {
                            startOf[other] = blows;
                            q.calls = 2 * q.power + 1;
                            queue.push({blows, other});
                        }
                        cutAt = at;
                    }
                }
                if (!o.itemsCut && !p.pierce && i > p.radius && v.item[cell] != 0) pastItem = true;
                if (o.itemsCut && i > p.radius && v.item[cell] != 0 && !(o.wallsOpen && itemGone[cell] < reached)) {
                    cutAt = std::min(cutAt, reached);
                    if (i == c.r[first])
                        itemGone[cell] = std::min<int16_t>(itemGone[cell], static_cast<int16_t>(reached));
                }
                if (cutAt != kNever && !p.pierce) {
                    // It burns until that step; from the next the arm ends
                    // one ring short of it, so the ring before goes out too.
                    if (pendingCell >= 0) pendingTo = std::min(pendingTo, cutAt);
                    burnRing(cell, reached, cutAt);
                    break;
                }
                burnRing(cell, reached, passOf(last));
            }
            flush();
        }
    }
}

}  // namespace com
