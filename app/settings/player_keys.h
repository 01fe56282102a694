// The players' keys: five of their own for each of the four players, as
// virtual-key codes. The battle reads them, the pads hold them, and the
// ready screen shows the same layout.
#pragma once

#include <cstdint>

struct PlayerKeys {
    uint8_t up, down, left, right, bomb;
    bool operator==(const PlayerKeys&) const = default;
};

// Players 1-4 at index 0-3.
constexpr PlayerKeys kPlayerKeys[4] = {
    {0x45, 0x58, 0x53, 0x46, 0x09},  // GREEN: E X S F, Tab
    {0x55, 0x4E, 0x48, 0x4B, 0x20},  // RED: U N H K, Space
    {0x26, 0x28, 0x25, 0x27, 0x11},  // BLUE: the arrows, Ctrl
    {0x68, 0x62, 0x64, 0x66, 0x60},  // YELLOW: keypad 8 2 4 6, keypad 0
};
