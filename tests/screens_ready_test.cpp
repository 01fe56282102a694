// The ready screen: its legend of keys, its caps copied whole, its keys.
#include <gtest/gtest.h>

#include "app/display.h"
#include "app/settings.h"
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
                         [](const auto& info) { return info.param == 0 ? "Lines400" : "Lines480"; });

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

}  // namespace
