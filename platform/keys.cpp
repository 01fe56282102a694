#include "platform/keys.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace plat {
namespace {

// The keys with a name of their own: the name scripts and pyrokit.ini use
// (the first row of a code is the one written back; later rows are other
// spellings read as well), and the labels a key cap shows, in characters
// the bitmap font has: at most four, and at most three for the small caps.
// US-layout names, as the key codes are.
struct NamedKey {
    const char* name;
    uint8_t code;
    const char* label;
    const char* shortLabel;  // null: the label is short enough
};
constexpr NamedKey kNamedKeys[] = {
    {"ESC", 0x1B, "ESC", nullptr},       {"ESCAPE", 0x1B, nullptr, nullptr},  {"ENTER", 0x0D, "ENT", nullptr},
    {"RETURN", 0x0D, nullptr, nullptr},  {"TAB", 0x09, "TAB", nullptr},       {"SPACE", 0x20, "SPC", nullptr},
    {"CTRL", 0x11, "CTRL", "CTL"},       {"CONTROL", 0x11, nullptr, nullptr}, {"SHIFT", 0x10, "SHFT", "SHF"},
    {"ALT", 0x12, "ALT", nullptr},       {"UP", 0x26, "↑", nullptr},          {"DOWN", 0x28, "↓", nullptr},
    {"LEFT", 0x25, "←", nullptr},        {"RIGHT", 0x27, "→", nullptr},       {"BACKSPACE", 0x08, "BKSP", "BKS"},
    {"DELETE", 0x2E, "DEL", nullptr},    {"INSERT", 0x2D, "INS", nullptr},    {"HOME", 0x24, "HOME", "HOM"},
    {"END", 0x23, "END", nullptr},       {"PAGEUP", 0x21, "PGUP", "PGU"},     {"PAGEDOWN", 0x22, "PGDN", "PGD"},
    {"SEMICOLON", 0xBA, ";", nullptr},   {"EQUALS", 0xBB, "EQL", nullptr},    {"COMMA", 0xBC, ",", nullptr},
    {"MINUS", 0xBD, "-", nullptr},       {"PERIOD", 0xBE, ".", nullptr},      {"SLASH", 0xBF, "SLSH", "SL"},
    {"BACKQUOTE", 0xC0, "GRV", nullptr}, {"LBRACKET", 0xDB, "LBRK", "LBR"},   {"BACKSLASH", 0xDC, "BSL", nullptr},
    {"RBRACKET", 0xDD, "RBRK", "RBR"},   {"QUOTE", 0xDE, "QUOT", "QT"},       {"MULTIPLY", 0x6A, "KMUL", "KMU"},
    {"ADD", 0x6B, "KADD", "KAD"},        {"SUBTRACT", 0x6D, "KP-", nullptr},  {"DECIMAL", 0x6E, "KP.", nullptr},
    {"DIVIDE", 0x6F, "KDIV", "KDV"},     {"CAPSLOCK", 0x14, "CAPS", "CAP"},   {"NUMLOCK", 0x90, "NUML", "NUM"},
    {"SCROLLLOCK", 0x91, "SCRL", "SCR"}, {"LWIN", 0x5B, "LWIN", "LWN"},       {"RWIN", 0x5C, "RWIN", "RWN"},
    {"APPS", 0x5D, "APPS", "APP"},       {"PAUSE", 0x13, "PAUS", "PAU"},
};

const NamedKey* Named(uint8_t code) {
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code) return &k;
    return nullptr;
}

bool LetterOrDigit(uint8_t code) { return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'); }

std::string Hex(uint8_t code) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", code);
    return s;
}

}  // namespace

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
    for (const NamedKey& k : kNamedKeys)
        if (n == k.name) return k.code;
    return std::nullopt;
}

std::string KeyName(uint8_t code) {
    if (LetterOrDigit(code)) return std::string(1, static_cast<char>(code));
    if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 0x6F);
    if (code >= 0x60 && code <= 0x69) return "NUMPAD" + std::to_string(code - 0x60);
    if (const NamedKey* k = Named(code)) return k->name;
    return Hex(code);
}

std::string KeyLabel(uint8_t code, bool small) {
    if (LetterOrDigit(code)) return std::string(1, static_cast<char>(code));
    if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 0x6F);
    if (code >= 0x60 && code <= 0x69) return "KP" + std::to_string(code - 0x60);
    if (const NamedKey* k = Named(code)) return small && k->shortLabel != nullptr ? k->shortLabel : k->label;
    // A key without a name: its code, as "0XE2", or "XE2" on a small cap.
    std::string h = Hex(code);
    h[1] = 'X';
    return small ? h.substr(1) : h;
}

}  // namespace plat
