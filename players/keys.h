// The players' keys: five of their own for each of the four players, and
// the one keyboard query of the battle.
#pragma once

#include <cstdint>

struct PlayerKeys {
    uint8_t Up, Down, Left, Right, Bomb;
};

// Players 1-4 at index 0-3, as virtual-key codes. The ready screen shows the
// same layout.
constexpr PlayerKeys kPlayerKeys[4] = {
    {0x45, 0x58, 0x53, 0x46, 0x09},  // GREEN: E X S F, Tab
    {0x55, 0x4E, 0x48, 0x4B, 0x20},  // RED: U N H K, Space
    {0x26, 0x28, 0x25, 0x27, 0x11},  // BLUE: arrows, Ctrl
    {0x68, 0x62, 0x64, 0x66, 0x60},  // YELLOW: keypad 8 2 4 6, keypad 0
};
constexpr uint8_t kEscapeKey = 0x1B;

// True while the key is held, as far as the yields have processed the
// keyboard's events. Every call reads a fresh copy of the key-state table.
bool IsKeyDown(uint8_t vk);
