// Who plays each of the four slots: a person at the keys, or the game as a
// computer player of strength 1 to 4. Written "2,3:1,4:3" (slots 2, 3 and
// 4 played by the game at strengths 2, 1 and 3; the strength is 2 when not
// given), as --com, the demo's header and pyrokit.ini take it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Per slot 1-4 (index 0-3): 0 a person, 1-4 a computer player's strength.
using Seats = std::array<uint8_t, 4>;
constexpr int kComLevels = 4;

// Nullopt with `error` for a slot outside 1-4, a level outside 1-4 or a
// slot given twice. The empty text is every slot a person's.
std::optional<Seats> ParseSeats(const std::string& text, std::string& error);
// The same form back: "" when every slot is a person's.
std::string SeatsText(const Seats& seats);
