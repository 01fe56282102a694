#include "players/keys.h"

#include <array>

#include "platform/window.h"

bool IsKeyDown(uint8_t vk) {
    std::array<uint8_t, 256> table;
    plat::GetKeyboardState(table);
    return (table[vk] & 0x80) != 0;
}
