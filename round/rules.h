// Inside the round layer: the record the rules are advancing now and
// whether this frame is drawn. The live round is advanced drawn; a round
// advanced by SimulateFrame or SetUpRound is bound here for the length of
// the call, with drawing, sound requests and the demo's re-seed hooks off.
#pragma once

#include <cstdint>

#include "platform/random.h"
#include "round/round_state.h"

namespace round_detail {
extern RoundState* rules;  // null: the live round
extern bool quiet;         // nothing drawn, heard or traced
}  // namespace round_detail

inline RoundState& Rules() { return round_detail::rules != nullptr ? *round_detail::rules : Round(); }
// True while the frame is drawn: tile copies, text and sound requests
// happen only then.
inline bool Drawn() { return !round_detail::quiet; }

// A sound effect of the rules: requested through the sound interface in a
// drawn frame, not at all in a simulated one.
void RequestSound(uint8_t effect);

// Binds `s` as the record of the rules and its random word as the random
// source's, without drawing, for the life of the scope.
class QuietRound {
public:
    explicit QuietRound(RoundState& s);
    ~QuietRound();
    QuietRound(const QuietRound&) = delete;
    QuietRound& operator=(const QuietRound&) = delete;

private:
    RoundState* rules_;
    bool quiet_;
    plat::RandomBinding random_;
};
