#include "com/decide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "bombs/bombs.h"
#include "com/danger.h"
#include "com/escape.h"
#include "round/round_state.h"
#include "round/rule_words.h"

namespace com {

namespace {

// The player's own stream of chance (splitmix64), seeded from the round's
// random word and the player's number: the game's source is never drawn.
class Stream {
public:
    explicit Stream(uint64_t seed) : s_(seed) {}
    double Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }

private:
    uint64_t s_;
};

// What being in a mode is worth to the player, from strength 2 on. A mode
// box is worth the mean of its group, less what the mode it would replace
// is worth.
struct ModeWorth {
    std::string_view word;
    int group;
    float worth;
};
constexpr ModeWorth kModeWorth[] = {
    {mode::Auto, 1, -2},       // a bomb at every step: it boxes itself in
    {mode::Stop, 1, -3},       // cannot move: any bomb nearby kills it
    {mode::Daiku, 1, -1},      // the walls it leaves can close its way out
    {mode::Sheeld, 1, 3},      // blasts do not kill it
    {mode::Warp, 1, -1},       // its bombs land anywhere: nothing can be aimed at
    {mode::WarpKing, 1, -1},   // the same
    {mode::Megante, 1, 1},     // a 5 x 5 block kills what is near, if it gets out in time
    {mode::Min, 2, -1},        // power 1 hardly opens anything
    {mode::MaxHyper, 2, 2},    // full length, through walls
    {mode::Kyonsee, 2, 2},     // through walls and over bombs: hard to trap
    {mode::Naname, 2, 0},      // diagonal arms: other, not worse
    {mode::WarpHyper, 2, -1},  // lands anywhere
    {mode::Mlrs, 2, -1},       // the rain falls on it as much as on anyone
    {mode::Arara, 2, -2},      // the stock drops to 1
    {mode::Fast, 3, 2},        // acts every frame
    {mode::Dump, 3, 1},        // flattens the walls in its way
    {mode::Overheat, 3, -1},   // no bombs for a while
    {mode::Hyper, 3, 1},       // through walls
    {mode::Muteki, 3, 3},      // shielded, and a 3 x 3 block of piercing bombs
    {mode::Hazure, 3, 0},      // nothing
    {mode::Kageki, 3, -1},     // everyone's bombs short-fused and long, its own included
    {mode::Max, 4, 2},         // full length
    {mode::Mahi, 4, -1},       // reversed keys: it copes, but loses the edge of a clean mind
    {mode::KingBomb, 4, 2},    // full length, eight arms
    {mode::NanaHyp, 4, 1},     // full diagonals through walls
    {mode::KingHyper, 4, 2},   // full length, eight arms, through walls
    {mode::Kick, 4, 1},        // sends bombs at the others
    {mode::Tunnel, 4, 0},      // the border leads across: rarely matters
};

float WorthOfMode(std::string_view mode) {
    for (const ModeWorth& m : kModeWorth)
        if (m.word == mode) return m.worth;
    return 0;
}

float WorthOfBox(int group, int kickMode) {
    float sum = 0;
    int n = 0;
    for (const ModeWorth& m : kModeWorth) {
        if (m.group != group) continue;
        if (m.word == mode::Kick && kickMode == 2) continue;  // group 4 draws again then
        sum += m.worth;
        ++n;
    }
    return n == 0 ? 0 : sum / n;
}

// A goal's worth falls by this factor with every action it takes to get
// there: an action spent walking is one not spent bombing, and the arena
// changes while it walks.
constexpr float kDiscount = 0.95f;
// A breakable wall burnt is worth 1: the unit everything else is measured in.
constexpr float kWallWorth = 1.0f;
// An opponent in the reach of a bomb: it must run, and may not get away.
// Worth a few walls, so that hunting wins over tidying the arena.
constexpr float kOpponentInReach[kLevels] = {1.0f, 3.0f, 4.0f};
// A bomb that leaves an opponent no way out ends the round in its favour.
constexpr float kTrap = 6.0f;
// Strength 3 looks for a trap at the nearest few places to bomb from that
// reach an opponent, this many actions away at most: each costs a search of
// the opponent's ways out.
constexpr int kTrapLookahead = 8;
constexpr size_t kTrapCandidates = 4;
// A kicked bomb sent along a line at an opponent.
constexpr float kKickAtOpponent = 2.5f;
// A pull towards the nearest opponent, so that an open arena is not a place
// to wait in: this much for a cell next to it, falling off evenly to
// nothing at kHuntReach cells.
constexpr float kHuntPull[kLevels] = {0.3f, 1.0f, 1.5f};
constexpr float kHuntReach = 40.0f;
// The pull is measured along the way there, not as the crow flies: blocks
// and the border are gone round, and a breakable wall, or a box it will not
// step on, counts as this many steps, as it must be burnt first. Measured
// straight, a cell on the near side of a row of blocks is the nearest to an
// opponent behind them, and a player can stand there for good.
constexpr int kBurnSteps = 3;
// Pressure, from 0 to 1: how open the arena has become, read from the
// breakable walls left. With kOpenArena walls or more there is none; with
// none left there is full pressure. Once the walls are gone nothing is left
// to do but hunt, and two players that only keep safe never meet: so, as
// the walls go, the pull towards the nearest opponent grows to
// 1 + kPressureHunt times itself and an opponent in reach is worth
// 1 + kPressureReach times as much, from strength 2 on.
constexpr float kOpenArena = 80.0f;
constexpr float kPressureHunt = 2.0f;
constexpr float kPressureReach = 1.0f;
// From strength 2 on, a pull that wants the opponent close, not merely
// nearer: kClosePull on the opponent's own cell, half of it next to it, a
// third two cells off, grown with the square root of the pressure, so that
// it comes early once the walls start to go. Two players that keep safe at a
// distance wait out the round; only one standing close can leave a bomb
// that blows with another and catches the opponent before it can step
// out of the lines.
constexpr float kClosePull = 8.0f;
// A box it will not step on, burnt: a way opened, as by half a wall. Without
// it, boxes it does not want can keep it in a corner of walls for good.
constexpr float kUnwantedItemWorth = 0.5f;
// The chance of waiting a step on a safe cell with an opponent within
// kWaitReach cells (see Decide): enough that two players stepping in time
// fall out of step within a few actions, rare enough not to slow a hunt.
constexpr float kWaitChance = 0.25f;
constexpr int kWaitReach = 8;
// Below this a goal is not worth a bomb or a walk.
constexpr float kWorthwhile = 0.05f;

struct Self {
    const ComView& v;
    int p;  // 1-4
    int level;
    const ViewMan& m;
    int cell;
    bool knows;  // strength 2 and up: its pace, its modes, the items
    Pace pace;
    Walker walker;
    SearchOptions search;
    DangerOptions danger;     // the fire as it judges the others' ways out
    DangerOptions ownDanger;  // the fire as it judges its own
    std::array<uint8_t, kCells> avoid{};
    std::vector<int> opponents;  // cells of the living opponents
    std::vector<int> oppIndex;   // their player numbers
    float pressure = 0;          // 0-1, see kOpenArena
    // Per opponent (as in `opponents`), at strength 3: the room it has now
    // when it is running from a blast near by (see Running), -1 when it
    // has no way out already; kNotRunning otherwise.
    std::vector<int> roomNow{};
    float closePull = 0;  // see kClosePull
    // Per cell: the steps to the nearest living opponent along the way
    // there (see kBurnSteps); kHuntReach when it is further off, or cannot
    // be reached at all.
    std::array<int16_t, kCells> huntSteps{};
    // The danger maps it may still build this decision to judge a bomb it
    // thinks of (see kMapBudget).
    mutable int mapsLeft = 0;
};

// Each question of what a bomb it thinks of would leave an opponent, or
// itself, builds a danger map of every live bomb, and with the arena full
// of bombs one such map costs as much as the rest of the decision. So it
// builds at most kMapBudget live bombs' worth of them a decision, past its
// own map and the way out of a bomb dropped where it stands: a dozen with
// 40 bombs live, none with 480 or more. A question it cannot afford has
// the answer that drops nothing: the opponent has room, the player no way
// out, there is no pair.
constexpr int kMapBudget = 480;

// Whether one more such map may be built, and if so counts it.
bool TakeMap(const Self& s) {
    if (s.mapsLeft <= 0) return false;
    --s.mapsLeft;
    return true;
}

// The shield is trusted this many frames less than it lasts: two windows
// of the longest blast (power 32), so a player standing in fire while it is
// shielded is out of it well before the shield goes, whatever chains the
// danger map did not foresee.
constexpr int kShieldMargin = 2 * (2 * 32 + 2);

int ShieldUntil(const ViewMan& m, int gameSpeed) {
    if (!m.shield) return -1;
    // ModeTimer units of floor(GameSpeed x 5 / 2) frames; the unit running
    // now is not counted, so the shield is never taken to last too long.
    return std::max(0, m.modeTimer - 1) * (gameSpeed * 5 / 2) - kShieldMargin;
}

Walker WalkerOf(const ViewMan& m, bool knows) {
    Walker w;
    if (!knows) return w;
    // A "DUMP" player flattens the walls it walks into, which opens the arms
    // they stopped: it is taken to walk as anyone does.
    w.walls = m.mode == mode::Kyonsee;
    w.bombs = m.mode == mode::Kyonsee;
    return w;
}

// The way out a player counts on before it drops a bomb. Strength 3 counts
// on no wall burning open in time: a way through a burnt wall depends on
// when every blast before it comes, and a blast that comes a step later
// than foreseen leaves it shut in by its own bomb.
Walker DropWalker(const Self& s) {
    Walker w = s.walker;
    if (s.level >= 3) w.burntWalls = false;
    return w;
}

// The player's own search where only the nearest cell safe for good is
// asked: whether it has a way out, and its first step.
SearchOptions NearestOnly(const Self& s) {
    SearchOptions o = s.search;
    o.stopAfter = 0;
    return o;
}

bool CanKick(const ComView& v, const ViewMan& m) {
    return m.mode != mode::Kyonsee && (m.mode == mode::Kick || v.kickMode == 2);
}

// The bombs a press of the bomb key drops now at `cell`, as the player
// expects them: strength 1 thinks of one bomb whatever its mode.
std::vector<PlannedBomb> BombsOfPress(const Self& s, int cell, int placedAt) {
    std::vector<PlannedBomb> out;
    auto add = [&](int c, const std::string& kind, uint8_t power) {
        const BombRecord b = BombOfKind(kind, power, s.v.gameSpeed);
        PlannedBomb pb;
        pb.cell = c;
        pb.placedAt = placedAt;
        pb.power = b.Power;
        pb.startFuse = b.Fuse;
        pb.cross = b.Cross != False;
        pb.diagonal = b.Diagonal != False;
        pb.pierce = b.Pierce != False;
        out.push_back(pb);
    };
    const std::string& mode = s.m.mode;
    const bool block = s.knows && (mode == mode::Muteki || mode == mode::Megante);
    if (!block) {
        if (s.m.bombs > 0) add(cell, mode, s.m.power);
        return out;
    }
    // The block as the bomb key lays it, folded into the arena as
    // CreateBomb folds it; the corner bomb is the player's own.
    const int half = mode == mode::Muteki ? 1 : 2;
    const int x = XOf(cell), y = YOf(cell);
    for (int a = -half; a <= half; ++a)
        for (int b = -half; b <= half; ++b) {
            const bool own = a == half && b == half;
            if (own && s.m.bombs == 0) continue;
            int cx = x + a, cy = y + b;
            if (cx <= 0) cx += 33;
            if (cx >= 34) cx -= 33;
            if (cy <= 0) cy += 17;
            if (cy >= 18) cy -= 17;
            add(CellOf(cx, cy), mode, s.v.man[own ? s.p - 1 : 4].power);
        }
    return out;
}

// What one bomb at `cell` would do, looking at the map as it is: the walls
// it burns that no other blast is burning already, and the opponents it
// reaches.
struct Reach {
    float walls = 0;
    int opponents = 0;
    uint32_t hit = 0;  // bit p-1 for each opponent p reached
};

void AddReach(const Self& s, const DangerMap& d, const PlannedBomb& b, Reach& r) {
    static constexpr int kArmDx[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    static constexpr int kArmDy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    auto hitAt = [&](int c) {
        for (size_t k = 0; k < s.opponents.size(); ++k)
            if (s.opponents[k] == c && !(r.hit & (1u << s.oppIndex[k]))) {
                r.hit |= 1u << s.oppIndex[k];
                ++r.opponents;
            }
    };
    hitAt(b.cell);
    const int x0 = XOf(b.cell), y0 = YOf(b.cell);
    for (int a = 0; a < 8; ++a) {
        if (a < 4 ? !b.cross : !b.diagonal) continue;
        for (int i = 1; i <= b.power; ++i) {
            const int x = x0 + kArmDx[a] * i, y = y0 + kArmDy[a] * i;
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) break;
            const int c = CellOf(x, y);
            const int8_t t = s.v.terrain[c];
            if (t == kBlock || t == kBorder) break;
            if (t == kWall) {
                if (d.wallGone[c] == kNever) r.walls += kWallWorth;
                if (b.pierce) continue;
                break;
            }
            hitAt(c);
            if (s.v.item[c] != 0 && s.avoid[c]) r.walls += kUnwantedItemWorth;
            if ((s.v.item[c] != 0 || s.v.bombNo[c] != 0) && !b.pierce) break;
        }
    }
}

Reach ReachOf(const Self& s, const DangerMap& d, const std::vector<PlannedBomb>& bombs) {
    Reach r;
    for (const PlannedBomb& b : bombs) AddReach(s, d, b, r);
    return r;
}

// A speed item: every escape gets easier. To strength 3 it is worth more
// than anything else on the floor: a hunter quicker than its prey can drop
// the bomb that blows with another beside it and still get out of the
// lines before the fire comes, where the prey, slower, cannot. Between two
// players who dodge well that is what ends a round.
constexpr float kSpeedWorth[kLevels] = {2.0f, 2.0f, 20.0f};

float ItemWorth(const Self& s, int kind) {
    if (kind < 1 || kind > 7) return 0;
    const ViewMan& m = s.m;
    switch (kind) {
        case 5: return m.stepWait > 1 ? kSpeedWorth[s.level - 1] : 0.0f;
        case 6: return m.power < 8 ? 2.0f : 0.5f;  // past 8 the blocks cut most arms anyway
        case 7: return m.bombs < 6 ? 2.0f : 0.5f;  // more walls and ways cut at once
        default: break;
    }
    if (!s.knows) return 1.0f;  // strength 1 takes what it finds
    return WorthOfBox(kind, s.v.kickMode) - std::max(0.0f, WorthOfMode(m.mode));
}

// The open floor cells beside `cell`: no wall, block or bomb on them.
int OpenSides(const ComView& v, int cell) {
    int open = 0;
    for (int m = 0; m < 4; ++m) {
        const int n = CellOf(XOf(cell) + kDx[m], YOf(cell) + kDy[m]);
        open += v.terrain[n] == kFloor && v.bombNo[n] == 0;
    }
    return open;
}

int Distance(int a, int b) { return std::abs(XOf(a) - XOf(b)) + std::abs(YOf(a) - YOf(b)); }

int NearestOpponent(const Self& s, int cell) {
    int best = 999;
    for (int c : s.opponents) best = std::min(best, Distance(cell, c));
    return best;
}

// The steps to the nearest opponent from every cell (Self::huntSteps): a
// search outwards from the opponents, as far as kHuntReach.
void MeasureHuntSteps(Self& s) {
    constexpr int kReach = static_cast<int>(kHuntReach);
    s.huntSteps.fill(kReach);
    std::array<std::vector<int>, kReach + 1> at;
    for (int c : s.opponents) {
        s.huntSteps[c] = 0;
        at[0].push_back(c);
    }
    for (int n = 0; n < kReach; ++n)
        for (size_t i = 0; i < at[n].size(); ++i) {
            const int c = at[n][i];
            if (s.huntSteps[c] != n) continue;
            for (int m = 0; m < 4; ++m) {
                const int x = XOf(c) + kDx[m], y = YOf(c) + kDy[m];
                if (x < 1 || y < 1 || x > kWidth - 2 || y > kHeight - 2) continue;
                const int next = CellOf(x, y);
                const int8_t t = s.v.terrain[next];
                if (t == kBlock || t == kBorder) continue;
                const int cost = t == kWall || s.avoid[next] ? kBurnSteps : 1;
                if (n + cost >= s.huntSteps[next]) continue;
                s.huntSteps[next] = static_cast<int16_t>(n + cost);
                at[n + cost].push_back(next);
            }
        }
}

float HuntPull(const Self& s, int cell) {
    const float d = static_cast<float>(std::min<int>(s.huntSteps[cell], kHuntReach));
    return kHuntPull[s.level - 1] * (1.0f + kPressureHunt * s.pressure) * (1.0f - d / kHuntReach) +
           s.closePull / (1.0f + d);
}

float InReach(const Self& s) { return kOpponentInReach[s.level - 1] * (1.0f + kPressureReach * s.pressure); }

uint8_t KeyOf(const Self& s, int move) {
    static constexpr uint8_t kKeys[5] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, 0};
    if (move < 0 || move >= kStay) return 0;
    // "MAHI" turns the keys round: to go up it presses down.
    if (s.knows && s.m.mode == mode::Mahi) move ^= 1;
    return kKeys[move];
}

// What opponent q (0-3) has left once `bombs` are dropped: how many cells
// it could reach and be safe in for good within kSqueezeActions of its
// actions (few: it is squeezed), and whether it can reach one at all (none:
// it is trapped). The two differ: an opponent may wait out the fire on a
// cell it burns on only later, and go on once it is gone.
constexpr int kSqueezeActions = 8;
struct WaysOut {
    int near = 0;
    bool any = false;
};
WaysOut OpponentWaysOut(const Self& s, int q, const std::vector<PlannedBomb>& bombs) {
    // Not asked: counted as roomy, so nothing is dropped for it.
    if (!TakeMap(s)) return {kCells, true};
    const ViewMan& o = s.v.man[q];
    DangerMap d;
    BuildDangerMap(s.v, s.danger, d, bombs.data(), static_cast<int>(bombs.size()));
    SearchOptions so;
    so.shieldUntil = ShieldUntil(o, s.v.gameSpeed);
    so.stopAfter = kSqueezeActions;
    const int from = CellOf(o.x, o.y);
    const Pace pace = PaceOf(o, true, s.v.gameSpeed);
    const Walker walker = WalkerOf(o, true);
    WaysOut out;
    SearchResult r;
    auto count = [&](int late) {
        out.any |= r.nearestSafe >= 0;
        for (int c = 0; c < kCells; ++c) out.near += r.safeArrive[c] >= 0 && r.safeArrive[c] + late <= kSqueezeActions;
    };
    SearchSafeCells(s.v, d, from, pace, walker, so, r);
    count(0);
    // Players act in the order of their numbers. One that acts in this
    // frame before this player chose its step without the bombs dropped
    // now: it may step onto a cell beside it just before a bomb lands there,
    // and go on from the bomb's cell at its next action.
    if (out.any || pace.first != 0 || !pace.moves || q >= s.p - 1) return out;
    Pace next = pace;
    next.first = pace.every;
    for (const PlannedBomb& b : bombs) {
        if (b.placedAt != 0 || Distance(b.cell, from) != 1 || s.v.terrain[b.cell] != kFloor) continue;
        SearchSafeCells(s.v, d, b.cell, next, walker, so, r);
        count(1);
    }
    return out;
}

// A bomb that leaves an opponent few ways out is worth up to this much: an
// opponent squeezed into a corner is the next one trapped. Counted against
// kSqueezeRoom cells, about what a player has in an open stretch of arena.
constexpr float kSqueeze = 2.0f;
constexpr float kSqueezeRoom = 30.0f;

// On the run, strength 3 also drops a bomb that leaves an opponent no more
// than this many cells to be safe in: the next bomb may finish it.
constexpr int kHerdRoom = 6;
// An opponent already running from a blast, this many cells off at most,
// may be cut off by a bomb whose blast does not reach it: strength 3 counts
// what such a bomb leaves it too.
constexpr int kCutReach = 8;

constexpr int kNotRunning = kCells + 1;  // the room of an opponent not running near by

// Whether a bomb may cut off opponent k: running near by, and not without
// a way out already (a bomb more for one that is done for only fills the
// arena with fire).
bool Running(const Self& s, size_t k) { return s.roomNow[k] >= 0 && s.roomNow[k] != kNotRunning; }

// What a bomb whose blast does not reach running opponent k does to it,
// given the ways out it leaves: it cuts it off when it leaves none, or
// herds it when it leaves fewer cells than it had and no more than
// kHerdRoom.
bool CutsOff(const Self& s, size_t k, const WaysOut& ways) {
    return !ways.any || (ways.near < s.roomNow[k] && ways.near <= kHerdRoom);
}

// The bombs' worth as a goal: the walls, the opponents, and at strength 2 a
// cornered opponent, at strength 3 one the search finds no way out for, or
// few, and one running near by that they cut off.
float WorthOfBombs(const Self& s, const DangerMap& d, const std::vector<PlannedBomb>& bombs) {
    if (bombs.empty()) return 0;
    const Reach r = ReachOf(s, d, bombs);
    float worth = r.walls + InReach(s) * r.opponents;
    if (s.level < 2) return worth;
    for (size_t k = 0; k < s.opponents.size(); ++k) {
        const int q = s.oppIndex[k];
        const bool hit = r.hit & (1u << q);
        if (s.level == 2) {
            // Cornered: at most one open floor cell beside it.
            if (hit && OpenSides(s.v, s.opponents[k]) <= 1) worth += kTrap / 2;
        } else if (hit || Running(s, k)) {
            const WaysOut ways = OpponentWaysOut(s, q, bombs);
            if (!hit && !CutsOff(s, k, ways)) continue;
            worth += !ways.any
                         ? kTrap
                         : kSqueeze * (1.0f - std::min(static_cast<float>(ways.near), kSqueezeRoom) / kSqueezeRoom);
        }
    }
    return worth;
}

// Whether the bomb key drops something when the player presses it on `cell`.
// Whether it has anything to drop, in its mode and with its stock, wherever
// it stands.
bool HasBombToDrop(const Self& s) {
    const ViewMan& m = s.m;
    return m.mode != mode::Overheat && (m.bombs > 0 || m.mode == mode::Muteki || m.mode == mode::Megante);
}
bool MayPressAt(const Self& s, int cell) {
    return s.v.bombNo[cell] == 0 && s.v.terrain[cell] != kBlock && HasBombToDrop(s);
}
bool MayPress(const Self& s) { return MayPressAt(s, s.cell); }

// True when blocks and the border part the player from every opponent:
// no bombing of walls will ever open a way.
bool SealedFromOpponents(const Self& s) {
    std::array<uint8_t, kCells> seen{};
    std::vector<int> todo{s.cell};
    seen[s.cell] = 1;
    while (!todo.empty()) {
        const int c = todo.back();
        todo.pop_back();
        for (int o : s.opponents)
            if (o == c) return false;
        for (int m = 0; m < 4; ++m) {
            const int x = XOf(c) + kDx[m], y = YOf(c) + kDy[m];
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            const int n = CellOf(x, y);
            if (seen[n] || s.v.terrain[n] == kBlock || s.v.terrain[n] == kBorder) continue;
            seen[n] = 1;
            todo.push_back(n);
        }
    }
    return !s.opponents.empty();
}

struct Choice {
    float worth = -1e9f;
    uint8_t keys = 0;
};

// Running from a blast: the cell safe for good in the fewest actions, the
// best goal among equals. With no way out: the neighbour the fire reaches last.
uint8_t Flee(const Self& s, const DangerMap& d, const SearchResult& r, Stream& rng) {
    if (r.nearestSafe >= 0) {
        const int fewest = r.safeArrive[r.nearestSafe];
        Choice best;
        for (int c = 0; c < kCells; ++c) {
            if (r.safeArrive[c] != fewest) continue;
            const float w = (s.knows ? ItemWorth(s, s.v.item[c]) : 0) + static_cast<float>(rng.Next()) * 0.01f;
            if (w > best.worth) best = {w, KeyOf(s, r.safeMove[c])};
        }
        return best.keys;
    }
    Choice best;
    for (int m = 0; m < 5; ++m) {
        const int x = XOf(s.cell) + kDx[m], y = YOf(s.cell) + kDy[m];
        const int c = CellOf(x, y);
        const int8_t t = s.v.terrain[c];
        if (m != kStay && (t != kFloor || s.v.bombNo[c] != 0)) continue;
        const float w = static_cast<float>(d.FirstBurn(c)) + static_cast<float>(rng.Next()) * 0.01f;
        if (w > best.worth) best = {w, KeyOf(s, m)};
    }
    return best.keys;
}

// The room `bombs` leave the opponents they reach, and at strength 3 those
// near by already running: the fewest cells one of them could be safe in
// for good within kSqueezeActions (see OpponentWaysOut) where that is less
// than it had, -1 when one has no way out at all, and kCells when there
// are none.
int RoomLeft(const Self& s, const DangerMap& now, const std::vector<PlannedBomb>& bombs) {
    const Reach reach = ReachOf(s, now, bombs);
    int least = kCells;
    for (size_t k = 0; k < s.opponents.size(); ++k) {
        const bool hit = reach.hit & (1u << s.oppIndex[k]);
        if (!hit && !Running(s, k)) continue;
        const WaysOut ways = OpponentWaysOut(s, s.oppIndex[k], bombs);
        if (!ways.any) return -1;
        // Only room taken away counts: one that has as little already is
        // not herded by a bomb more.
        if (ways.near < s.roomNow[k]) least = std::min(least, ways.near);
    }
    return least;
}

// Whether `bombs` leave an opponent they reach, or one they cut off, no way
// out.
bool TrapsAnOpponent(const Self& s, const DangerMap& now, const std::vector<PlannedBomb>& bombs) {
    return RoomLeft(s, now, bombs) < 0;
}

// Whether the player, dropping `bombs`, still has a way out from `cell` at
// `pace`: its search in `mine`.
bool WayOutAfter(const Self& s, const std::vector<PlannedBomb>& bombs, int cell, const Pace& pace, SearchResult& mine) {
    if (!TakeMap(s)) return false;
    DangerMap d2;
    BuildDangerMap(s.v, s.ownDanger, d2, bombs.data(), static_cast<int>(bombs.size()));
    SearchSafeCells(s.v, d2, cell, pace, DropWalker(s), NearestOnly(s), mine);
    return mine.alive && mine.nearestSafe >= 0;
}

// Whether `bombs`, dropped by this player, trap an opponent while the
// player still has a way out from `cell` at `pace`.
bool TrapsWithAWayOut(const Self& s, const DangerMap& now, const std::vector<PlannedBomb>& bombs, int cell,
                      const Pace& pace, SearchResult& mine) {
    return TrapsAnOpponent(s, now, bombs) && WayOutAfter(s, bombs, cell, pace, mine);
}

// The modes whose bombs land on a cell of chance.
bool Warps(const std::string& mode) { return mode == mode::Warp || mode == mode::WarpKing || mode == mode::WarpHyper; }

// Those modes and the one that starts the rain: nothing dropped in them can
// be aimed.
bool BombsLandElsewhere(const std::string& mode) { return mode == mode::Mlrs || Warps(mode); }

// How many actions ahead strength 3 walks to the place for such a bomb: as
// many as it takes before the quickest opponent acts a second time (one
// that has stepped once is near where it was seen; one that has stepped
// twice may be anywhere), at most kTrapWalk. A player no quicker than its
// opponents looks one step ahead.
constexpr int kTrapWalk = 4;
// Each place checked costs searches of the opponents' ways out and of its
// own: no more than this many a decision, the nearest first.
constexpr int kTrapWalkChecks = 3;

int TrapWalk(const Self& s) {
    int quickest = kTrapWalk * s.pace.every;
    for (int q : s.oppIndex) quickest = std::min(quickest, PaceOf(s.v.man[q], true, s.v.gameSpeed).every);
    return std::clamp(quickest / std::max(1, s.pace.every), 1, kTrapWalk);
}

// A walk of at most `walk` actions (see TrapWalk), over open floor that
// does not burn while it walks, to a place in the path of a blast still to
// come, from which a bomb dropped on arrival blows with that blast and
// traps an opponent while the player still has a way out: the keys of its
// first step (0 when there is none), where it leads, and in how many
// actions. The nearest such place is taken.
struct TrapWalkPlan {
    uint8_t keys = 0;
    int cell = -1;
    int actions = 0;
};
TrapWalkPlan TrapAhead(const Self& s, const DangerMap& d, int walk, const std::vector<PlannedBomb>& prior = {}) {
    if (BombsLandElsewhere(s.m.mode) || !HasBombToDrop(s)) return {};
    const int first = s.pace.first, every = s.pace.every;
    int checks = kTrapWalkChecks;
    std::array<int8_t, kCells> firstMove;
    firstMove.fill(-1);
    firstMove[s.cell] = kStay;
    std::vector<int> layer{s.cell}, next;
    for (int at = 1; at <= walk && !layer.empty(); ++at) {
        next.clear();
        for (int c : layer)
            for (int m = 0; m < 4; ++m) {
                const int x = XOf(c) + kDx[m], y = YOf(c) + kDy[m];
                if (x < 1 || y < 1 || x > kWidth - 2 || y > kHeight - 2) continue;
                const int n = CellOf(x, y);
                if (firstMove[n] >= 0 || s.v.terrain[n] != kFloor || s.v.bombNo[n] != 0 || s.avoid[n]) continue;
                if (d.BurnsDuring(n, first + (at - 1) * every + 1, first + at * every)) continue;
                firstMove[n] = static_cast<int8_t>(at == 1 ? m : firstMove[c]);
                next.push_back(n);
            }
        for (int n : next) {
            if (!d.EverBurns(n)) continue;
            // Dropped by the action of arrival; only places whose bomb
            // reaches an opponent cost a search.
            Pace later = s.pace;
            later.first = first + at * every;
            std::vector<PlannedBomb> bombs = prior;
            for (const PlannedBomb& b : BombsOfPress(s, n, later.first)) bombs.push_back(b);
            if (ReachOf(s, d, bombs).hit == 0) continue;
            if (checks-- == 0) return {};
            SearchResult mine;
            if (TrapsWithAWayOut(s, d, bombs, n, later, mine)) return {KeyOf(s, firstMove[n]), n, at};
        }
        std::swap(layer, next);
    }
    return {};
}

// On the run from a blast, strength 3: the keys of a bomb dropped here that
// traps or herds an opponent (kHerdRoom) with a way out left, 0 when there
// is none to drop.
uint8_t TrapOnTheRun(const Self& s, const DangerMap& now) {
    if (!MayPress(s) || s.opponents.empty() || BombsLandElsewhere(s.m.mode)) return 0;
    const std::vector<PlannedBomb> bombs = BombsOfPress(s, s.cell, 0);
    SearchResult mine;
    if (RoomLeft(s, now, bombs) > kHerdRoom || !WayOutAfter(s, bombs, s.cell, s.pace, mine)) return 0;
    return static_cast<uint8_t>(kKeyBomb | KeyOf(s, mine.safeMove[mine.nearestSafe]));
}

// Whether the player stands in the path of a bomb of its own.
bool InOwnPath(const Self& s) {
    return std::any_of(s.v.bombs.begin(), s.v.bombs.end(), [&](const ViewBomb& b) {
        const int dx = std::abs(b.x - s.m.x), dy = std::abs(b.y - s.m.y);
        return b.owner == s.p &&
               ((dx == 0 && dy <= b.power) || (dy == 0 && dx <= b.power) || (b.diagonal && dx == dy && dx <= b.power));
    });
}

// Strength 3 plans two bombs: one dropped here, and one a short walk on, in
// the path of the first, which blows with it. A pair closes a pocket that
// either leaves open alone. It is looked for only with an opponent this
// near, and the second bomb at most kPairWalk actions on; on the run from
// its own bomb it looks as far ahead along the path for the second. (At six
// cells and three actions it caught fewer: see docs/performance.md.)
constexpr int kPairReach = 8;
constexpr int kPairWalk = 4;

// The keys of the first bomb of such a pair, dropped here, and the first
// step towards the place of the second; 0 when there is none. Where it
// stands safe, a bomb that traps alone is weighed as any bomb here is, not
// as a pair (`alone`).
uint8_t PairFromHere(const Self& s, const DangerMap& d, bool alone) {
    if (!MayPress(s) || s.m.bombs < 2 || BombsLandElsewhere(s.m.mode) || s.m.mode == mode::Muteki ||
        s.m.mode == mode::Megante)
        return 0;
    const std::vector<PlannedBomb> first = BombsOfPress(s, s.cell, 0);
    if (alone && TrapsAnOpponent(s, d, first)) return 0;
    if (!TakeMap(s)) return 0;
    DangerMap d2;
    BuildDangerMap(s.v, s.ownDanger, d2, first.data(), static_cast<int>(first.size()));
    const TrapWalkPlan plan = TrapAhead(s, d2, kPairWalk, first);
    return plan.keys == 0 ? 0 : static_cast<uint8_t>(kKeyBomb | plan.keys);
}

// Strength 3, once the walls are nearly gone: a player in the path of its
// own bomb, near an opponent, may stay there while it can still get out
// kLingerMargin actions later. The bomb it drops on the run just before its
// own blows, in that bomb's path, blows with it and gives an opponent near
// by no time to step out of the lines: the one trap that catches a player
// who dodges as well as it does. Only where no walls are left to make
// pockets, only from a cell with two open sides (one with a single way out
// is what an opponent cuts off with a bomb), and only in its own bombs'
// paths, whose fuses it has counted from the start.
constexpr float kLingerPressure = 0.9f;
constexpr int kLingerReach = 10;  // cells to the nearest opponent
constexpr int kLingerMargin = 2;  // actions
constexpr int kLingerOpenSides = 2;

bool LingersInItsOwnPath(const Self& s, const DangerMap& d, const SearchResult& r) {
    if (r.nearestSafe < 0 || s.pressure < kLingerPressure || s.opponents.empty() ||
        NearestOpponent(s, s.cell) > kLingerReach)
        return false;
    if (OpenSides(s.v, s.cell) < kLingerOpenSides) return false;
    const bool ownPath = InOwnPath(s);
    const int margin = kLingerMargin * s.pace.every;
    if (!ownPath || d.BurnsDuring(s.cell, 0, margin)) return false;
    Pace later = s.pace;
    later.first = margin;
    SearchResult after;
    SearchSafeCells(s.v, d, s.cell, later, s.walker, NearestOnly(s), after);
    return after.alive && after.nearestSafe >= 0;
}

// The decision's first look at itself: its pace and its walk, how it
// judges the fire, where the living opponents stand and how open the
// arena is.
void SizeUp(Self& s) {
    const ComView& v = s.v;
    s.pace = PaceOf(s.m, s.knows, v.gameSpeed);
    s.walker = WalkerOf(s.m, s.knows);
    s.search.frozen = s.level == 1;
    if (s.knows) s.search.shieldUntil = ShieldUntil(s.m, v.gameSpeed);
    s.danger.wallsOpen = s.danger.kickPaths = s.level >= 3;
    s.ownDanger = s.danger;
    // Strength 3 does not hide behind a box on the floor: whoever takes it
    // first, itself included, lets the fire through.
    s.ownDanger.itemsCut = s.level < 3;
    for (int q = 0; q < 4; ++q) {
        if (q == s.p - 1 || v.man[q].dead) continue;
        s.opponents.push_back(CellOf(v.man[q].x, v.man[q].y));
        s.oppIndex.push_back(q);
    }
    if (s.knows) {
        int walls = 0;
        for (int c = 0; c < kCells; ++c) walls += v.terrain[c] == kWall;
        s.pressure = 1.0f - std::min(static_cast<float>(walls), kOpenArena) / kOpenArena;
        s.closePull = kClosePull * std::sqrt(s.pressure);
    }
}

// Its own random stream for this decision. The blink's place in its cycle
// goes in too: in a quiet arena nothing draws from the game's source, and a
// stream seeded from the word and the cell alone would make the same choice
// every time it came back.
Stream StreamOf(const Self& s) {
    return Stream((static_cast<uint64_t>(s.v.randomWord) << 8) ^ (static_cast<uint64_t>(s.p) << 40) ^
                  (static_cast<uint64_t>(s.cell) << 48) ^ (static_cast<uint64_t>(s.v.blink) << 58));
}

// What each kind of item (1-7) is worth to it. Items it does not want are
// stepped round, from strength 2 on.
std::array<float, 8> WeighItems(Self& s) {
    std::array<float, 8> itemWorth{};
    for (int k = 1; k < 8; ++k) itemWorth[k] = ItemWorth(s, k);
    if (s.knows) {
        for (int c = 0; c < kCells; ++c) {
            const int item = s.v.item[c];
            if (item >= 1 && item <= 7 && c != s.cell && itemWorth[item] < 0) s.avoid[c] = 1;
        }
        s.walker.avoid = &s.avoid;
    }
    return itemWorth;
}

// The fire as it stands, with the bombs it must drop, and its way out of
// it into `r`; at strength 3 also the room each opponent near by has now.
// `deadlyBoxes` holds what it steps round when hemmed in, for as long as
// the decision goes on.
void SearchWayOut(Self& s, const std::vector<PlannedBomb>& forced, DangerMap& d, SearchResult& r,
                  std::array<uint8_t, kCells>& deadlyBoxes) {
    const ComView& v = s.v;
    BuildDangerMap(v, s.ownDanger, d, forced.data(), static_cast<int>(forced.size()));
    SearchSafeCells(v, d, s.cell, s.pace, s.walker, s.search, r);
    s.roomNow.assign(s.opponents.size(), kNotRunning);
    for (size_t k = 0; k < s.opponents.size() && s.level >= 3; ++k) {
        if (Distance(s.cell, s.opponents[k]) > kCutReach || !d.EverBurns(s.opponents[k])) continue;
        const WaysOut ways = OpponentWaysOut(s, s.oppIndex[k], {});
        s.roomNow[k] = ways.any ? ways.near : -1;
    }
    if (r.nearestSafe < 0 && s.walker.avoid != nullptr) {
        // Hemmed in by items it does not want: any way out will do, but
        // one over a box of the group that holds "STOP" and "AUTO" last,
        // for either of them in the middle of a blast is death.
        for (int c = 0; c < kCells; ++c) deadlyBoxes[c] = v.item[c] == 1 && c != s.cell;
        s.walker.avoid = &deadlyBoxes;
        SearchSafeCells(v, d, s.cell, s.pace, s.walker, s.search, r);
        if (r.nearestSafe < 0) {
            s.walker.avoid = nullptr;
            SearchSafeCells(v, d, s.cell, s.pace, s.walker, s.search, r);
        }
    }
}

// Where it stands is not safe for good: it runs, and strength 3 reads the
// chains on the way. A bomb dropped in the path of a blast blows with it,
// so on the run it may leave one that gives an opponent no time to get
// away.
uint8_t OnTheRun(const Self& s, const DangerMap& d, const SearchResult& r, bool forced, Stream& rng) {
    if (s.level >= 3 && r.alive && !forced) {
        const uint8_t trap = TrapOnTheRun(s, d);
        if (trap != 0) return trap;
        // The place for that bomb may be a walk along the path it runs
        // from: once the walls are nearly gone, or while they stand when
        // it is at least twice as quick as any opponent (a step taken
        // while walls stand by one no quicker costs more rounds against
        // idle players than it wins).
        const int walk = s.opponents.empty() ? 0 : TrapWalk(s);
        int ahead = s.pressure >= kLingerPressure || walk >= 2 ? walk : 0;
        // With an opponent near by, a pair: on the run from its own
        // bomb, whose fuse it has counted from the start, a walk of up
        // to kPairWalk actions along the path for the second bomb; on
        // the run from any blast, a pair begun with a bomb dropped here.
        const bool near = walk > 0 && NearestOpponent(s, s.cell) <= kPairReach;
        const bool pairs = near && InOwnPath(s);
        if (pairs) ahead = std::max(ahead, kPairWalk);
        if (ahead > 0) {
            const uint8_t step = TrapAhead(s, d, ahead).keys;
            if (step != 0) return step;
        }
        if (near) {
            const uint8_t keys = PairFromHere(s, d, false);
            if (keys != 0) return keys;
        }
        if (LingersInItsOwnPath(s, d, r)) return 0;
    }
    return Flee(s, d, r, rng);
}

// The goal of a bomb here, with a way out of it; no goal when it would
// rather not drop one or has no way out.
Choice BombHere(const Self& s, const DangerMap& d) {
    const ComView& v = s.v;
    const bool mlrs = s.m.mode == mode::Mlrs;
    const bool warp = Warps(s.m.mode);
    bool press = true;
    if (s.knows && mlrs) press = s.level >= 3 && SealedFromOpponents(s);     // the rain reaches where no bomb can
    if (s.knows && s.m.mode == mode::Megante && s.level < 3) press = false;  // its own block would catch it
    if (!press) return {};
    std::vector<PlannedBomb> bombs = BombsOfPress(s, s.cell, 0);
    float worth = warp && s.knows ? 0.3f : WorthOfBombs(s, d, bombs);
    if (s.knows && mlrs) worth = 5.0f;
    // Weighed as the goals to walk to are, pull included: standing on the
    // best spot and dropping is never worth less than walking to a spot as
    // good. A bomb that burns no wall and reaches no one is worth nothing,
    // pull or not: in an open arena such bombs only fill it with fire that
    // keeps everyone apart.
    if (!s.opponents.empty() && worth > 0) worth += HuntPull(s, s.cell);
    if (worth <= kWorthwhile) return {};
    if (warp && s.knows) bombs.clear();  // it lands somewhere else
    DangerMap d2;
    BuildDangerMap(v, s.ownDanger, d2, bombs.data(), static_cast<int>(bombs.size()));
    SearchResult r2;
    SearchSafeCells(v, d2, s.cell, s.pace, DropWalker(s), NearestOnly(s), r2);
    if (r2.nearestSafe < 0) return {};
    return {worth, static_cast<uint8_t>(kKeyBomb | KeyOf(s, r2.safeMove[r2.nearestSafe]))};
}

// Goals to walk to: items, places to bomb from, the opponents. At strength
// 3 the places to bomb from that reach an opponent go into
// `trapCandidates`.
void WalkGoals(const Self& s, const DangerMap& d, const SearchResult& r, const std::array<float, 8>& itemWorth,
               Stream& rng, Choice& best, std::vector<int>& trapCandidates) {
    const ComView& v = s.v;
    const float stock = s.m.bombs > 0 ? 1.0f : 0.3f;  // the bombs come back
    const BombRecord kind = BombOfKind(s.m.mode, s.m.power, v.gameSpeed);
    // A walk starts only with a step onto a cell safe for good: a first step
    // into a blast's path would have the next action run back out of it.
    std::array<bool, 5> firstStepSafe{};
    firstStepSafe[kStay] = true;
    for (int m = 0; m < 4; ++m) {
        const int x = XOf(s.cell) + kDx[m], y = YOf(s.cell) + kDy[m];
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) firstStepSafe[m] = r.safeArrive[CellOf(x, y)] == 1;
    }
    for (int c = 0; c < kCells; ++c) {
        const int steps = r.safeArrive[c];
        if (steps <= 0 || !firstStepSafe[r.safeMove[c]]) continue;
        const int item = v.item[c];
        float worth = item >= 1 && item <= 7 ? itemWorth[item] : 0;
        if (!d.EverBurns(c)) {
            PlannedBomb b;
            b.cell = c;
            b.power = kind.Power;
            b.cross = kind.Cross != False;
            b.diagonal = kind.Diagonal != False;
            b.pierce = kind.Pierce != False;
            Reach reach;
            AddReach(s, d, b, reach);
            worth += stock * (reach.walls + InReach(s) * reach.opponents);
            if (s.level >= 3 && reach.opponents > 0 && steps <= kTrapLookahead) trapCandidates.push_back(c);
        }
        if (!s.opponents.empty()) worth += HuntPull(s, c);
        worth = worth * std::pow(kDiscount, steps) + static_cast<float>(rng.Next()) * 0.01f;
        if (worth > best.worth) best = {worth, KeyOf(s, r.safeMove[c])};
    }
}

// Strength 3's traps, weighed against the goals so far.
void TrapGoals(const Self& s, const DangerMap& d, const SearchResult& r, bool forced, std::vector<int>& trapCandidates,
               Choice& best) {
    // A few actions ahead, a bomb that traps.
    if (s.m.bombs > 0) {
        std::sort(trapCandidates.begin(), trapCandidates.end(),
                  [&](int a, int b) { return r.safeArrive[a] < r.safeArrive[b]; });
        if (trapCandidates.size() > kTrapCandidates) trapCandidates.resize(kTrapCandidates);
        for (int c : trapCandidates) {
            const int placedAt = s.pace.first + r.safeArrive[c] * s.pace.every;
            if (!TrapsAnOpponent(s, d, BombsOfPress(s, c, placedAt))) continue;
            const float worth = kTrap * std::pow(kDiscount, r.safeArrive[c]);
            if (worth > best.worth) best = {worth, KeyOf(s, r.safeMove[c])};
        }
    }
    if (forced) return;
    // A walk into the path of a blast still to come, when a bomb dropped
    // there on arrival blows with that blast and leaves an opponent no time
    // to get away, while it still has a way out. Weighed as a walk to a
    // place to bomb from is, pull included.
    if (!s.opponents.empty()) {
        const TrapWalkPlan plan = TrapAhead(s, d, TrapWalk(s));
        if (plan.keys != 0) {
            const float worth = (kTrap + HuntPull(s, plan.cell)) * std::pow(kDiscount, plan.actions);
            if (worth > best.worth) best = {worth, plan.keys};
        }
    }
    // A bomb here that, with a second a short walk on, leaves an opponent
    // no way out. The pair is taken over any other goal, the bomb here
    // alone included: it ends the round.
    if (NearestOpponent(s, s.cell) <= kPairReach) {
        const uint8_t keys = PairFromHere(s, d, true);
        if (keys != 0) best = {std::max(best.worth, 0.0f) + kTrap, keys};
    }
}

// Kicks, from strength 2 on: a bomb beside it sent down a line at an
// opponent.
void KickGoal(const Self& s, const DangerMap& d, Choice& best) {
    const ComView& v = s.v;
    if (!s.knows || !CanKick(v, s.m)) return;
    for (int m = 0; m < 4; ++m) {
        const int x = XOf(s.cell) + kDx[m], y = YOf(s.cell) + kDy[m];
        if (d.bombGone[CellOf(x, y)] <= 0) continue;
        for (int i = 1; i < 12; ++i) {
            const int cx = x + kDx[m] * i, cy = y + kDy[m] * i;
            if (cx < 1 || cy < 1 || cx > kWidth - 2 || cy > kHeight - 2) break;
            const int c = CellOf(cx, cy);
            if (v.terrain[c] == kBlock) break;
            if (std::find(s.opponents.begin(), s.opponents.end(), c) != s.opponents.end()) {
                if (kKickAtOpponent > best.worth) best = {kKickAtOpponent, KeyOf(s, m)};
                break;
            }
        }
    }
}

}  // namespace

bool ActsThisFrame(const ViewMan& m) { return m.mode == mode::Fast || m.stepCount + 1 >= m.stepWait; }

uint8_t Decide(const ComView& v, int p, int level) {
    if (p < 1 || p > 4) return 0;
    level = std::clamp(level, 1, kLevels);
    const ViewMan& me = v.man[p - 1];
    if (me.dead || !ActsThisFrame(me) || me.mode == mode::Stop) return 0;

    Self s{v, p, level, me, CellOf(me.x, me.y), level >= 2, {}, {}, {}, {}, {}, {}, {}, {}};
    SizeUp(s);
    Stream rng = StreamOf(s);
    const std::array<float, 8> itemWorth = WeighItems(s);

    // "AUTO" drops a bomb at every action whatever the keys say: strength 2
    // and up plan with it.
    std::vector<PlannedBomb> forced;
    if (s.knows && me.mode == mode::Auto && MayPress(s)) forced = BombsOfPress(s, s.cell, 0);

    MeasureHuntSteps(s);
    s.mapsLeft = kMapBudget / std::max<int>(1, static_cast<int>(v.bombs.size()));

    DangerMap d;
    SearchResult r;
    std::array<uint8_t, kCells> deadlyBoxes{};
    SearchWayOut(s, forced, d, r, deadlyBoxes);
    if (!r.alive || !r.safeNow) return OnTheRun(s, d, r, !forced.empty(), rng);

    Choice best;
    if (forced.empty() && MayPress(s)) best = BombHere(s, d);
    std::vector<int> trapCandidates;
    WalkGoals(s, d, r, itemWorth, rng, best, trapCandidates);
    // Two players that step at once towards where the other stands can pass
    // each other for good: each reaches the place that lined up with the
    // other as the other leaves it. Now and then it waits a step instead,
    // on a cell safe for good, near an opponent, and the dance breaks.
    if (best.keys != 0 && !(best.keys & kKeyBomb) && NearestOpponent(s, s.cell) <= kWaitReach &&
        rng.Next() < kWaitChance)
        best = {best.worth, 0};
    if (level >= 3) TrapGoals(s, d, r, !forced.empty(), trapCandidates, best);
    KickGoal(s, d, best);
    return best.worth > 0 ? best.keys : 0;
}

}  // namespace com
