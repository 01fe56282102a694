#include "platform/keys.h"

#include <cctype>
#include <string>

namespace plat {

std::optional<uint8_t> KeyFromName(std::string_view name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n.size() == 1) {
        char c = n[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint8_t>(c);
        return std::nullopt;
    }
    if (n.size() > 2 && n[0] == '0' && n[1] == 'X') {
        unsigned v = 0;
        for (size_t i = 2; i < n.size(); ++i) {
            char c = n[i];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0 || i > 3) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
        }
        return static_cast<uint8_t>(v);
    }
    if (n.size() >= 2 && n[0] == 'F') {
        std::string digits = n.substr(1);
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
            int f = std::stoi(digits);
            if (f >= 1 && f <= 24) return static_cast<uint8_t>(0x6F + f);
        }
    }
    if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && n[6] >= '0' && n[6] <= '9')
        return static_cast<uint8_t>(0x60 + (n[6] - '0'));
    struct Named {
        const char* name;
        uint8_t code;
    };
    static const Named table[] = {
        {"ESC", 0x1B},    {"ESCAPE", 0x1B}, {"ENTER", 0x0D},  {"RETURN", 0x0D},
        {"TAB", 0x09},    {"SPACE", 0x20},  {"CTRL", 0x11},   {"CONTROL", 0x11},
        {"SHIFT", 0x10},  {"ALT", 0x12},    {"UP", 0x26},     {"DOWN", 0x28},
        {"LEFT", 0x25},   {"RIGHT", 0x27},  {"BACKSPACE", 0x08}, {"DELETE", 0x2E},
        {"INSERT", 0x2D}, {"HOME", 0x24},   {"END", 0x23},    {"PAGEUP", 0x21},
        {"PAGEDOWN", 0x22},
        {"PAUSE", 0x13},
    };
    for (const Named& k : table)
        if (n == k.name) return k.code;
    return std::nullopt;
}

}  // namespace plat
