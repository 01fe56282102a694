// The search over safe cells: from the player's cell, action by action at
// the player's own pace, which cells it can stand on without burning, how
// many actions it takes to get there, and which first move leads there on a
// path that still ends somewhere the fire never comes.
#pragma once

#include <array>
#include <cstdint>

#include "com/com_view.h"
#include "com/danger.h"

namespace com {

// When the player acts: at frame `first` (0 is this frame) and from then on
// every `every` frames.
struct Pace {
    int first = 0;
    int every = 12;
    bool moves = true;  // false in STOP
};

// What the player may walk into besides open floor.
struct Walker {
    bool walls = false;                                  // KYONSEE walks into breakable walls, DUMP flattens them
    bool bombs = false;                                  // KYONSEE walks over bombs
    const std::array<uint8_t, kCells>* avoid = nullptr;  // cells not to step on (items it does not want)
    bool burntWalls = true;                              // may step where a wall has burnt, once it has
};

struct SearchOptions {
    // The fire is taken as it burns now, as though the arena stood still:
    // cells burning now are closed, cells any blast will reach are not
    // places to stay, and when the fire comes is not asked.
    bool frozen = false;
    // Blasts cannot kill the player until this pass (a shield running out).
    int shieldUntil = -1;
    // The search may stop once it has found a cell safe for good and gone
    // past this many actions: a caller that asks only for the nearest such
    // cell (0), or for those within a few actions, has its answer by then.
    // The cells it would reach later are left as unreached. -1 searches on.
    int stopAfter = -1;
};

struct SearchResult {
    // Per cell: the fewest actions to stand there safe for good (no fire
    // comes there after; -1: it cannot), and the first move of that way.
    std::array<int16_t, kCells> safeArrive;
    std::array<int8_t, kCells> safeMove;
    bool alive = false;    // the player's cell does not burn before it can act
    bool safeNow = false;  // it may stay where it is for good
    int nearestSafe = -1;  // a cell safe for good in the fewest actions, -1: none
    int layers = 0;        // how many actions ahead the search looked
};

Pace PaceOf(const ViewMan& m, bool knowsOwnPace, int gameSpeed);

void SearchSafeCells(const ComView& v, const DangerMap& d, int startCell, const Pace& pace, const Walker& w,
                     const SearchOptions& o, SearchResult& out);

}  // namespace com
