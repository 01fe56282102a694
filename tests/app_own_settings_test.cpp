// pyrokit.ini, the game's own settings file: every bad line is one warning
// that names it and the rest still applies; the game writes the file
// atomically beside Pyrokit.cfg.
#include <gtest/gtest.h>

#include "app/own_settings.h"
#include "app/startup.h"
#include "app_support.h"

namespace {

using apptest::ListDir;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::TempDir;
using apptest::WriteFile;

struct ParseCase {
    const char* name;
    std::string text;
    bool integerScale;
    std::vector<std::string> warnings;  // each a part of one warning, in order
};

const ParseCase kCases[] = {
    {"empty", "", false, {}},
    {"on", "[display]\ninteger_scale = on\n", true, {}},
    {"crlf, comments and letter case", "; mine\r\n[display]\r\ninteger_scale=TRUE ; inline\r\n# end\r\n", true, {}},
    {"the last line wins", "[display]\ninteger_scale = on\ninteger_scale = off\n", false, {}},
    {"bad value keeps the good one", "[display]\ninteger_scale = on\ninteger_scale = sometimes\n", true,
     {"ini:3: [display] integer_scale cannot be \"sometimes\""}},
    {"unknown key and section, the rest applies",
     "[display]\nsharpness = 3\n[moon]\ninteger_scale = off\n[display]\ninteger_scale = yes\n", true,
     {"ini:2: unknown key \"sharpness\" in [display]", "ini:4: unknown key \"integer_scale\" in [moon]"}},
    {"a broken line", "[display]\nthis is no entry\ninteger_scale = 1\n", true, {"ini:2: not a \"key = value\""}},
    {"a key before any section", "integer_scale = on\n", false, {"ini:1: unknown key \"integer_scale\" in []"}},
    {"control bytes are shown escaped", "[display]\ninteger_scale = \x1b[31m\n", false, {"\"\\x1B[31m\""}},
    {"an overlong line", ("[display]\nx = " + std::string(400, 'y') + "\ninteger_scale = on\n"), true,
     {"ini:2: not a"}},
};

TEST(OwnSettingsFile, BadLinesAreWarnedOnceAndTheRestApplies) {
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        OwnSettings s;
        std::vector<std::string> warnings;
        ParseOwnSettings(c.text, "ini", OwnSettingKeys(), s, warnings);
        EXPECT_EQ(s.integerScale, c.integerScale);
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (size_t i = 0; i < warnings.size(); ++i) EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
    }
}

TEST(OwnSettingsFile, WhatTheGameWritesReadsBackTheSame) {
    for (bool on : {false, true}) {
        OwnSettings s;
        s.integerScale = on;
        std::string text = OwnSettingsText(s, OwnSettingKeys());
        EXPECT_NE(text.find("[display]\ninteger_scale = " + std::string(on ? "on" : "off") + "\n"), std::string::npos);
        OwnSettings back;
        std::vector<std::string> warnings;
        ParseOwnSettings(text, "ini", OwnSettingKeys(), back, warnings);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(back, s);
    }
}

TEST(OwnSettingsFile, AChangeIsSavedBesidePyrokitCfgAndLeavesNothingElse) {
    TempDir game;
    const std::string before = ProgramDir();
    SetProgramDir(game.path());
    ResetOwnSettings();
    EXPECT_TRUE(ChangeOwnSettings([](OwnSettings& s) { s.integerScale = true; }));
    EXPECT_TRUE(Own().integerScale);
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
    EXPECT_EQ(ReadFile(game / "pyrokit.ini"), ini);
}

}  // namespace
