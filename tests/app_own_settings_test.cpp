// pyrokit.ini, the game's own settings file: every bad line is one warning
// that names it and the rest still applies; the game writes the file
// atomically beside Pyrokit.cfg.
#include <gtest/gtest.h>

#include "app/settings/own_settings.h"
#include "app/start/system.h"
#include "app_support.h"

namespace {

using apptest::ListDir;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::TempDir;
using apptest::WriteFile;

// One settings text with the single value it should lead to. integer_scale stands for all keys
// here, since these rows are about how lines are read and not about what each key accepts.
struct ParseCase {
    const char* name;
    std::string text;
    bool integerScale;
    std::vector<std::string> warnings;  // each a part of one warning, in order
};

// Rows with a bad line mostly put a good one after it, to show that reading goes on. An entry
// counts only in its own section: integer_scale = off under [moon] leaves the display setting
// alone. The overlong line is refused as a whole, not cut, and the line after it is still read as
// a line of its own.
const ParseCase kCases[] = {
    {"empty", "", false, {}},
    {"on", "[display]\ninteger_scale = on\n", true, {}},
    {"crlf, comments and letter case", "; mine\r\n[display]\r\ninteger_scale=TRUE ; inline\r\n# end\r\n", true, {}},
    {"the last line wins", "[display]\ninteger_scale = on\ninteger_scale = off\n", false, {}},
    {"bad value keeps the good one",
     "[display]\ninteger_scale = on\ninteger_scale = sometimes\n",
     true,
     {"ini:3: [display] integer_scale cannot be \"sometimes\""}},
    {"unknown key and section, the rest applies",
     "[display]\nsharpness = 3\n[moon]\ninteger_scale = off\n[display]\ninteger_scale = yes\n",
     true,
     {"ini:2: unknown key \"sharpness\" in [display]", "ini:4: unknown key \"integer_scale\" in [moon]"}},
    {"a broken line", "[display]\nthis is no entry\ninteger_scale = 1\n", true, {"ini:2: not a \"key = value\""}},
    {"a key before any section", "integer_scale = on\n", false, {"ini:1: unknown key \"integer_scale\" in []"}},
    {"control bytes are shown escaped", "[display]\ninteger_scale = \x1b[31m\n", false, {"\"\\x1B[31m\""}},
    {"an overlong line",
     ("[display]\nx = " + std::string(400, 'y') + "\ninteger_scale = on\n"),
     true,
     {"ini:2: not a"}},
};

TEST(OwnSettingsFile, BadLinesAreWarnedOnceAndTheRestApplies) {
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        OwnSettings s;
        std::vector<std::string> warnings;
        ParseOwnSettings(c.text, "ini", OwnSettingKeys(), s, warnings);
        EXPECT_EQ(s.integerScale, c.integerScale);
        // Equal counts mean that no bad line is reported twice and no good line is reported at
        // all; they also keep the index below within both lists.
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
    }
}

// A refused value leaves the setting as it was, here the default of volume 50 and buffer 0, which
// stands for auto.
TEST(OwnSettingsFile, TheSoundKeysTakeTheirRangesOnly) {
    struct Case {
        const char* text;
        int32_t volume;
        int32_t audioBuffer;
        size_t warnings;
    };
    // 101 and 63 lie one step outside the ranges 0 to 100 and 64 to 8192, so each costs a warning
    // and changes nothing.
    const Case cases[] = {
        {"", 50, 0, 0},
        {"[sound]\nvolume = 0\naudio_buffer = 1024\n", 0, 1024, 0},
        {"[sound]\nvolume = 100\naudio_buffer = auto\n", 100, 0, 0},
        {"[sound]\nvolume = 101\naudio_buffer = 63\n", 50, 0, 2},
        {"[sound]\nvolume = loud\naudio_buffer = -512\n", 50, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnSettings s;
        std::vector<std::string> warnings;
        ParseOwnSettings(c.text, "ini", OwnSettingKeys(), s, warnings);
        EXPECT_EQ(s.volume, c.volume);
        EXPECT_EQ(s.audioBuffer, c.audioBuffer);
        EXPECT_EQ(warnings.size(), c.warnings);
    }
}

// sudden_death takes minutes or a word for off. "on" is refused because it does not say how many
// minutes.
TEST(OwnSettingsFile, TheRulesTakeASwitchAndOneToTenMinutes) {
    struct Case {
        const char* text;
        RoundRules rules;
        size_t warnings;
    };
    // The expected pair is open corners, then minutes, with 0 for no sudden death. The file
    // accepts 0 as off, although --rules sudden_death:0 is an error on the command line.
    const Case cases[] = {
        {"", {false, 0}, 0},
        {"[rules]\nopen_corners = on\nsudden_death = 3\n", {true, 3}, 0},
        {"[rules]\nopen_corners = no\nsudden_death = 10\n", {false, 10}, 0},
        {"[rules]\nsudden_death = 1\nsudden_death = OFF\n", {false, 0}, 0},
        {"[rules]\nsudden_death = 3\nsudden_death = 0\n", {false, 0}, 0},  // 0 is a switch's off
        {"[rules]\nsudden_death = 11\nopen_corners = maybe\n", {false, 0}, 2},
        {"[rules]\nsudden_death = on\nsudden_death = -2\n", {false, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnSettings s;
        std::vector<std::string> warnings;
        ParseOwnSettings(c.text, "ini", OwnSettingKeys(), s, warnings);
        EXPECT_EQ(s.rules, c.rules);
        EXPECT_EQ(warnings.size(), c.warnings);
    }
}

TEST(OwnSettingsFile, TheNetKeysTakeServersWithoutCredentials) {
    struct Case {
        const char* text;
        NetSettings net;
        size_t warnings;
    };
    // An expected {} is a default NetSettings: refused lines leave it untouched, and "none" brings
    // stun back to it. The last row counts three warnings, so broker does not take "none"; the
    // other two are a turn server with the stun scheme and a port one past 65535.
    const Case cases[] = {
        {"", {}, 0},
        {"[net]\nbroker = mqtts://rooms.example.org:8883\nstun = stun://127.0.0.1:7794\nturn = turn://[::1]:3478\n",
         {"mqtts://rooms.example.org:8883", "stun://127.0.0.1:7794", "turn://[::1]:3478"},
         0},
        {"[net]\nstun = stun://h:1\nstun = none\n", {}, 0},
        // A password in the file, a path, no port, another scheme: refused.
        {"[net]\nturn = turn://user:pass@h:3478\nbroker = mqtt://h:1/x\nstun = stun://h\n", {}, 3},
        {"[net]\nbroker = none\nturn = stun://h:1\nbroker = mqtt://h:65536\n", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnSettings s;
        std::vector<std::string> warnings;
        ParseOwnSettings(c.text, "ini", OwnSettingKeys(), s, warnings);
        EXPECT_EQ(s.net, c.net);
        EXPECT_EQ(warnings.size(), c.warnings);
    }
}

TEST(OwnSettingsFile, WhatTheGameWritesReadsBackTheSame) {
    // Two passes with opposite values. A lost key would read back as its default, so each value
    // set here differs from its default in at least one pass: the buffer's 2048 when off, the
    // switch, the rules and the servers when on.
    for (bool on : {false, true}) {
        OwnSettings s;
        if (on) s.net = {"mqtt://10.0.0.1:1883", "stun://10.0.0.1:3478", "turn://10.0.0.1:3478"};
        s.rules = {on, static_cast<uint8_t>(on ? 7 : 0)};
        s.integerScale = on;
        s.volume = on ? 7 : 100;
        s.audioBuffer = on ? 0 : 2048;
        std::string text = OwnSettingsText(s, OwnSettingKeys());
        EXPECT_NE(text.find("[display]\ninteger_scale = " + std::string(on ? "on" : "off") + "\n"), std::string::npos);
        // No sudden death is written as the word off and not as 0, though the reader takes both.
        EXPECT_NE(text.find(on ? "[rules]\nopen_corners = on\nsudden_death = 7\n"
                               : "[rules]\nopen_corners = off\nsudden_death = off\n"),
                  std::string::npos)
            << text;
        OwnSettings back;
        std::vector<std::string> warnings;
        ParseOwnSettings(text, "ini", OwnSettingKeys(), back, warnings);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(back, s);
    }
}

// Key names are read in any letter case or as a hex code. Each of player 4's five lines is refused
// and warned about, and player 4 keeps the default keys.
TEST(OwnSettingsKeys, KeyNamesAsInInputScriptsReservedKeysRefused) {
    OwnSettings s;
    std::vector<std::string> warnings;
    ParseOwnSettings(
        "[keys]\np1_up = w\np1_bomb = Space\np2_bomb = numpad5\np3_up = 0xBA\n"
        "p4_up = ESC\np4_down = F5\np4_left = backspace\np4_right = nonsense\np4_bomb = 0x13\n"
        "p5_up = A\n",
        "ini", OwnSettingKeys(), s, warnings);
    // The order within PlayerKeys is up, down, left, right, bomb. Keys the text does not name keep
    // their defaults, so player 1 gets W and Space around the default X, S and F.
    const KeyBindings want = {PlayerKeys{'W', 'X', 'S', 'F', 0x20}, PlayerKeys{'U', 'N', 'H', 'K', 0x65},
                              PlayerKeys{0xBA, 0x28, 0x25, 0x27, 0x11}, kPlayerKeys[3]};
    EXPECT_EQ(s.keys, want);
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_NE(warnings[0].find("ini:6: [keys] p4_up cannot be \"ESC\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[3].find("p4_right cannot be \"nonsense\""), std::string::npos) << warnings[3];
    EXPECT_NE(warnings[5].find("unknown key \"p5_up\" in [keys]"), std::string::npos) << warnings[5];
    // Written back under the same names.
    const std::string text = OwnSettingsText(s, OwnSettingKeys());
    EXPECT_NE(text.find("[keys]\np1_up = W\np1_down = X\np1_left = S\np1_right = F\np1_bomb = SPACE\n"),
              std::string::npos)
        << text;
    // The writer picks one name for each key, whatever the file said: 0xBA comes back as
    // SEMICOLON.
    EXPECT_NE(text.find("p2_bomb = NUMPAD5\np3_up = SEMICOLON\n"), std::string::npos) << text;
    OwnSettings back;
    // The six warnings of the first parse must not count in the check below.
    warnings.clear();
    ParseOwnSettings(text, "ini", OwnSettingKeys(), back, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(back, s);
}

TEST(OwnSettingsKeys, TheTranslationTurnsBoundKeysIntoDefaultKeysAndDropsTheFreedOnes) {
    // The table is indexed by the key pressed and gives the key the game is to see, so the default
    // bindings must map every key to itself.
    std::array<uint8_t, 256> t = KeyTranslation(kDefaultKeyBindings);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(t[size_t(k)], k);
    // Players 1 and 2 swap their up keys; player 4 leaves the keypad for I
    // M J L and the period; Space is twice bound: player 2 keeps it.
    KeyBindings b = kDefaultKeyBindings;
    b[0].up = 'U';
    b[1].up = 'E';
    b[3] = {'I', 'M', 'J', 'L', 0xBE};
    b[2].bomb = 0x20;
    t = KeyTranslation(b);
    // U is now player 1's up key, and E is the default one the game knows for that, so U turns
    // into E. The swap works because each entry is looked up once and not followed further.
    EXPECT_EQ(t['U'], 'E');
    EXPECT_EQ(t['E'], 'U');
    EXPECT_EQ(t['I'], 0x68);
    EXPECT_EQ(t[0xBE], 0x60);
    // The keypad 8 was player 4's default up key and is bound to nothing now. Passed through, it
    // would still move player 4, so it becomes 0.
    EXPECT_EQ(t[0x68], 0);
    EXPECT_EQ(t[0x60], 0);
    EXPECT_EQ(t[0x20], 0x20);  // player 2's bomb, the first to have it
    EXPECT_EQ(t[0x11], 0);     // player 3's old bomb
    // Escape and P are neither bound nor default keys of a player, so they pass unchanged.
    EXPECT_EQ(t[0x1B], 0x1B);
    EXPECT_EQ(t['P'], 'P');
    EXPECT_EQ(DoubleBindings(b),
              std::vector<std::string>{"p3_bomb and p2_bomb are both SPACE; SPACE acts for p2_bomb"});
}

TEST(OwnSettingsFile, AChangeIsSavedBesidePyrokitCfgAndLeavesNothingElse) {
    TempDir game;
    // The program directory and the loaded settings are shared by the whole process. They are put
    // back at the end, and the checks between are EXPECT, so a failure does not skip that.
    const std::string before = ProgramDir();
    SetProgramDir(game.path());
    ResetOwnSettings();
    EXPECT_TRUE(ChangeOwnSettings([](OwnSettings& s) { s.integerScale = true; }));
    EXPECT_TRUE(Own().integerScale);
    // The listing must hold this one name: a temporary file left over from the atomic write would
    // show up here.
    EXPECT_EQ(ListDir(game.path()), std::vector<std::string>{"pyrokit.ini"});
    LoadOwnSettings();
    EXPECT_TRUE(Own().integerScale);
    ResetOwnSettings();
    SetProgramDir(before);
}

TEST(OwnSettingsFile, TheRealProgramWarnsPerLineStartsAndLeavesTheFileAlone) {
    TempDir game;
    apptest::CopyGameBitmaps(game);
    WriteFile(game / "Pyrokit.cfg", "V01L93\r\n 12 \r\nTrue\r\n");
    const std::string ini = "[display]\ninteger_scale = on\nblur = 2\n[keys\n";
    WriteFile(game / "pyrokit.ini", ini);
    apptest::RunResult r = RunGame({"--headless", "--data-dir", game.path(), "--frames", "2"}, game.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("pyrokit.ini:3: unknown key \"blur\" in [display]"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pyrokit.ini:4: not a"), std::string::npos) << r.err;
    // Compared byte for byte: a start must not rewrite the file, or the player's mistyped lines
    // would be gone before they could be corrected.
    EXPECT_EQ(ReadFile(game / "pyrokit.ini"), ini);
}

}  // namespace
