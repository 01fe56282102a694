// The ready screen: its legend of keys, its caps copied whole, its keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/media/display.h"
#include "app/settings/own_settings.h"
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
    // F1 to F4 choose who plays a slot and stay on the screen.
    const Case cases[] = {{13, "R_Battle"}, {27, "R_Menu"}, {112, ""}, {'A', ""}, {' ', ""}, {118, ""}};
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

// F1 to F4 take a player round KEYS, COM 1, COM 2, COM 3 and back; a
// computer player's column shows its strength on one cap instead of the
// cross, and the choice is the game's own setting.
TEST_P(ReadyTest, F1ToF4ChooseWhoPlaysEachSlot) {
    ResetOwnSettings();
    for (int presses = 1; presses <= 4; ++presses) {
        SCOPED_TRACE(presses);
        plat::QueueKeyEvent({true, 0x71});  // F2
        plat::QueueKeyEvent({false, 0x71});
        RunUntilHandOver(R_Ready(), 2);
        const uint8_t level = static_cast<uint8_t>(presses % 4);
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

}  // namespace
