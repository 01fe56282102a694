// A player's input for one frame: its five keys, as bits. KeyCheck reads a
// player's keys only from this; the battle samples it once a frame.
#pragma once

#include <cstdint>
#include <optional>

struct PlayerInput {
    static constexpr uint8_t Up = 1, Down = 2, Left = 4, Right = 8, Bomb = 16;
    uint8_t bits = 0;
    bool Held(uint8_t bit) const { return (bits & bit) != 0; }
    friend bool operator==(PlayerInput a, PlayerInput b) { return a.bits == b.bits; }
};

// Whose keys of the key table make player `player`'s (1-4) input: a key
// source of the window system (0 the keyboard, 1-4 a pad's slot, or the
// holder of a computer player), or nullopt for whoever holds them (the
// default). Esc is never a player's key.
void SetSlotInputHolder(int player, std::optional<uint8_t> source);
std::optional<uint8_t> SlotInputHolder(int player);
