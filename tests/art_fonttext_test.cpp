// The bitmap font text and the logo, on real back-buffer pixels, drawn from
// the FONT.bmp the build made.
#include <gtest/gtest.h>

#include <string>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "platform/surface.h"

namespace {

constexpr uint8_t kFloor = 20;

class FontText : public testing::Test {
protected:
    void SetUp() override {
        PaletteEntries = GamePalette();
        Palette = CreatePalette(PaletteEntries);
        FontSurface = LoadBitmapSurface(std::string(PYROKIT_GAME_DIR) + "/FONT.bmp");
        AttachPalette(*FontSurface, Palette);
        SetColorKey(*FontSurface, 0, 0);
        back = plat::MakeSurface(640, 480);
        std::fill(back.pixels.begin(), back.pixels.end(), kFloor);
        BackBuffer = &back;
        ScreenTop = 0;
    }
    void TearDown() override {
        ReleaseDisplayObjects();
        ScreenTop = 0;
    }

    // What a keyed copy of the font rectangle at (left, top) leaves on the
    // floor: glyph pixels where the font has them, the floor elsewhere.
    testing::AssertionResult Shows(int x, int y, int left, int top, int w = 16, int h = 16) const {
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                uint8_t f = FontSurface->Row(top + v)[left + u];
                uint8_t want = f != 0 ? f : kFloor;
                uint8_t got = back.Row(y + v)[x + u];
                if (got != want)
                    return testing::AssertionFailure()
                           << "pixel (" << x + u << ", " << y + v << ") is " << int(got) << ", the font's (" << left + u
                           << ", " << top + v << ") gives " << int(want);
            }
        return testing::AssertionSuccess();
    }
    int DrawnPixels() const {
        int n = 0;
        for (uint8_t p : back.pixels) n += p != kFloor;
        return n;
    }

    plat::Surface back;
};

TEST_F(FontText, EachCharacterDrawsItsGlyph) {
    struct Case {
        const char* text;
        int left, row;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"7", 112, 0},
        {"9", 144, 0},
        {"-", 192, 0},
        {":", 208, 0},
        {";", 224, 0},
        {",", 240, 0},
        {".", 256, 0},
        {"←", 272, 0},
        {"↓", 288, 0},
        {"→", 304, 0},
        {"↑", 320, 0},
        {"A", 0, 1},
        {"M", 192, 1},
        {"Z", 400, 1},
        // Everything else, small letters first, is the one "unknown" glyph.
        {"a", 176, 0},
        {"z", 176, 0},
        {"@", 176, 0},
        {"[", 176, 0},
        {"_", 176, 0},
        {"ä", 176, 0},
        {"あ", 176, 0},
        {"漢", 176, 0},
        {"\xff", 176, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::fill(back.pixels.begin(), back.pixels.end(), kFloor);
        DrawFontText(c.text, 32, 48, 15, 0);
        EXPECT_TRUE(Shows(32, 48, c.left, 16 * c.row));
        EXPECT_GT(DrawnPixels(), 0);
    }
    // The blank draws nothing at all.
    std::fill(back.pixels.begin(), back.pixels.end(), kFloor);
    DrawFontText(" ", 32, 48, 15, 0);
    EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(FontText, GlyphsFollowEachOtherFromTheSlotsBand) {
    for (int slot = 15; slot <= 23; ++slot) {
        SCOPED_TRACE(slot);
        std::fill(back.pixels.begin(), back.pixels.end(), kFloor);
        // "←" is three bytes of UTF-8 but one position.
        DrawFontText("←B7", -8, 300, slot, 0);
        const int band = 32 * slot - 480;
        // Clipped at the left edge: only the glyph's right half shows.
        EXPECT_TRUE(Shows(0, 300, 272 + 8, band, 8, 16));
        EXPECT_TRUE(Shows(8, 300, 16, band + 16));
        EXPECT_TRUE(Shows(24, 300, 112, band));
    }
}

TEST_F(FontText, AColourFirstBecomesTheSlotsEntryAndIsUploaded) {
    // Even the empty text applies the colour.
    DrawFontText("", 0, 0, 17, plat::Rgb(10, 20, 30));
    EXPECT_EQ(PaletteEntries[17], (plat::PaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(Palette->entries[17], (plat::PaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(DrawnPixels(), 0);

    // Colour 0 leaves the slot as it is and uploads nothing.
    Palette->entries[3] = {1, 2, 3, 4};
    DrawFontText("1", 0, 0, 17, 0);
    EXPECT_EQ(PaletteEntries[17], (plat::PaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(Palette->entries[3], (plat::PaletteEntry{1, 2, 3, 4}));
}

TEST_F(FontText, TheSameColourAgainUploadsNothing) {
    DrawFontText("RED", 0, 0, 17, plat::Rgb(255, 0, 0));
    ASSERT_EQ(Palette->entries[17], (plat::PaletteEntry{255, 0, 0, 0}));

    // Change the display's entries behind the program's back: a second
    // identical call must leave them, since it uploads nothing.
    Palette->entries[2] = {9, 9, 9, 9};
    Palette->entries[17] = {8, 8, 8, 8};
    DrawFontText("RED", 0, 0, 17, plat::Rgb(255, 0, 0));
    EXPECT_EQ(Palette->entries[2], (plat::PaletteEntry{9, 9, 9, 9}));
    EXPECT_EQ(Palette->entries[17], (plat::PaletteEntry{8, 8, 8, 8}));

    // Only red, green and blue count: white in slot 15 is already there
    // (with flags 2), so nothing is stored and nothing uploaded.
    DrawFontText("A", 0, 0, 15, plat::Rgb(255, 255, 255));
    EXPECT_EQ(PaletteEntries[15].flags, 2);
    EXPECT_EQ(Palette->entries[2], (plat::PaletteEntry{9, 9, 9, 9}));

    // A new colour uploads entries 0 to 20 from the program's copy again.
    DrawFontText("RED", 0, 0, 17, plat::Rgb(254, 0, 0));
    EXPECT_EQ(Palette->entries[2], PaletteEntries[2]);
    EXPECT_EQ(Palette->entries[17], (plat::PaletteEntry{254, 0, 0, 0}));
}

TEST_F(FontText, SlotsAboveTwentyKeepTheirColourInTheProgramsCopyOnly) {
    DrawFontText("YELLOW", 504, 80, 23, plat::Rgb(255, 255, 0));
    EXPECT_EQ(PaletteEntries[23], (plat::PaletteEntry{255, 255, 0, 0}));
    EXPECT_EQ(Palette->entries[23], GamePalette()[23]);  // still black
    // The glyphs show the band's own yellow all the same.
    EXPECT_TRUE(Shows(504, 80, 24 * 16, 32 * 23 - 480 + 16));
}

TEST_F(FontText, ASlotOutsideTheNineBandsIsRefused) {
    for (int slot : {0, 14, 24, 255, -1, 100000}) {
        SCOPED_TRACE(slot);
        try {
            DrawFontText("A", 0, 0, slot, plat::Rgb(1, 2, 3));
            ADD_FAILURE() << "accepted";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.number, plat::err::InvalidParams);
        }
        EXPECT_EQ(PaletteEntries, GamePalette());
        EXPECT_EQ(DrawnPixels(), 0);
    }
}

TEST_F(FontText, LogoRowPairsOverlapByOnePixel) {
    DrawLogoRow(100, 60, "4512 4x5");
    // Tile i goes to x + 4i, plus 1 when i is even; blanks and unknown codes
    // draw nothing. An even tile and the odd one after it share a column.
    struct Spot {
        int x, left, top;
    };
    const Spot spots[] = {{101, 336, 0}, {104, 340, 0}, {109, 336, 4}, {112, 340, 4}, {120, 336, 0}, {128, 340, 0}};
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.x);
        const bool sharesRight = s.x == 101 || s.x == 109;
        if (sharesRight) {
            EXPECT_TRUE(Shows(s.x, 60, s.left, s.top, 3, 4));
            // The shared column: the later (odd) tile where it has ink.
            for (int v = 0; v < 4; ++v) {
                uint8_t odd = FontSurface->Row(s.top + v)[s.left + 4];
                uint8_t even = FontSurface->Row(s.top + v)[s.left + 3];
                uint8_t want = odd != 0 ? odd : even != 0 ? even : kFloor;
                EXPECT_EQ(back.Row(60 + v)[s.x + 3], want);
            }
        } else {
            const int from = (s.x == 104 || s.x == 112) ? 1 : 0;
            EXPECT_TRUE(Shows(s.x + from, 60, s.left + from, s.top, 4 - from, 4));
        }
    }
    int inside = 0;
    for (int y = 60; y < 64; ++y)
        for (int x = 101; x < 132; ++x) inside += back.Row(y)[x] != kFloor;
    EXPECT_EQ(DrawnPixels(), inside);
    EXPECT_GT(inside, 0);
}

TEST_F(FontText, TheLogoHasSevenRowsAtTheTopLeft) {
    ScreenTop = 0;
    DrawLogo();
    const plat::Surface at0 = back;
    std::fill(back.pixels.begin(), back.pixels.end(), kFloor);
    ScreenTop = 40;
    DrawLogo();
    // The same picture, 40 rows lower.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t want = y >= 40 ? at0.Row(y - 40)[x] : kFloor;
            ASSERT_EQ(back.Row(y)[x], want) << x << ", " << y;
        }
    // Rows at 0, 4, 9, 13, 18, 22 and 27; 53 to 56 codes of 4 pixels.
    const int rowTops[7] = {0, 4, 9, 13, 18, 22, 27};
    for (int y = 0; y < 40; ++y) {
        int row = -1;
        for (int r = 0; r < 7; ++r)
            if (y >= rowTops[r] && y < rowTops[r] + 4) row = r;
        int drawn = 0;
        for (int x = 0; x < 640; ++x) {
            if (at0.Row(y)[x] == kFloor) continue;
            ++drawn;
            EXPECT_LT(x, 4 * 56) << y;
        }
        if (row < 0) {
            EXPECT_EQ(drawn, 0) << "row " << y;
        } else if (y == rowTops[row]) {
            EXPECT_GT(drawn, 0) << "row " << y;
        }
    }
}

}  // namespace
