// The keys each player has bound ([keys] of pyrokit.ini, the ready screen's
// remap), applied where keys come in: a bound key becomes at once that
// player's key of the default table (kPlayerKeys), so the battle, the pads,
// demos and network sessions only ever carry default keys and play back the
// same on any machine. A default key bound to nobody is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/player_keys.h"

// Players 1-4 at index 0-3.
using KeyBindings = std::array<PlayerKeys, 4>;
constexpr KeyBindings kDefaultKeyBindings = {kPlayerKeys[0], kPlayerKeys[1], kPlayerKeys[2], kPlayerKeys[3]};

// A player's five keys in the order of the remap and of pyrokit.ini.
constexpr int kBoundKeyCount = 5;
constexpr const char* kBoundKeyNames[kBoundKeyCount] = {"up", "down", "left", "right", "bomb"};
uint8_t& BoundKey(PlayerKeys& keys, int which);
uint8_t BoundKey(const PlayerKeys& keys, int which);

// Keys no player can have: Esc, Enter, Pause and F1 to F11 belong to the
// screens, Backspace to the remap, F12 and Print to the window (and 0 is
// no key).
bool ReservedKey(uint8_t vk);

// The translation table of `bindings`: each bound key to its default key,
// each default key nobody has to 0, every other key to itself. A key bound
// twice acts for the first player and key that has it.
std::array<uint8_t, 256> KeyTranslation(const KeyBindings& bindings);
// "p2_up and p1_up are both Q; Q acts for p1_up", one per key bound twice.
std::vector<std::string> DoubleBindings(const KeyBindings& bindings);
