// The computer players in the game: which slots the game plays and at what
// strength, and the input each gives its player. A computer player's input
// is a PlayerInput it hands the battle directly; nothing of it goes through
// the window system. Its slot still listens to a key holder of its own
// (source 4 + slot, as a pad holds its slot's keys), so the keyboard and
// the pads of that slot do nothing, and a demo's playback, which holds the
// computer players' recorded keys as that holder, gives the slot its keys.
#pragma once

#include <cstdint>

#include "app/settings/seats.h"
#include "round/player_input.h"
#include "round/round_state.h"

namespace com {

constexpr uint8_t ComSource(int player) { return static_cast<uint8_t>(4 + player); }

// Sets who plays each slot and binds each computer slot's input to its
// holder (a person's slot reads whoever holds its keys again). A slot that
// stops being a computer player lets go of the keys it held.
void SetSeats(const Seats& seats);
const Seats& CurrentSeats();

// At the battle frame's first yield of a live round: each computer player
// decides from `round` as it stands, with its own random stream, and takes
// the keys it holds this frame. Between its actions a player's keys stay as
// they are; a dead player lets go of all of them.
void DecideInputs(const RoundState& round);
// The input computer player `player` (1-4) gives its player now: the keys
// it holds (none for a person's slot, and none while no round has been
// decided since the last release).
PlayerInput ComInput(int player);
// Every key a computer player holds is let go (the round is over).
void ReleaseInputs();

}  // namespace com
