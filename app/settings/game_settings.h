// The settings that decide a game, described once. Each row is one setting:
// its name (the program's setting and the round's field, app/settings/settings.h
// and RoundState, and its demo header line), the field that carries it in
// a demo's header, a settings packet and the Python module's options, the
// Python option's name, the values it may take, the value it starts from,
// its byte's place in the settings packet, and whether it is a switch (0 or
// 1 on the wire, "true" or "false" in a demo, a Boolean in Python).
//
// The rows are in the order of the settings packet (wire version 2) and of
// a demo's header lines; the demo header, the settings packet and the
// Python options are written from this table, so a new setting is one row
// here (and its field in each record).
//
// The chosen rules (open corners, sudden death) decide a game too; they
// travel as their own text (app/settings/round_rules.h) and stay out of
// this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// X(Name, field, pythonName, low, high, startValue, wirePlace, Kind), Kind
// Byte or Switch.
#define PYRO_GAME_SETTINGS(X)                                                  \
    X(GameSpeed, gameSpeed, "game_speed", 0, 255, 12, 0, Byte)                 \
    X(SoundOn, soundOn, "sound_on", 0, 1, 1, 1, Switch)                        \
    X(WallRate, wallRate, "wall_rate", 0, 101, 67, 2, Byte)                    \
    X(ItemRate, itemRate, "item_rate", 0, 101, 67, 3, Byte)                    \
    X(StartStrength, startStrength, "start_strength", 0, 4, 4, 4, Byte)        \
    X(HardWallPattern, hardWallPattern, "hard_wall_pattern", 0, 8, 4, 5, Byte) \
    X(KickMode, kickMode, "kick_mode", 0, 2, 1, 6, Byte)

struct GameSettingRow {
    const char* name;
    const char* pythonName;
    uint8_t low, high;
    uint8_t startValue;
    uint8_t wirePlace;
    bool isSwitch;
};

#define PYRO_GAME_SETTING_ROW(Name, field, py, low, high, start, wire, Kind) \
    GameSettingRow{#Name, py, low, high, start, wire, std::string_view(#Kind) == "Switch"},
inline constexpr GameSettingRow kGameSettings[] = {PYRO_GAME_SETTINGS(PYRO_GAME_SETTING_ROW)};
#undef PYRO_GAME_SETTING_ROW

constexpr bool GameSettingsInWireOrder() {
    for (size_t i = 0; i < std::size(kGameSettings); ++i)
        if (kGameSettings[i].wirePlace != i) return false;
    return true;
}
static_assert(GameSettingsInWireOrder(), "the rows are in the settings packet's order");

// A setting's byte on the wire, and back.
constexpr uint8_t SettingByte(uint8_t v) { return v; }
constexpr uint8_t SettingByte(bool v) { return v ? 1 : 0; }
inline void FromSettingByte(uint8_t b, uint8_t& into) { into = b; }
inline void FromSettingByte(uint8_t b, bool& into) { into = b == 1; }
