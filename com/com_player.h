// The computer players in the game: which slots the game plays and at what
// strength, and their keys. A computer player holds its player's keys in
// the window system's key table as a holder of its own (source 4 + slot,
// as a pad holds them as its slot), and its slot's input is read from that
// holder alone, so the keyboard and the pads of that slot do nothing.
#pragma once

#include <cstdint>

#include "app/seats.h"

namespace com {

constexpr uint8_t ComSource(int player) { return static_cast<uint8_t>(4 + player); }

// Sets who plays each slot and binds each computer slot's input to its
// holder (a person's slot reads whoever holds its keys again). A slot that
// stops being a computer player lets go of the keys it held.
void SetSeats(const Seats& seats);
const Seats& CurrentSeats();

// At the battle frame's first yield: each computer player of the live
// round decides and holds its keys (key events of its own source, queued
// for that yield). With `deciding` false (a demo playback, whose input has
// the computer players' keys already) nothing is decided.
void HoldKeys(bool deciding = true);
// Every key a computer player holds is let go (the round is over).
void ReleaseKeys();

}  // namespace com
