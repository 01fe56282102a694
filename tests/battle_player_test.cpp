// Drawing the players: walking tiles, the death tile and its hold, the mode
// time, and the four status lines with their slots and pulse colours.
#include <gtest/gtest.h>

#include "app/media/display.h"
#include "app/media/game_palette.h"
#include "app/settings/settings.h"
#include "battle/round_setup.h"
#include "battle_fixture.h"
#include "platform/display.h"
#include "platform/random.h"
#include "rules_now.h"

namespace {

using namespace battle_test;

// Draws players over a plain green back buffer and reads the pixels back, so that a tile, an empty
// cell or a line of text can be recognised in the picture. SetUp opens the display with the test's
// parameter as the arena's top line, sets up a round under a fixed seed and paints the background.
// The tests then write the fields of a ManRecord, call DrawManNow or DrawText_G once per frame,
// and check the picture together with the counters that drawing leaves in the record. Those
// counters carry over between calls, so cases that reuse a record set the ones they depend on
// first.
class PlayerTest : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override {
        OpenBattleDisplay(GetParam());
        plat::SetFixedSeed(1);
        g_Start();
        plat::SetFixedSeed(std::nullopt);
        FillBackBuffer(kGreen);
    }
    int16_t Top() const { return GetParam(); }
    ManRecord& Man(int p) { return Battle().Man[p]; }
    // Cells are 16 pixels square and the arena starts 40 pixels from the left: X = 1 gives 56.
    int CellX(int p) { return 40 + 16 * Man(p).X; }
    int CellY(int p) { return Top() + 16 * Man(p).Y; }
    bool ShowsSprite(int p, const plat::Rect& r) {
        return ShowsTile(CellX(p), CellY(p), *View().SpriteSheet, r, kGreen);
    }
    // One frame of player p as the loop draws it, on a fresh background.
    void Frame(int p) {
        // Without the refill, the tile of the frame before would still be in the buffer and an
        // empty cell could not be told from a drawn one.
        FillBackBuffer(kGreen);
        DrawManNow(p);
    }
};

// The parameter is the arena's top line: 40 on the 480-line screen, 0 on the 400-line one.
INSTANTIATE_TEST_SUITE_P(BothHeights, PlayerTest, ::testing::Values<int16_t>(40, 0),
                         [](const auto& tp) { return tp.param == 0 ? "Lines400" : "Lines480"; });

TEST_P(PlayerTest, WalkingTileByPlayerFacingAndFrame) {
    struct Case {
        const char* direction;
        int column;  // for AnimFrame 0
    };
    // Each facing owns two neighbouring columns of the sheet, one per AnimFrame, and each player
    // owns a row. Player 3 facing "↑" in frame 1 is column 4 + 1 = 5, row 2, the rectangle from
    // (80, 32) to (96, 48).
    const Case cases[] = {{"↓", 0}, {"←", 2}, {"↑", 4}, {"→", 6}};
    for (int p = 1; p <= 4; ++p)
        for (const Case& c : cases)
            for (int frame = 0; frame < 2; ++frame) {
                ManRecord& m = Man(p);
                m.Direction = c.direction;
                m.AnimFrame = static_cast<uint8_t>(frame);
                m.AnimCount = 0;
                m.StepWait = 200;  // no turn of the animation in this frame
                m.X = static_cast<uint8_t>(3 + 2 * p);
                m.Y = static_cast<uint8_t>(p + 4);
                Frame(p);
                const int n = c.column + frame;
                EXPECT_TRUE(ShowsSprite(p, {16 * n, 16 * (p - 1), 16 * n + 16, 16 * p}))
                    << "player " << p << " " << c.direction << " frame " << frame;
            }
}

TEST_P(PlayerTest, AnimationTurnsAtTheStepPaceOrEveryFrameWhenFast) {
    struct Case {
        const char* mode;
        uint8_t stepWait;
        bool dead;
        const char* frames;  // AnimFrame after each of 9 frames
    };
    // The digits show AnimFrame turning over once per StepWait frames: at 3 it flips in frames 3,
    // 6 and 9, at 2 in frames 2, 4, 6 and 8. FAST flips in each frame although its StepWait is 12.
    const Case cases[] = {
        {"NORMAL", 3, false, "001110001"},
        {"NORMAL", 1, false, "101010101"},
        {"FAST", 12, false, "101010101"},
        {"- DIE -", 2, true, "011001100"},  // the legs run on while dead
    };
    for (const Case& c : cases) {
        ManRecord& m = Man(2);
        m.Mode = c.mode;
        m.StepWait = c.stepWait;
        m.Dead = c.dead ? True : False;
        // The cases share player 2's record, so the counters start from zero again; a leftover
        // AnimCount would shift the whole pattern.
        m.DeathCount = 0;
        m.AnimCount = 0;
        m.AnimFrame = 0;
        std::string seen;
        for (int i = 0; i < 9; ++i) {
            Frame(2);
            seen += static_cast<char>('0' + m.AnimFrame);
        }
        EXPECT_EQ(seen, c.frames) << c.mode << " step " << int(c.stepWait);
    }
}

TEST_P(PlayerTest, DeadTileForThirtyStepsThenNothing) {
    for (uint8_t f : {uint8_t{12}, uint8_t{1}, uint8_t{20}}) {
        SetGameSpeed(f);
        TakeProgramSettings(Battle());
        ManRecord& m = Man(3);
        m.Dead = True;
        m.Mode = "- DIE -";
        m.DeathCount = 0;
        m.StepWait = f;
        // The hold grows with the game speed value: 360 frames at 12, 30 at 1 and 600 at 20. The
        // loop runs three frames longer to see the count stay put and the cell stay empty.
        const int hold = 30 * f;
        for (int frame = 1; frame <= hold + 3; ++frame) {
            Frame(3);
            if (frame <= hold) {
                ASSERT_EQ(m.DeathCount, frame);
                // The death tiles are the same for all players' rows to pick from here: column 5,
                // row 5 or 6 by AnimFrame. AnimFrame is read after the draw, so the tile must
                // match the value the frame ended with.
                const plat::Rect tile = m.AnimFrame == 0 ? plat::Rect{80, 80, 96, 96} : plat::Rect{80, 96, 96, 112};
                ASSERT_TRUE(ShowsSprite(3, tile)) << "f " << int(f) << " frame " << frame;
            } else {
                ASSERT_EQ(m.DeathCount, hold) << "held once complete";
                ASSERT_TRUE(ShowsOnly(CellX(3), CellY(3), kGreen)) << "f " << int(f) << " frame " << frame;
            }
        }
    }
}

TEST_P(PlayerTest, ModeTimeRunsOutToNormalAndTakesTheShield) {
    struct Case {
        uint8_t f;
        const char* mode;
        int16_t timer;
        int unit;  // frames per timer unit: floor(f * 5 / 2)
    };
    const Case cases[] = {{12, "SHEELD", 2, 30}, {13, "MUTEKI", 1, 32}, {1, "SHEELD", 3, 2}};
    for (const Case& c : cases) {
        SetGameSpeed(c.f);
        TakeProgramSettings(Battle());
        ManRecord& m = Man(1);
        // Starts from a blank record so that no tick or counter of the case before shortens the
        // first timer unit.
        m = BattleState::ManBlank;
        m.Mode = c.mode;
        m.ModeTimer = c.timer;
        m.Shield = True;
        m.ModeClass = 1;
        m.StepWait = c.f;
        m.Direction = "↓";
        // The frame in which the mode must end: 30 * 2 = 60, 32 * 1 = 32 and 2 * 3 = 6 for the
        // three cases.
        const int last = c.unit * c.timer;
        for (int frame = 1; frame < last; ++frame) {
            DrawManNow(1);
            // Integer division keeps the timer still within a unit. In the first case it reads 2
            // up to frame 29, 1 from frame 30 to 59, and the mode ends in frame 60.
            ASSERT_EQ(m.ModeTimer, c.timer - frame / c.unit) << frame;
            ASSERT_EQ(m.Shield, True) << frame;
        }
        // The last unit runs out in this one frame, and mode, timer, shield and tick must all
        // change together in it.
        DrawManNow(1);
        EXPECT_EQ(m.Mode, "NORMAL");
        EXPECT_EQ(m.ModeTimer, 0);
        EXPECT_EQ(m.Shield, False);
        EXPECT_EQ(m.ModeClass, 1) << "kept, though NORMAL does not use it";
        EXPECT_EQ(m.TimerTick, 0);
    }
}

TEST_P(PlayerTest, PlainModesKeepTheirTimer) {
    for (const char* mode : {"NORMAL", "- DIE -"}) {
        ManRecord& m = Man(4);
        m.Mode = mode;
        m.ModeTimer = 5;
        m.TimerTick = 0;
        for (int i = 0; i < 100; ++i) DrawManNow(4);
        EXPECT_EQ(m.ModeTimer, 5) << mode;
        // The tick goes on counting and wraps at 30 in these modes too, leaving 10 after 100
        // frames; it just takes nothing off the timer.
        EXPECT_EQ(m.TimerTick, 100 % 30) << mode;
    }
}

TEST_P(PlayerTest, StatusLinesReadBackWithTheirSlots) {
    struct Case {
        int p;
        const char* mode;
        uint8_t modeClass, bombs, power;
        int16_t timer;
        int modeSlot;
        const char* lines[4];
    };
    // Numbers are padded to two digits. The mode line's slot follows the class, except in NORMAL
    // and "- DIE -", which use slot 15 whatever the class: player 3 has class 3 and still expects
    // 15.
    const Case cases[] = {
        {1, "NORMAL", 0, 5, 7, 0, 15, {"NORMAL", "BOMB:05", "POW :07", "TIME:00"}},
        {2, "M.L.R.S", 2, 12, 32, 99, 19, {"M.L.R.S", "BOMB:12", "POW :32", "TIME:99"}},
        {3, "- DIE -", 3, 3, 10, 9, 15, {"- DIE -", "BOMB:03", "POW :10", "TIME:09"}},
        {4, "KICK", 4, 99, 1, 10, 16, {"KICK", "BOMB:99", "POW :01", "TIME:10"}},
    };
    for (const Case& c : cases) {
        ManRecord& m = Man(c.p);
        m.Mode = c.mode;
        m.ModeClass = c.modeClass;
        m.Bombs = c.bombs;
        m.Power = c.power;
        m.ModeTimer = c.timer;
        FillBackBuffer(kGreen);
        DrawText_G(c.p, Battle().Man[c.p], 170);
        // Each player has a column 160 pixels wide, with text starting at 16, 176, 336 and 496.
        const int x = 160 * c.p - 144;
        for (int line = 0; line < 4; ++line) {
            const ReadText r = ReadFontText(x, Top() + 304 + 16 * line);
            EXPECT_EQ(r.text, c.lines[line]) << "player " << c.p << " line " << line;
            // The three lower lines use a slot of the player's own, 20 for player 1 up to 23 for
            // player 4.
            EXPECT_EQ(r.slot, line == 0 ? c.modeSlot : 19 + c.p) << "player " << c.p << " line " << line;
        }
    }
}

TEST_P(PlayerTest, ModeWordPulsesInItsGroupColour) {
    struct Case {
        uint8_t modeClass;
        int pulse;
        int slot;
        uint8_t r, g, b;
    };
    // The pulse value is the strength of the group's colour: class 1 puts it in red, class 2 in
    // red and green, class 4 in green. Class 3 puts it in blue with a weaker green beside it, 54,
    // 108 and 161 for the three pulses.
    const Case cases[] = {
        {1, 85, 17, 85, 0, 0},     {1, 255, 17, 255, 0, 0},   {2, 170, 19, 170, 170, 0}, {3, 85, 18, 0, 54, 85},
        {3, 170, 18, 0, 108, 170}, {3, 255, 18, 0, 161, 255}, {4, 170, 16, 0, 170, 0},   {4, 255, 16, 0, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << int(c.modeClass) << " pulse " << c.pulse);
        ManRecord& m = Man(2);
        m.Mode = "HYPER";
        m.ModeClass = c.modeClass;
        FillBackBuffer(kGreen);
        DrawText_G(2, Battle().Man[2], c.pulse);
        EXPECT_EQ(ReadFontText(176, Top() + 304).slot, c.slot);
        const plat::PaletteEntry want{c.r, c.g, c.b, 0};
        EXPECT_EQ(PaletteEntries[c.slot], want);
        EXPECT_EQ(Palette->entries[c.slot], want) << "uploaded to the display";
        // The text so far is only in the back buffer; the flip brings it to the screen that
        // ShownPixels reads.
        Flip();
        // A body pixel of the first glyph on the screen.
        const uint32_t shown = plat::ShownPixels()[(Top() + 304 + 5) * 640 + 176 + 5];
        // Shown pixels are packed as 0xRRGGBB, so the colour 0, 54, 85 reads as 0x003655.
        EXPECT_EQ(shown, (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
    }
}

TEST_P(PlayerTest, PlainModesLeaveSlotFifteenAlone) {
    for (const char* mode : {"NORMAL", "- DIE -"}) {
        // The two palettes get different marker colours, so a write to either one, or a copy from
        // one to the other, would show.
        PaletteEntries[15] = {1, 2, 3, 0};
        Palette->entries[15] = {4, 5, 6, 0};
        ManRecord& m = Man(1);
        m.Mode = mode;
        m.ModeClass = 1;  // not consulted in these modes
        FillBackBuffer(kGreen);
        DrawText_G(1, Battle().Man[1], 255);
        EXPECT_EQ(ReadFontText(16, Top() + 304).slot, 15) << mode;
        EXPECT_EQ(PaletteEntries[15], (plat::PaletteEntry{1, 2, 3, 0}));
        EXPECT_EQ(Palette->entries[15], (plat::PaletteEntry{4, 5, 6, 0}));
        EXPECT_EQ(PaletteEntries[17], GamePalette()[17]) << "class 1's slot untouched";
    }
}

// The frame yields before each player's status lines; a key those yields
// bring in counts from the next frame, whose input is sampled at its first.
TEST_P(PlayerTest, StatusLinesYieldAndTheirKeysCountFromTheNextFrame) {
    const FrameInput sampled = SampleFrameInput();
    plat::QueueKeyEvent({true, 0x45});
    // A queued event does not count as held until a yield takes it in, which happens inside
    // BltEvents below.
    EXPECT_FALSE(plat::KeyHeld(0x45));
    const uint8_t y = Man(1).Y;
    BltEvents(sampled);
    EXPECT_TRUE(plat::KeyHeld(0x45));
    EXPECT_EQ(Man(1).Y, y) << "the frame ran on the input sampled before the key came";
    EXPECT_EQ(SampleFrameInput().players[0].bits, PlayerInput::Up);
}

TEST_P(PlayerTest, TimeLineCountsDownToNormal) {
    // 99 units at f = 12 last 99 x 30 frames: TIME:99 ... TIME:01, then
    // NORMAL and TIME:00.
    SetGameSpeed(12);
    TakeProgramSettings(Battle());
    ManRecord& m = Man(1);
    m.Mode = "FAST";
    m.ModeClass = 3;
    m.ModeTimer = 99;
    m.TimerTick = 0;
    // The text is drawn after the player, so the time line shows the timer as this same frame left
    // it.
    auto frame = [&] {
        FillBackBuffer(kGreen);
        DrawManNow(1);
        DrawText_G(1, Battle().Man[1], 85);
    };
    auto line = [&](int i) { return ReadFontText(16, Top() + 304 + 16 * i).text; };
    frame();
    EXPECT_EQ(line(3), "TIME:99");
    // Only the player's drawing moves the timer, so the frames between need no text. Frame 2939
    // has 97 full units behind it, 99 - 97 = 2, and frame 2940 completes the 98th.
    for (int i = 2; i < 2939; ++i) DrawManNow(1);
    frame();  // frame 2939
    EXPECT_EQ(line(3), "TIME:02");
    frame();  // frame 2940, the 98th unit
    EXPECT_EQ(line(3), "TIME:01");
    for (int i = 2941; i < 2970; ++i) DrawManNow(1);
    EXPECT_EQ(m.Mode, "FAST");
    frame();  // frame 2970
    EXPECT_EQ(line(0), "NORMAL");
    EXPECT_EQ(line(3), "TIME:00");
}

}  // namespace
