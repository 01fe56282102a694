// Windows virtual-key codes the game uses, and their names for input scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::vk {
constexpr uint8_t Tab = 0x09, Enter = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B, Space = 0x20,
                  Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Numpad0 = 0x60, Numpad2 = 0x62, Numpad4 = 0x64,
                  Numpad6 = 0x66, Numpad8 = 0x68, F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75,
                  F7 = 0x76, F11 = 0x7A, F12 = 0x7B, Backspace = 0x08, Pause = 0x13, Print = 0x2C;
}  // namespace plat::vk

namespace plat {
// "ESC", "ENTER", "F1", "TAB", "SPACE", "CTRL", "UP", "NUMPAD8", "A", "7",
// "0x1B", ... (case-insensitive). Empty when the name is unknown.
std::optional<uint8_t> KeyFromName(std::string_view name);
// The name KeyFromName reads back as `code`: "E", "7", "F13", "NUMPAD8",
// "TAB", "SEMICOLON", ..., "0xNN" for a key without a name.
std::string KeyName(uint8_t code);
// What a key cap shows for `code`, in characters of the game's bitmap font:
// "E", "7", "KP8", "TAB", "SPC", "↑", ";", "CTRL", "0XNN" for a key without a
// name; at most four, and with `small` (for the small caps) at most three:
// "CTL", "XNN".
std::string KeyLabel(uint8_t code, bool small = false);
}  // namespace plat
