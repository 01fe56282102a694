// The battle frame: background and bands, the arena's tiles, the blink
// pulse, the frame-rate measurement and the banner, on back-buffer pixels.
#include <gtest/gtest.h>

#include "app/media/display.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "battle/round_setup.h"
#include "battle_fixture.h"
#include "platform/display.h"
#include "platform/random.h"
#include "rules_now.h"

namespace {

using namespace battle_test;

// Draws battle frames on a headless display and compares the back buffer with tiles, bands and
// text worked out here. FrameTest runs its tests for both screen heights: SetUp opens the display,
// fixes the seed and sets up a round, after which a test edits Battle() or View() and calls
// DrawMap or BltEvents. The rate format and the blink are tested as plain functions, while the
// frame-rate and screen tests run R_Battle itself through RunBattleFrames and read the state it
// leaves.
class FrameTest : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override {
        OpenBattleDisplay(GetParam());
        plat::SetFixedSeed(4242);
        g_Start();
    }
    void TearDown() override {
        plat::SetFixedSeed(std::nullopt);
        SetAfterFlipHook(nullptr);
    }
    int16_t Top() const { return GetParam(); }
    int Height() const { return Top() == 0 ? 400 : 480; }

    // Clears the border as well as the inside but leaves players and bomb numbers as the set-up
    // made them.
    void EmptyArena() {
        BattleState& s = Battle();
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 35; ++x) s.Terrain(x, y) = s.Item(x, y) = 0;
    }
};

INSTANTIATE_TEST_SUITE_P(BothHeights, FrameTest, ::testing::Values<int16_t>(40, 0),
                         [](const auto& tp) { return tp.param == 0 ? "Lines400" : "Lines480"; });

const plat::Rect kTerrainTile[4] = {{}, {0, 0, 16, 16}, {16, 0, 32, 16}, {32, 0, 48, 16}};
// Indexed by item number. Item 4 sits one sheet row higher, at 96, so the columns do not follow
// the numbers: item 5 is in column 3.
const plat::Rect kItemTile[8] = {{},
                                 {0, 112, 16, 128},
                                 {16, 112, 32, 128},
                                 {32, 112, 48, 128},
                                 {64, 96, 80, 112},
                                 {48, 112, 64, 128},
                                 {64, 112, 80, 128},
                                 {80, 112, 96, 128}};

TEST_P(FrameTest, DrawMapCopiesTerrainUnkeyedAndItemsKeyed) {
    EmptyArena();
    BattleState& s = Battle();
    for (int t = 1; t <= 3; ++t) s.Terrain(t, 1) = static_cast<int16_t>(t);
    for (int i = 1; i <= 7; ++i) s.Item(i, 3) = static_cast<int16_t>(i);
    s.Terrain(10, 5) = 1;  // a wall that also holds an item
    s.Item(10, 5) = 6;
    s.Terrain(12, 5) = 4;  // values no tile belongs to
    s.Item(12, 5) = 8;
    s.Terrain(13, 5) = -1;
    s.Item(13, 5) = -1;
    FillBackBuffer(kGreen);
    DrawMap();

    // Cell to pixel: cell (10, 5) with top 40 starts at (200, 120).
    auto at = [&](int x, int y) { return std::pair{40 + 16 * x, Top() + 16 * y}; };
    for (int t = 1; t <= 3; ++t) {
        auto [px, py] = at(t, 1);
        // Unkeyed: the tile's entry 0 pixels must arrive as 0 and not leave green showing.
        EXPECT_TRUE(ShowsTile(px, py, *View().TileSheet, kTerrainTile[t], kGreen, false)) << "terrain " << t;
    }
    for (int i = 1; i <= 7; ++i) {
        auto [px, py] = at(i, 3);
        EXPECT_TRUE(ShowsTile(px, py, *View().SpriteSheet, kItemTile[i], kGreen)) << "item " << i;
    }
    // The item over the wall: wall pixels show through the item's key.
    auto [wx, wy] = at(10, 5);
    // Both signed tiles have their entry 0 pixels at (7, 7) and (15, 15), so 0 is expected there;
    // green would mean the wall was not copied whole.
    bool itemOverWall = true;
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            const uint8_t item = View().SpriteSheet->Row(kItemTile[6].top + v)[kItemTile[6].left + u];
            const uint8_t wall = View().TileSheet->Row(v)[u];
            itemOverWall &= BackBuffer->Row(wy + v)[wx + u] == (item != 0 ? item : wall);
        }
    EXPECT_TRUE(itemOverWall);
    // Cells 12 and 13 hold the values above and below the tile tables; the others are plain empty
    // cells.
    for (int x : {0, 11, 12, 13, 20}) {
        auto [px, py] = at(x, 5);
        EXPECT_TRUE(ShowsOnly(px, py, kGreen)) << "cell " << x << ",5 should be floor";
    }
}

TEST_P(FrameTest, FrameHasGreenBodyBlackBandsAndEveryCell) {
    BattleState& s = Battle();
    // 7 is neither the green nor the black expected below, so an unpainted pixel is caught.
    FillBackBuffer(7);
    BltEvents(SampleFrameInput());
    const plat::Surface& bb = *BackBuffer;
    // Top band, bottom band (480 lines only) and the green between.
    const int bannerTop = Top() == 0 ? 390 : 470;
    for (int y = 0; y < bannerTop; ++y) {
        // With top 0 neither condition can hold, so the 400-line frame has no bands. With top 40
        // they cover rows 0 to 39 and 440 on.
        const bool band = y < Top() || (Top() == 40 && y >= 440);
        const bool field = y >= Top() && y < Top() + 368;  // playfield and status lines
        for (int x : {0, 20, 39, 600, 639}) {
            // Beside the field only columns 0 to 15 and 624 to 639 are checked as background, so
            // 20, 39 and 600 are skipped in these rows.
            if (field && x >= 16 && x < 624) continue;
            ASSERT_EQ(bb.Row(y)[x], band ? 0 : kGreen) << x << "," << y;
        }
    }
    // Every cell of the arena shows its terrain tile.
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 35; ++x) {
            const int t = s.Terrain(x, y);
            const int px = 40 + 16 * x, py = Top() + 16 * y;
            bool player = false;
            for (int p = 1; p <= 4; ++p) player |= s.Man[p].X == x && s.Man[p].Y == y;
            if (player) continue;
            if (t == 0) {
                ASSERT_TRUE(ShowsOnly(px, py, kGreen)) << x << "," << y;
            } else {
                ASSERT_TRUE(ShowsTile(px, py, *View().TileSheet, kTerrainTile[t], kGreen, false)) << x << "," << y;
            }
        }
}

TEST_P(FrameTest, PlayersAreDrawnOverTheArena) {
    // A player standing on a wall that holds an item (a tunneller, say):
    // the arena comes first, so the player shows over both, the item's
    // keyed pixels over the wall and the wall through both keys.
    BattleState& s = Battle();
    s.Terrain(33, 17) = 1;
    s.Item(33, 17) = 3;
    BltEvents(SampleFrameInput());
    const int px = 40 + 16 * 33, py = Top() + 16 * 17;
    const ManRecord& m = s.Man[4];
    ASSERT_EQ(m.Direction, "↓");
    ASSERT_EQ(m.AnimFrame, 0);
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            const uint8_t man = View().SpriteSheet->Row(48 + v)[u];
            const uint8_t item = View().SpriteSheet->Row(kItemTile[3].top + v)[kItemTile[3].left + u];
            const uint8_t wall = View().TileSheet->Row(v)[u];
            // The topmost pixel that is not entry 0 wins: player, then item, then wall.
            const uint8_t want = man != 0 ? man : item != 0 ? item : wall;
            ASSERT_EQ(BackBuffer->Row(py + v)[px + u], want) << u << "," << v;
        }
}

TEST_P(FrameTest, BannerIsDrawnInWhiteAtItsLine) {
    View().FramesPerSecond = 59.875f;  // shown as 59.88
    FillBackBuffer(7);
    BltEvents(SampleFrameInput());
    EXPECT_EQ(BackBuffer->font.size, 6);
    EXPECT_EQ(BackBuffer->foreColor, plat::Rgb(255, 255, 255));

    // Render the expected line on its own and compare the banner's rows.
    const int y0 = Top() == 0 ? 390 : 470;
    // At 390 the line lies on green, at 470 inside the black bottom band that starts at 440.
    const uint8_t under = Top() == 0 ? kGreen : 0;
    plat::Surface ref = plat::MakeSurface(640, Height());
    std::fill(ref.pixels.begin(), ref.pixels.end(), under);
    // Palette and font are taken from the back buffer so that white maps to the same entry and the
    // glyphs have the same shape.
    ref.palette = BackBuffer->palette;
    ref.font = BackBuffer->font;
    ref.foreColor = plat::Rgb(255, 255, 255);
    ref.fontTransparent = true;
    const std::string text =
        Top() == 0 ? "<PYROKIT V01L93> 640*400*8  speed:59.88/sec" : "<PYROKIT V01L93> 640*480*8  speed:59.88/sec";
    plat::RenderText(ref, 0, y0, text);
    // Counts entry 15, the white of the text: two surfaces without any text would also be equal,
    // so equality alone proves little.
    int white = 0;
    for (int y = y0; y < Height(); ++y)
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(BackBuffer->Row(y)[x], ref.Row(y)[x]) << x << "," << y;
            white += ref.Row(y)[x] == 15;
        }
    EXPECT_GT(white, 50);  // the font was found and drew something
}

TEST(FrameRate, RateFormat) {
    struct Case {
        float rate;
        const char* text;
    };
    // Two decimals, no zero before the point, and the minus sign stays when the value rounds to
    // zero. Exact halves go to the even digit: 0.125 gives .12, 0.375 gives .38.
    const Case cases[] = {
        {0.0f, ".00"},   {0.75f, ".75"},       {60.0f, "60.00"},   {1.0f, "1.00"},
        {0.125f, ".12"}, {0.375f, ".38"},      {59.999f, "60.00"}, {123.456f, "123.46"},
        {0.004f, ".00"}, {-0.000347f, "-.00"}, {-60.0f, "-60.00"}, {-0.5f, "-.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatRate(c.rate), c.text) << c.rate;
}

TEST(FrameRate, BannerText) {
    struct Case {
        float rate;
        int16_t top;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 40, "<PYROKIT V01L93> 640*480*8  speed:.00/sec"},
        {0.75f, 40, "<PYROKIT V01L93> 640*480*8  speed:.75/sec"},
        {60.0f, 40, "<PYROKIT V01L93> 640*480*8  speed:60.00/sec"},
        {0.0f, 0, "<PYROKIT V01L93> 640*400*8  speed:.00/sec"},
        {60.0f, 0, "<PYROKIT V01L93> 640*400*8  speed:60.00/sec"},
    };
    for (const Case& c : cases) EXPECT_EQ(BannerText(c.rate, c.top), c.text);
}

TEST(Blink, RunsUpAndDownWithItsPulse) {
    ResetBattleState();
    // Blink 1, 2, ... 30, 29, ... 0, 1, ...: a period of 60 frames.
    int blink = 0;
    // A second, simple model of the blink: it turns at 30 and at 0, and each of these two values
    // lasts one frame.
    bool falling = false;
    for (int frame = 1; frame <= 150; ++frame) {
        if (falling) {
            if (--blink == 0) falling = false;
        } else if (++blink == 30) {
            falling = true;
        }
        const int pulse = StepBlink(Battle());
        ASSERT_EQ(Battle().FrameTiming.Blink, blink) << frame;
        // The pulse goes in steps of 85 by the new blink value: 9 gives 85, 10 and 19 give 170, 20
        // gives 255. A value gives the same pulse going up and going down.
        ASSERT_EQ(pulse, blink <= 9 ? 85 : blink <= 19 ? 170 : 255) << frame;
    }
    // Spot checks of the period.
    ResetBattleState();
    std::vector<int> seq;
    for (int i = 0; i < 61; ++i) {
        StepBlink(Battle());
        seq.push_back(Battle().FrameTiming.Blink);
    }
    EXPECT_EQ(seq[0], 1);
    EXPECT_EQ(seq[29], 30);
    EXPECT_EQ(seq[30], 29);
    EXPECT_EQ(seq[59], 0);
    EXPECT_EQ(seq[60], 1);
}

// Frame-rate readings after each flip of a run of the battle screen.
std::vector<float>& Rates() {
    // Static because the callback passed to RunBattleFrames is a plain function pointer and cannot
    // carry a vector.
    static std::vector<float> r;
    return r;
}
void RecordRate() { Rates().push_back(View().FramesPerSecond); }

struct MeasureCase {
    double clockStart;
    float secondRate;  // measured in frame 61
};

class FrameRateRun : public ::testing::TestWithParam<MeasureCase> {
protected:
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
};

// At 60 frames a second 30 frames take 0.5 seconds. From 86399.25 the second measurement runs from
// 86399.75 to 0.25 after midnight, where the clock starts again, and 30 / -86399.5 is about
// -0.000347.
INSTANTIATE_TEST_SUITE_P(Clock, FrameRateRun,
                         ::testing::Values(MeasureCase{0.0, 60.0f}, MeasureCase{45000.0, 60.0f},
                                           // 23:59:59.25: the second measurement spans midnight
                                           MeasureCase{86399.25, 30.0f / (0.25f - 86399.75f)}));

TEST_P(FrameRateRun, MeasuresEveryThirtyFramesFromTheSecondOn) {
    OpenBattleDisplay(40, GetParam().clockStart);
    Rates().clear();
    EXPECT_EQ(RunBattleFrames(R_Battle(), 120, RecordRate), 0);
    ASSERT_EQ(Rates().size(), 120u);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Rates()[i], 0.0f) << "frame " << i + 1;
    // Frames 61 to 90 show the second measurement; 91 on a normal one again.
    const float second = GetParam().secondRate;
    // The tolerance is 2 percent of the expected rate: 1.2 for 60 but only about 0.000007 for the
    // midnight case, where a fixed one would accept 0.
    for (int i = 60; i < 90; ++i) ASSERT_NEAR(Rates()[i], second, std::abs(second) * 0.02f) << i + 1;
    for (int i = 90; i < 120; ++i) ASSERT_NEAR(Rates()[i], 60.0f, 1.0f) << i + 1;
    if (second < 0) {
        EXPECT_EQ(BannerText(Rates()[60], 40), "<PYROKIT V01L93> 640*480*8  speed:-.00/sec");
    }
    // 120 frames are four groups of 30, and the count stands at 30 after the last, not at 0.
    EXPECT_EQ(Battle().FrameTiming.FrameCount, 30);
}

TEST(BattleScreen, ActivationSetsUpTheRoundAndTheLabelFont) {
    OpenBattleDisplay(40);
    plat::SetFixedSeed(17);
    EXPECT_STREQ(R_Battle().Name(), "R_Battle");
    EXPECT_EQ(RunBattleFrames(R_Battle(), 3), 0);
    EXPECT_EQ(TextFont, (plat::FontSpec{"Terminal", 6, true, 255}));
    const BattleState& s = Battle();
    EXPECT_EQ(s.Man[4].X, 33);
    EXPECT_EQ(s.FrameTiming.FrameCount, 3);
    EXPECT_EQ(s.FrameTiming.Blink, 3);
    EXPECT_FALSE(View().SpriteSheet) << "closing the screen releases its sheets";
    // The next round carries the frame timing on.
    EXPECT_EQ(RunBattleFrames(R_Battle(), 2), 0);
    // 3 + 2: the second activation starts a new round but leaves the counters running.
    EXPECT_EQ(Battle().FrameTiming.FrameCount, 5);
    EXPECT_EQ(Battle().FrameTiming.Blink, 5);
    EXPECT_EQ(plat::ReseedCount(), 2u);  // one re-seed per round
    plat::SetFixedSeed(std::nullopt);

    // What was shown is the composed frame: background green through the
    // palette, black bands.
    const auto& shown = plat::ShownPixels();
    // Offsets are row * 640 + column: row 100, column 20 lies left of the arena, which starts at
    // 40, and row 20 lies in the top band.
    EXPECT_EQ(shown[100 * 640 + 20], 0x007100u);
    EXPECT_EQ(shown[20 * 640 + 20], 0u);
}

TEST(BattleScreen, EscapeLeavesForTheMenu) {
    OpenBattleDisplay(40);
    // Queued after OpenBattleDisplay, which resets the window system, and before the run.
    plat::QueueKeyEvent({true, 27});
    // The 50 flips are only an upper limit; the run ends when another screen is shown.
    EXPECT_EQ(RunBattleFrames(R_Battle(), 50), 0);
    EXPECT_EQ(FlipsLeft(), 50) << "Esc is noticed in the first frame, before its flip";
    EXPECT_EQ(HandedOverTo(), "R_Menu");
}

}  // namespace
