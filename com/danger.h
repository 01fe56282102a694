// The danger map: when each cell of the arena will burn, worked out from
// the live bombs by the rules of the blast: each bomb's blast begins when
// its fuse reaches 21 x GameSpeed, its front grows ring by ring and burns
// out again, its arms stop at blocks and the border, end at walls and end
// one ring short of items and bombs (a piercing bomb goes on), and a bomb
// an arm reaches blows at once (a chain).
//
// Times are bomb passes counted from the frame being decided: pass 0 is
// the bomb pass of this frame, which comes before the players act. A
// player standing on a cell at a pass when the cell burns is killed there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "com/com_view.h"

namespace com {

constexpr int16_t kNever = 32767;

struct Burn {
    int16_t from, to;  // passes, both included
};

class DangerMap {
public:
    DangerMap() { Clear(); }
    void Clear();
    // Adds a time the cell burns. A cell keeps a few separate times; past
    // that the two closest are joined, which only widens the danger.
    // In a crowded arena most times added are inside one the cell holds
    // already: that is seen here, before the call that joins a new one in.
    void Add(int cell, int from, int to) {
        if (to < from) return;
        from = std::max(from, 0);
        for (int i = 0; i < count_[cell]; ++i)
            if (burns_[cell][i].from <= from && to <= burns_[cell][i].to) return;
        AddNew(cell, from, to);
    }
    bool BurnsDuring(int cell, int from, int to) const;
    // The last pass the cell burns, -1 when it never does.
    int LastBurn(int cell) const { return last_[cell]; }
    bool EverBurns(int cell) const { return count_[cell] != 0; }
    // The first pass the cell burns, kNever when it never does.
    int FirstBurn(int cell) const;
    // The times the cell burns, in no order.
    int Burns(int cell, const Burn*& out) const {
        out = burns_[cell].data();
        return count_[cell];
    }

    // The pass at which the breakable wall on the cell burns away, kNever
    // when no blast reaches it.
    std::array<int16_t, kCells> wallGone;
    // The pass from which a resting bomb no longer holds its cell (its
    // blast has begun), 0 for a cell without a bomb.
    std::array<int16_t, kCells> bombGone;
    // The last pass at which anything burns, -1 when nothing will.
    int lastPass = -1;

private:
    // Adds a time no time held already holds, joining what it overlaps.
    void AddNew(int cell, int from, int to);

    static constexpr int kSlots = 4;
    std::array<std::array<Burn, kSlots>, kCells> burns_;
    std::array<uint8_t, kCells> count_;
    std::array<int16_t, kCells> last_;
};

struct DangerOptions {
    // Later blasts see the walls and items that earlier blasts burnt away:
    // a chain opens arms a look at the map alone would think closed.
    bool wallsOpen = false;
    // A kicked bomb blows where its travel takes it, not where it is now.
    bool kickPaths = false;
    // An item on the floor cuts an arm one ring short. Whoever takes the
    // item before the fire comes lets the arm through, so a player judging
    // its own way out may take no item as cover (false).
    bool itemsCut = true;
};

// A bomb that is not on the map yet: one a player is thinking of dropping.
// Dropped by the action of frame placedAt, it is first advanced by the next
// bomb pass: at pass t its fuse is startFuse + t - placedAt.
struct PlannedBomb {
    int cell = 0;
    int placedAt = 0;
    uint8_t power = 0;
    int16_t startFuse = 0;  // 13 x GameSpeed for the short-fused kinds
    bool cross = true, diagonal = false, pierce = false;
};

// `planned` bombs (count of them) are taken as dropped, in that order.
void BuildDangerMap(const ComView& v, const DangerOptions& o, DangerMap& out, const PlannedBomb* planned = nullptr,
                    int count = 0);

}  // namespace com
