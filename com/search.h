// The fourth strength: a computer player that looks ahead on copies of the
// round. After each of its actions it takes a copy of the round as it
// stands, with the round's random word replaced by one made from what
// anyone can see, and plays it out on worker threads: once for each first
// action it could take at its next chance (standing, a step each way, each
// with a bomb or without), and after it 60 frames more with everyone,
// itself included, played by strength 3. Each copy's end is scored by who
// is still standing and what the danger map leaves each player; at its
// next chance it takes the best first action that still has a way out in
// the round as it now is, or strength 3's choice when none has (and when it
// acts on every frame, which leaves no time to look ahead).
//
// The budget is a fixed number of copies and frames, never a time: what it
// chooses follows from the round alone, whichever threads ran the copies
// and however long they took. The frame that needs an outcome not finished
// yet waits for it (and runs what is left of it itself).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "com/com_view.h"
#include "platform/workers.h"
#include "round/round_state.h"

namespace com {

constexpr int kSearchLevel = 4;
// The first actions tried: no key, up, down, left, right, then the same
// with the bomb key.
constexpr int kFirstActions = 10;
// How far each copy is played after the first action, in frames.
constexpr int kLookAhead = 60;

// The round as the search may see it: `round` with its random word and
// re-seed count replaced by a word made from everything else in it (and
// from `player`). Nothing of it follows the game's own random source.
RoundState SearchCopy(const RoundState& round, int player);

// Whether a look ahead is worth its cost for player `player` in `view`:
// an opponent or a bomb is near. Elsewhere strength 3's choice is as good.
bool WorthLookingAhead(const ComView& view, int player);

// The keys to take at the player's next chance, looked ahead from
// `round` (the round before that chance, `held` the keys it holds now),
// checked against `now` (the round as it is at the chance), all on the
// calling thread: for tests and benchmarks, the same as a searcher's
// spread over its workers.
uint8_t SearchNow(const RoundState& round, int player, uint8_t held, const RoundState& now);

// One seat's look ahead, frame by frame.
class Searcher {
public:
    Searcher();
    ~Searcher();
    // At the frame's first yield of a live round: the keys to hold from
    // this frame on when player `player` acts now, nullopt when its keys
    // stay as they are. A frame it does not act in starts the look ahead
    // for its next chance, when none is running.
    std::optional<uint8_t> Frame(const RoundState& round, const ComView& view, int player, uint8_t held,
                                 plat::WorkerPool& pool);
    // Forgets the look ahead (a new round, a seat changed, the player gone).
    void Reset();

private:
    struct Running;
    std::shared_ptr<Running> running_;
    std::unique_ptr<RoundState> decidedOn_;  // the round its last choice was made from
    uint8_t decided_ = 0;
};

// The workers the searchers of the game share: by default one fewer than
// the machine's cores, at most four; 0 runs every look ahead on the main
// thread when it is needed. A look ahead already started runs on where it is.
plat::WorkerPool& SearchPool();
void SetSearchThreads(int threads);

}  // namespace com
