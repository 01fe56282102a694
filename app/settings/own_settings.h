// pyrokit.ini: the game's own settings file, beside Pyrokit.cfg and under
// the same folder rules. Pyrokit.cfg keeps its three lines; everything the
// game has gained since lives here, in sections such as [keys], [players],
// [sound], [display], [rules] and [net] (docs/settings.md lists every key).
//
// The file is read once at start-up. It is written only when the player
// changes one of its values inside the game, never during a playback.
// Command-line options that set the same things apply to their run only:
// they are read beside Own() where the value is used and never reach the
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/key_bindings.h"
#include "app/settings/round_rules.h"
#include "app/settings/seats.h"

constexpr const char* kOwnSettingsFileName = "pyrokit.ini";

// [net]: where play through rooms meets (docs/netplay.md). No password
// is kept here: a TURN server's credentials are short-lived and come with
// the room.
struct NetSettings {
    std::string broker = "mqtt://127.0.0.1:7792";  // broker: mqtt://HOST:PORT or mqtts://HOST:PORT
    std::string stun;                              // stun: stun://HOST:PORT, or empty ("none")
    std::string turn;                              // turn: turn://HOST:PORT, or empty ("none")
    bool operator==(const NetSettings&) const = default;
};

// Every value of the file, with the value a missing key gives.
struct OwnSettings {
    KeyBindings keys = kDefaultKeyBindings;  // [keys] p1_up ... p4_bomb: each player's five keys
    Seats players{};                         // [players] com: the slots the game plays, as --com writes them
    bool integerScale = false;               // [display] integer_scale: whole multiples of the screen only
    int32_t volume = 50;                     // [sound] volume: the emulated speaker's, 0-100
    int32_t audioBuffer = 0;                 // [sound] audio_buffer: samples a block, 0 (auto) chosen by the game
    RoundRules rules{};                      // [rules] open_corners, sudden_death: both off
    NetSettings net{};                       // [net] broker, stun, turn
    bool operator==(const OwnSettings&) const = default;
};

// One key of the file: where it stands, how its text sets the record (false
// for a value it does not take) and how the record writes it.
struct OwnSettingKey {
    const char* section;
    const char* key;
    std::function<bool(std::string_view value, OwnSettings& into)> read;
    std::function<std::string(const OwnSettings& from)> write;
};
// "on"/"off" (also true/false, yes/no, 1/0, any letter case).
bool ReadSwitch(std::string_view value, bool& out);
// The game's keys, in the order the file is written.
std::span<const OwnSettingKey> OwnSettingKeys();

// Reads the text into `into` with the keys given: every known key with a
// good value is applied; each unknown key, bad value or broken line adds
// one warning "NAME:LINE: what" and is skipped.
void ParseOwnSettings(std::string_view text, const std::string& name, std::span<const OwnSettingKey> keys,
                      OwnSettings& into, std::vector<std::string>& warnings);
// The file as the game writes it.
std::string OwnSettingsText(const OwnSettings& settings, std::span<const OwnSettingKey> keys);

// What this run uses: the file's values as start-up read them, with the
// player's changes since.
const OwnSettings& Own();
// Start-up: reads pyrokit.ini from the settings folder of the run, if it is
// there; warnings go to standard error and the rest applies. A file that
// cannot be read is one warning and the defaults.
void LoadOwnSettings();
// The player changed a value in the game: `change` is applied to the run's
// settings and the file is saved (not during a playback). False when the
// save failed or was not made; the change stays for the run either way.
// A choice made with the host's keys (the ready screen's F1 to F4) is, on a
// machine that joined a session, the session's: it holds for the run and
// is not saved there. The player's own (the remap) is saved everywhere.
enum class ChosenBy { Player, HostsKeys };
bool ChangeOwnSettings(const std::function<void(OwnSettings&)>& change, ChosenBy by = ChosenBy::Player);

// Back to the defaults; for tests.
void ResetOwnSettings();

// Start-up: warns of keys bound twice and turns on the run's bindings. In a
// demo's playback the keys are the recording's: the bindings start as the
// default table and nothing is translated.
void StartKeyBindings();
// Hands the run's bindings to the window system (none in a playback, nor
// while the keys are taken as pressed).
void ApplyKeyBindings();
// The remap asks for the keys themselves: while on, no key is translated.
void TakeKeysAsPressed(bool on);
