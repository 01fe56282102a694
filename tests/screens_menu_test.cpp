// The settings menu: its rows and labels on both pages, every key of its
// handler, the round header, the glow, the rates on Enter, and the save on
// Esc; the winner tally on its rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "platform/types.h"
#include "screens/menu.h"
#include "screens/screen_parts.h"
#include "screens/winner.h"
#include "screens_fixture.h"

namespace {

using namespace screens_test;

// Each MenuTest runs once per top margin. The parameter goes to OpenScreens as the screen top, and
// At() adds it to y, so the expected coordinates are written once, relative to the picture's own
// top, and hold at both heights.
class MenuTest : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override { OpenScreens(GetParam()); }
    int16_t Top() const { return GetParam(); }
    ReadText At(int x, int y) const { return ReadFontText(x, Top() + y); }
};

// The suffix names the display height: a top of 0 gives "Lines400", a top of 40 gives "Lines480".
INSTANTIATE_TEST_SUITE_P(BothHeights, MenuTest, ::testing::Values<int16_t>(40, 0),
                         [](const auto& tp) { return tp.param == 0 ? "Lines400" : "Lines480"; });

// One expected line of font text: the string and the font slot it must be drawn in, both compared
// with what is read back from the frame.
struct Row {
    const char* text;
    int slot;
};

// Draws a single frame of each page and reads the text back from the screen, so both the wording
// and the positions are pinned. The values on page 1 are those of a fresh run: choice 3 (MANY) for
// both rates, strength 4 (BABY) and block pattern 4 (RAND30).
TEST_P(MenuTest, RowsAndLabelsOfBothPages) {
    // Speed 10 is the one that brings the "-DEFALT-" mark into the row; the speeds 1, 12 and 20
    // tested further down have none.
    GameSpeed = 10;
    SoundOn = True;
    const Row page0[6] = {{"GAME SPEED          10 -DEFALT-", 16},
                          {"SOUND               ON", 23},
                          {"-RESERVE-", 16},
                          {"-RESERVE-", 23},
                          {"-RESERVE-", 16},
                          {"FUNCTION KICK            ITEM", 16}};
    const Row page1[6] = {{"-RESERVE-", 16},
                          {"ITEM-NO HASSEI-RITU      MANY", 23},
                          {"KABE-NO HASSEI-RITU      MANY", 16},
                          {"NINGEN-NO TUYOSA         BABY", 23},
                          {"KOWARENAI-KABE           RAND30", 16},
                          {"-RESERVE-", 23}};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        Menu().MenuPage = int16_t(page);
        RunUntilHandOver(R_Menu(), 1);
        for (int k = 0; k < 6; ++k) {
            const Row& want = (page == 0 ? page0 : page1)[k];
            // Rows are 24 pixels apart, so row 5 is read at y 248 and the NEXT PAGE line follows
            // at 272.
            ReadText got = At(88, 128 + 24 * k);
            EXPECT_EQ(got.text, want.text) << k;
            EXPECT_EQ(got.slot, want.slot) << k;
        }
        // These glyphs lie on key caps instead of a plain background, so only their opaque pixels
        // can be compared. The seventh cap, F7, belongs to the NEXT PAGE line, not to an option
        // row.
        for (int k = 0; k < 7; ++k) EXPECT_EQ(ReadGlyphsOver(21, Top() + 127 + 24 * k, 2), "F" + std::to_string(k + 1));
        EXPECT_EQ(At(88, 272).text, "NEXT PAGE...");
        EXPECT_EQ(At(88, 272).slot, 16);
        EXPECT_EQ(ReadGlyphsOver(16, Top() + 335, 3), "ENT");
        EXPECT_EQ(ReadGlyphsOver(16, Top() + 360, 3), "ESC");
        EXPECT_EQ(At(104, 336).text, "GAME START");
        EXPECT_EQ(At(104, 360).text, "GAME END");
        EXPECT_EQ(At(348, 0).text, "ROUND  000");
        const Row names[4] = {{"GREEN", 16}, {"RED", 17}, {"BLUE", 18}, {"YELLOW", 23}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(At(64, 40 + 16 * i).text, names[i].text);
            EXPECT_EQ(At(64, 40 + 16 * i).slot, names[i].slot);
        }
        // The caps are keyed: the sheet's transparent pixel shows the green.
        EXPECT_EQ(BackBuffer->Row(Top() + 131)[11], kGreen);
        // One pixel higher, in the same column, the cap is opaque. Together the two checks show
        // that the cap was drawn here and that its transparent pixels were left out.
        EXPECT_NE(BackBuffer->Row(Top() + 130)[11], kGreen);
    }
    // A page the keys never make draws no rows.
    Menu().MenuPage = 2;
    RunUntilHandOver(R_Menu(), 1);
    EXPECT_EQ(At(88, 128).text, "");
    EXPECT_EQ(At(88, 272).text, "NEXT PAGE...");
}

// Asks OptionRowText for the rows directly, without running a screen, so every index of every
// option can be tried cheaply.
TEST_P(MenuTest, ValueLabelsOfEveryIndex) {
    const char* kick[3] = {"OFF", "ITEM", "EVER"};
    const char* items[5] = {"OFF", "LITTLE", "NORMAL", "MANY", "ALWAYS"};
    const char* walls[5] = {"OFF", "LITTLE", "NORMAL", "MANY", "FULL"};
    const char* strength[5] = {"HARD", "NORMAL", "EASY", "KID", "BABY"};
    const char* blocks[9] = {"OFF", "NORMAL", "HALF", "QUATE", "RAND30", "RAND99", "HASH30", "HASH50", "HASH70"};
    // The size check pins the column as well as the word: on these rows the value starts at
    // character 25. "FUNCTION KICK" is 13 characters, so 12 spaces must follow it. With the tail
    // check alone, a shifted value would pass.
    auto ends = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0 &&
               s.size() == 25 + tail.size();
    };
    for (uint8_t i = 0; i < 3; ++i) {
        KickMode = i;
        EXPECT_TRUE(ends(OptionRowText(0, 5), kick[i])) << OptionRowText(0, 5);
    }
    for (uint8_t i = 0; i < 5; ++i) {
        // These three options have five values each, so one index drives them all; each row must
        // still pick its word from its own list.
        Menu().ItemChoice = Menu().WallChoice = StartStrength = i;
        EXPECT_TRUE(ends(OptionRowText(1, 1), items[i])) << OptionRowText(1, 1);
        EXPECT_TRUE(ends(OptionRowText(1, 2), walls[i])) << OptionRowText(1, 2);
        EXPECT_TRUE(ends(OptionRowText(1, 3), strength[i])) << OptionRowText(1, 3);
    }
    for (uint8_t i = 0; i < 9; ++i) {
        HardWallPattern = i;
        EXPECT_TRUE(ends(OptionRowText(1, 4), blocks[i])) << OptionRowText(1, 4);
    }
    // The number starts at character 20 and is not padded, so one and two digits both have to
    // follow the same 20 characters.
    for (uint8_t speed : {1, 12, 20}) {
        GameSpeed = speed;
        EXPECT_EQ(OptionRowText(0, 0), "GAME SPEED          " + std::to_string(speed));
    }
    SoundOn = False;
    EXPECT_EQ(OptionRowText(0, 1), "SOUND               OFF");
}

// Everything a key of the menu may change.
struct Snapshot {
    // The defaulted comparison covers every field, so a key that changes its own setting and
    // disturbs another one still fails.
    uint8_t speed, kick, strength, blocks, itemRate, wallRate, item, wall;
    VBool sound;
    int16_t page;
    bool operator==(const Snapshot&) const = default;
};
// The values are matched to Snapshot's fields by position. Most are uint8_t, so two swapped
// entries would compile and compare the wrong settings; keep this order in step with the struct.
Snapshot Take() {
    const MenuState& m = Menu();
    return {GameSpeed, KickMode,     StartStrength, HardWallPattern, ItemRate,
            WallRate,  m.ItemChoice, m.WallChoice,  SoundOn,         m.MenuPage};
}

// Each case builds the expected state before the key is pressed: take the settings, apply the one
// change the key should make, then run one frame and compare everything.
TEST_P(MenuTest, EveryKeyOfTheHandler) {
    struct Case {
        const char* name;
        int16_t page;
        uint8_t vk;
        std::function<void()> before;  // settings before the key
        // Edits the expected snapshot, not the program's settings.
        std::function<void(Snapshot&)> change;
    };
    // For keys that must leave every setting as it was.
    auto none = [](Snapshot&) {};
    // Keys 112 to 118 are F1 to F7. The same key means different things on the two pages, hence
    // the page in each case. Speed is an unsigned byte and only 1 wraps to 20, so counting down
    // from 0 gives 255. A case with an empty set-up starts from the fresh run's values: the item
    // rate 67 is choice 3, which F2 moves to 4.
    const Case cases[] = {
        {"F1 speeds up", 0, 112, [] { GameSpeed = 12; }, [](Snapshot& s) { s.speed = 11; }},
        {"F1 from 1 wraps to 20", 0, 112, [] { GameSpeed = 1; }, [](Snapshot& s) { s.speed = 20; }},
        {"F1 from 0 (the file's) wraps", 0, 112, [] { GameSpeed = 0; }, [](Snapshot& s) { s.speed = 255; }},
        {"F2 sound off", 0, 113, [] { SoundOn = True; }, [](Snapshot& s) { s.sound = False; }},
        {"F2 sound on", 0, 113, [] { SoundOn = False; }, [](Snapshot& s) { s.sound = True; }},
        {"F6 kick", 0, 117, [] { KickMode = 1; }, [](Snapshot& s) { s.kick = 2; }},
        {"F6 kick wraps", 0, 117, [] { KickMode = 2; }, [](Snapshot& s) { s.kick = 0; }},
        {"F2 item choice", 1, 113, [] {}, [](Snapshot& s) { s.item = 4; }},
        {"F2 item choice wraps", 1, 113, [] { ItemRate = 101; }, [](Snapshot& s) { s.item = 0; }},
        {"F3 wall choice wraps", 1, 114, [] { WallRate = 101; }, [](Snapshot& s) { s.wall = 0; }},
        {"F3 wall choice", 1, 114, [] { WallRate = 0; }, [](Snapshot& s) { s.wall = 1; }},
        {"F4 strength wraps", 1, 115, [] {}, [](Snapshot& s) { s.strength = 0; }},
        {"F4 strength", 1, 115, [] { StartStrength = 0; }, [](Snapshot& s) { s.strength = 1; }},
        {"F5 blocks", 1, 116, [] {}, [](Snapshot& s) { s.blocks = 5; }},
        {"F5 blocks wrap", 1, 116, [] { HardWallPattern = 8; }, [](Snapshot& s) { s.blocks = 0; }},
        {"F7 to page 1", 0, 118, [] {}, [](Snapshot& s) { s.page = 1; }},
        {"F7 to page 0", 1, 118, [] {}, [](Snapshot& s) { s.page = 0; }},
        {"F3 on page 0", 0, 114, [] {}, none},
        {"F4 on page 0", 0, 115, [] {}, none},
        {"F5 on page 0", 0, 116, [] {}, none},
        {"F1 on page 1", 1, 112, [] {}, none},
        {"F6 on page 1", 1, 117, [] {}, none},
        {"F8", 0, 119, [] {}, none},
        {"a letter", 1, 'A', [] {}, none},
        {"space", 0, ' ', [] {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScreens(Top());
        Menu().MenuPage = c.page;
        c.before();
        // The choices come from the rates at activation.
        Snapshot want = Take();
        // Take() ran before the menu was activated, so its choices may not match the rates yet.
        // This works out what activation will choose: a rate of 101 is index 4, from which F2
        // wraps to 0. A rate that is in no entry leaves the choice as taken.
        for (uint8_t i = 0; i < 5; ++i) {
            if (kRateValues[i] == ItemRate) want.item = i;
            if (kRateValues[i] == WallRate) want.wall = i;
        }
        c.change(want);
        PressAndRun(R_Menu(), c.vk);
        EXPECT_EQ(CurrentName(), "");  // still the menu when the run ended
        EXPECT_TRUE(Take() == want);
    }
}

// Keys queued after one flip show their effect at the next, so flip 1 changes the choices, flip 2
// checks them and presses Enter, and the ready screen's first flip ends the run.
TEST_P(MenuTest, RatesAreStoredOnlyOnEnter) {
    Menu().MenuPage = 1;
    // Static, so that the lambda can write it without a capture. The lambda has no `this` either,
    // which is why it uses ScreenTop where the other tests call Top().
    static std::string shown;
    RunUntilHandOver(R_Menu(), 10, [](int flip) {
        if (flip == 1) {
            EXPECT_EQ(ReadFontText(88, ScreenTop + 152).text, "ITEM-NO HASSEI-RITU      MANY");
            // Two presses take the item choice from 3 to 4 and round to 0, OFF. The single F3
            // below takes the wall choice from 3 to 4, FULL.
            for (int i = 0; i < 2; ++i) {
                plat::QueueKeyEvent({true, 113});
                plat::QueueKeyEvent({false, 113});
            }
            plat::QueueKeyEvent({true, 114});
        }
        if (flip == 2) {
            EXPECT_EQ(ReadFontText(88, ScreenTop + 152).text, "ITEM-NO HASSEI-RITU      OFF");
            EXPECT_EQ(ReadFontText(88, ScreenTop + 176).text, "KABE-NO HASSEI-RITU      FULL");
            // The labels already show the new choices while the rates still hold the old values;
            // only Enter turns choice 0 into rate 0 and choice 4 into rate 101.
            EXPECT_EQ(ItemRate, 67);
            EXPECT_EQ(WallRate, 67);
            plat::QueueKeyEvent({true, 13});
        }
        // Written at every flip, so the last value is the screen whose flip ended the run. It is
        // read here because the run is over by the time the checks below are made.
        shown = CurrentName();
    });
    EXPECT_EQ(shown, "R_Ready");
    EXPECT_EQ(ItemRate, 0);
    EXPECT_EQ(WallRate, 101);
    // The page and the choices are kept for the next visit.
    EXPECT_EQ(Menu().MenuPage, 1);
    EXPECT_EQ(Menu().ItemChoice, 0);
}

// No entry of the rate table is 40, so activation finds no match and choice 2 stands. Enter then
// stores that choice's rate, 50, over the 40.
TEST_P(MenuTest, AChoiceIsKeptWhenItsRateIsInNoTable) {
    Menu().ItemChoice = 2;
    ItemRate = 40;
    PressAndRun(R_Menu(), 13, 2);
    EXPECT_EQ(ItemRate, 50);
}

// The order of the queued keys matters: key 113 changes the item choice on page 1 but the sound on
// page 0, so the page switch has to come between the two presses. The item rate staying at 67
// shows that Esc drops the new choice.
TEST_P(MenuTest, EscSavesSpeedAndSoundButNoRate) {
    const std::filesystem::path cfg = std::filesystem::path(SignedDataDir()) / kConfigFileName;
    std::filesystem::remove(cfg);
    Menu().MenuPage = 1;
    static int flips;
    flips = 0;
    const int status = RunUntilHandOver(R_Menu(), 10, [](int flip) {
        flips = flip;
        if (flip == 1) {
            plat::QueueKeyEvent({true, 113});  // item choice, page 1
            plat::QueueKeyEvent({true, 118});  // to page 0
            plat::QueueKeyEvent({true, 112});  // speed 12 to 11
            plat::QueueKeyEvent({true, 113});  // sound on
        }
        if (flip == 2) plat::QueueKeyEvent({true, 27});
    });
    EXPECT_EQ(status, 0);
    // Esc is queued at flip 2, and the program must end before it flips again.
    EXPECT_EQ(flips, 2);
    EXPECT_EQ(ItemRate, 67);
    std::ifstream in(cfg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ConfigFileText(11, True));
    EXPECT_EQ(Primary, nullptr);  // the flip chain was given back first
    std::filesystem::remove(cfg);
}

TEST_P(MenuTest, AFailedSaveStillQuitsAndSaysSo) {
    const std::filesystem::path cfg = std::filesystem::path(SignedDataDir()) / kConfigFileName;
    std::filesystem::remove(cfg);
    // A directory under the config file's name makes opening it for writing fail. It stays empty,
    // so the plain remove at the end can delete it.
    std::filesystem::create_directory(cfg);  // nothing can be written there
    ::testing::internal::CaptureStderr();
    const int status = PressAndRun(R_Menu(), 27, 5);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("could not be saved"), std::string::npos) << err;
    EXPECT_NE(err.find(cfg.string()), std::string::npos) << err;
    EXPECT_NE(err.find("(it is a folder)"), std::string::npos) << err;  // and why
    EXPECT_TRUE(std::filesystem::is_directory(cfg));
    std::filesystem::remove(cfg);
}

TEST(MenuHeader, RoundNumbers) {
    const std::pair<int32_t, const char*> cases[] = {{0, "ROUND  000"},  {9, "ROUND  009"},   {10, "ROUND  010"},
                                                     {99, "ROUND  099"}, {100, "ROUND  100"}, {1234, "ROUND  1234"}};
    // Numbers are padded with zeros to three digits, and longer ones are written in full, not cut:
    // 9 gives 009 and 1234 stays 1234.
    for (auto [n, text] : cases) EXPECT_EQ(RoundHeaderText(n), text);
}

TEST_P(MenuTest, RoundHeaderOnScreen) {
    RoundNo = 1234;
    RunUntilHandOver(R_Menu(), 1);
    EXPECT_EQ(At(348, 0).text, "ROUND  1234");
    EXPECT_EQ(At(348, 0).slot, 15);
}

// Records palette entry 19 after each of 50 flips, which covers two whole cycles of 22 and the
// start of a third.
TEST_P(MenuTest, GlowCyclesEvery22Frames) {
    static std::vector<plat::PaletteEntry> seen;
    // The vector is static and outlives the test, so the run at the other height would otherwise
    // start with these 50 entries in it.
    seen.clear();
    RunUntilHandOver(R_Menu(), 50, [](int) { seen.push_back(Palette->entries[19]); });
    ASSERT_EQ(seen.size(), 50u);
    for (size_t i = 0; i < seen.size(); ++i) {
        // The counter is 1 on the first frame and back at 0 on frame 22. Level 170 therefore lasts
        // eight counts (0 to 7), and 210 and 255 last seven each (8 to 14 and 15 to 21).
        const int counter = int(i + 1) % 22;
        const uint8_t level = counter <= 7 ? 170 : counter <= 14 ? 210 : 255;
        EXPECT_EQ(seen[i].red, level) << i + 1;
        EXPECT_EQ(seen[i].green, level) << i + 1;
        EXPECT_EQ(seen[i].blue, 0) << i + 1;
    }
    // A new visit starts the cycle again.
    RunUntilHandOver(R_Menu(), 1);
    // Frame 50 left the counter at 6, so without a restart this frame would have made it 7.
    EXPECT_EQ(Menu().GlowCounter, 1);
}

// The tally, on the rows of the names.
class TallyTest : public MenuTest {
protected:
    // The players' icons are stacked in the sheet's first column, 16 pixels each: player 3's is
    // the tile from y 32 to 48.
    plat::Rect Icon(int player) const { return {0, 16 * (player - 1), 16, 16 * player}; }
    int RowY(int player) const { return Top() + 40 + 16 * (player - 1); }
    // Compares the screen with the icon in the sprite sheet itself. The sheet is loaded on first
    // use and kept for the later calls.
    bool IconAt(int x, int player) {
        static std::unique_ptr<plat::Surface> sheet;
        if (!sheet) sheet = LoadBitmapSurface(SignedDataDir() + "/spr_R.bmp");
        return ShowsTile(x, RowY(player), *sheet, Icon(player), kGreen);
    }
    // The number of icons in the player's row, from x 168 on.
    int RowIcons(int player) {
        int n = 0;
        while (168 + 16 * n + 16 <= 640 && IconAt(168 + 16 * n, player)) ++n;
        return n;
    }
};

INSTANTIATE_TEST_SUITE_P(BothHeights, TallyTest, ::testing::Values<int16_t>(40, 0),
                         [](const auto& tp) { return tp.param == 0 ? "Lines400" : "Lines480"; });

// Draws the menu with given wins and winners, then checks for each player the winner's marker at x
// 32, the number of icons and the count that follows them.
TEST_P(TallyTest, MarkersAndWinRows) {
    struct Case {
        const char* name;
        int32_t wins[4];
        VBool winner[4];
        int icons[4];
        const char* count[4];  // the count after the icons, "" for none
    };
    // With 30 wins the icons give way to a count: 27 icons end at x 600 and two digits end at 632.
    // With 100 wins a third digit costs one more icon. A winner value of 1 draws no marker, since
    // True is -1, and negative wins draw nothing.
    const Case cases[] = {
        {"program start", {0, 0, 0, 0}, {False, False, False, False}, {0, 0, 0, 0}, {"", "", "", ""}},
        {"red won, three wins", {1, 3, 0, 2}, {False, True, False, False}, {1, 3, 0, 2}, {"", "", "", ""}},
        {"a draw", {1, 3, 0, 2}, {False, False, False, False}, {1, 3, 0, 2}, {"", "", "", ""}},
        {"only -1 is set", {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {"", "", "", ""}},
        {"a full row", {29, 0, 0, 30}, {False, False, False, True}, {29, 0, 0, 27}, {"", "", "", "30"}},
        {"40 and more", {40, 100, 0, -3}, {True, False, False, False}, {27, 26, 0, 0}, {"40", "100", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScreens(Top());
        for (int i = 0; i < 4; ++i) {
            Wins[i] = c.wins[i];
            RoundWinner[i] = c.winner[i];
        }
        RunUntilHandOver(R_Menu(), 1);
        for (int p = 1; p <= 4; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(IconAt(32, p), c.winner[p - 1] == True);
            EXPECT_EQ(RowIcons(p), c.icons[p - 1]);
            const int after = 168 + 16 * c.icons[p - 1];
            // After 29 icons the next glyph would end at 648, past the edge, so there is nothing
            // to read. In shorter rows the text must equal the count, or be empty where none is
            // due.
            if (after + 16 <= 640) {
                EXPECT_EQ(ReadFontText(after, RowY(p)).text, c.count[p - 1]);
            }
        }
    }
}

// Up to 29 wins are shown as icons alone. Above that, icons and digits share the 29 places: 27 + 2
// for 30, 26 + 3 for 999, and 19 + 10 for the largest 32-bit number.
TEST(TallyRow, WhatFitsInTheRow) {
    const std::pair<int32_t, WinRow> cases[] = {
        {-1, {0, false}}, {0, {0, false}},   {29, {29, false}},
        {30, {27, true}}, {999, {26, true}}, {2147483647, {19, true}},
    };
    for (auto [wins, row] : cases) {
        EXPECT_EQ(WinRowFor(wins).icons, row.icons) << wins;
        EXPECT_EQ(WinRowFor(wins).count, row.count) << wins;
    }
}

}  // namespace
