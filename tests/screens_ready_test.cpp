// The ready screen: its legend of keys, its caps copied whole, its keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/media/display.h"
#include "app/settings/own_settings.h"
#include "app/settings/round_rules.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "com/com_player.h"
#include "screens/ready.h"
#include "screens_fixture.h"

namespace {

using namespace screens_test;

class ReadyTest : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override { OpenScreens(GetParam()); }
    int16_t Top() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BothHeights, ReadyTest, ::testing::Values<int16_t>(40, 0),
                         [](const auto& tp) { return tp.param == 0 ? "Lines400" : "Lines480"; });

TEST_P(ReadyTest, LegendOfEveryPlayer) {
    RunUntilHandOver(R_Ready(), 1);
    struct Key {
        int x, y, width;
        const char* labels[4];
    };
    const Key keys[5] = {
        {56, 128, 1, {"E", "U", "↑", "8"}},
        {56, 152, 1, {"X", "N", "↓", "2"}},
        {32, 140, 1, {"S", "H", "←", "4"}},
        {80, 140, 1, {"F", "K", "→", "6"}},
        {32, 176, 4, {" TAB", "    ", "CTRL", "  0 "}},
    };
    for (const Key& k : keys)
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(ReadGlyphsOver(k.x + 160 * p, Top() + k.y, k.width), k.labels[p]) << k.labels[p];
    EXPECT_EQ(ReadGlyphsOver(16, Top() + 335, 3), "ENT");
    EXPECT_EQ(ReadGlyphsOver(16, Top() + 360, 3), "ESC");
    EXPECT_EQ(ReadFontText(104, Top() + 336).text, "GAME START");
    EXPECT_EQ(ReadFontText(104, Top() + 360).text, "GAME END");
    EXPECT_EQ(ReadFontText(348, Top()).text, "ROUND  000");
    const std::pair<int, ReadText> names[4] = {
        {16, {"GREEN", 16}}, {176, {"RED", 17}}, {344, {"BLUE", 18}}, {504, {"YELLOW", 23}}};
    for (const auto& [x, want] : names) {
        ReadText got = ReadFontText(x, Top() + 80);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.slot, want.slot);
    }
    // The caps are copied whole: the sheet's transparent pixels stay black
    // (entry 0) where the menu's keyed caps show the green.
    EXPECT_EQ(BackBuffer->Row(Top() + 132)[54], 0);
    EXPECT_EQ(BackBuffer->Row(Top() + 339)[11], 0);
}

TEST_P(ReadyTest, KeysEnterStartsTheBattleEscGoesBack) {
    struct Case {
        uint8_t vk;
        const char* next;  // "" : stays
    };
    // F1 to F4 choose who plays a slot and stay on the screen; F8 is no key of it.
    const Case cases[] = {{13, "R_Battle"}, {27, "R_Menu"}, {112, ""}, {'A', ""}, {' ', ""}, {119, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.vk));
        OpenScreens(Top());
        static std::string shown;
        shown.clear();
        const uint8_t speed = GameSpeed;
        const int16_t page = Menu().MenuPage;
        plat::QueueKeyEvent({true, c.vk});
        RunUntilHandOver(R_Ready(), 3, [](int) { shown = CurrentName(); });
        EXPECT_EQ(shown, *c.next ? c.next : "R_Ready");
        EXPECT_EQ(GameSpeed, speed);
        EXPECT_EQ(Menu().MenuPage, page);
    }
}

// F1 to F4 take a player round KEYS, COM 1, COM 2, COM 3, COM 4 and back; a
// computer player's column shows its strength on one cap instead of the
// cross, and the choice is the game's own setting.
TEST_P(ReadyTest, F1ToF4ChooseWhoPlaysEachSlot) {
    ResetOwnSettings();
    for (int presses = 1; presses <= 5; ++presses) {
        SCOPED_TRACE(presses);
        plat::QueueKeyEvent({true, 0x71});  // F2
        plat::QueueKeyEvent({false, 0x71});
        RunUntilHandOver(R_Ready(), 2);
        const uint8_t level = static_cast<uint8_t>(presses % 5);
        EXPECT_EQ(com::CurrentSeats(), (Seats{0, level, 0, 0}));
        EXPECT_EQ(Own().players[1], level);
        if (level != 0) {
            EXPECT_EQ(ReadGlyphsOver(32 + 160, Top() + 140, 4), "COM" + std::to_string(level));
        } else {
            EXPECT_EQ(ReadGlyphsOver(56 + 160, Top() + 128, 1), "U");
        }
        EXPECT_EQ(ReadGlyphsOver(56, Top() + 128, 1), "E");  // player 1 keeps its keys
    }
    plat::QueueKeyEvent({true, 0x73});  // F4
    RunUntilHandOver(R_Ready(), 2);
    EXPECT_EQ(com::CurrentSeats(), (Seats{0, 0, 0, 1}));
    com::SetSeats({});
    ResetOwnSettings();
    std::filesystem::remove(std::filesystem::path(ConfigPathsForRun().save).parent_path() / kOwnSettingsFileName);
}

// Right of ENT and ESC, a legend of the screen's own keys: a cap with the
// key and what it does; F6 and F7 choose the rules, shown in their rows and
// kept in pyrokit.ini.
TEST_P(ReadyTest, F6AndF7ChooseTheRulesAndTheLegendShowsThem) {
    ResetOwnSettings();
    SetProgramRules({});
    RunUntilHandOver(R_Ready(), 1);
    const char* const caps[4] = {"F1-4", "F5", "F6", "F7"};
    const int capX[4] = {327, 343, 343, 343};
    const char* const words[4] = {"KEYS OR COM", "SET KEYS", "CORNERS OFF", "SUDDEN OFF"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(ReadGlyphsOver(capX[r], Top() + 285 + 25 * r, int(std::string(caps[r]).size())), caps[r]);
        EXPECT_EQ(ReadFontText(424, Top() + 286 + 25 * r).text, words[r]);
    }
    struct Step {
        uint8_t vk;
        const char* corners;
        const char* sudden;
        RoundRules rules;
    };
    const Step steps[] = {
        {0x75, "CORNERS ON", "SUDDEN OFF", {true, 0}},    // F6
        {0x76, "CORNERS ON", "SUDDEN 1 MIN", {true, 1}},  // F7
        {0x75, "CORNERS OFF", "SUDDEN 1 MIN", {false, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sudden);
        plat::QueueKeyEvent({true, s.vk});
        plat::QueueKeyEvent({false, s.vk});
        RunUntilHandOver(R_Ready(), 2);
        EXPECT_EQ(ReadFontText(424, Top() + 336).text, s.corners);
        EXPECT_EQ(ReadFontText(424, Top() + 361).text, s.sudden);
        EXPECT_EQ(ProgramRules(), s.rules);
        EXPECT_EQ(Own().rules, s.rules);
    }
    // F7 steps through 1 to 10 minutes, then off again.
    for (int minutes = 2; minutes <= 11; ++minutes) {
        plat::QueueKeyEvent({true, 0x76});
        plat::QueueKeyEvent({false, 0x76});
    }
    RunUntilHandOver(R_Ready(), 2);
    EXPECT_EQ(ProgramRules(), (RoundRules{false, 0}));
    SetProgramRules({});
    ResetOwnSettings();
    std::filesystem::remove(std::filesystem::path(ConfigPathsForRun().save).parent_path() / kOwnSettingsFileName);
}

}  // namespace
