// Room codes and player names for play through rooms: short words of
// unambiguous capital letters (no I, L, O or U, so nothing reads as 1, 0 or
// V), made from the system's random source, never the game's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat::room {

inline constexpr std::string_view kLetters = "ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr size_t kCodeLength = 6;  // the shortest code taken
inline constexpr size_t kMaxCodeLength = 16;

// A new word of `length` letters. Throws plat::Error when the system has
// no random bytes to give.
std::string MakeWord(size_t length);
inline std::string MakeRoomCode() { return MakeWord(kCodeLength); }

// The code a player typed, in capitals ("k7q..." is refused, "hxrtpz" is
// "HXRTPZ"); nullopt with `why` set to a sentence that says what is wrong.
std::optional<std::string> ParseRoomCode(std::string_view text, std::string* why);

}  // namespace plat::room
