// The bitmaps the build made from assets/: their sizes and the palette
// rules the game's recolouring depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/media/palette.h"
#include "platform/bitmap.h"

namespace {

plat::Surface Load(const std::string& file) {
    // Our own files carry the game's palette, so loading maps every index
    // to itself and the pixels are the indices the sources gave.
    return plat::LoadBitmapFile(std::string(PYROKIT_GAME_DIR) + "/" + file, GamePaletteObject());
}

// Red, green and blue lightness of an entry, 0 to 255.
int Light(uint8_t index) {
    const plat::PaletteEntry& e = GamePalette()[index];
    return (299 * e.red + 587 * e.green + 114 * e.blue) / 1000;
}

TEST(ArtSheets, SizesHoldEveryRectangleTheGameCopies) {
    struct Case {
        const char* file;
        int width, height;
    };
    const Case cases[] = {{"FONT.bmp", 416, 288}, {"spr_R.bmp", 128, 152}, {"surf_r.bmp", 48, 16}, {"kop.bmp", 80, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        plat::Surface s = Load(c.file);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST(ArtSheets, PicturesUseNoEntryTheGameRecolours) {
    for (const char* file : {"spr_R.bmp", "surf_r.bmp", "kop.bmp"}) {
        SCOPED_TRACE(file);
        plat::Surface s = Load(file);
        std::set<int> used(s.pixels.begin(), s.pixels.end());
        for (int i : used) EXPECT_TRUE(i <= 15 || (i >= 20 && i <= 22)) << "entry " << i;
    }
}

TEST(ArtSheets, FontBandsInkWithTheirOwnEntry) {
    plat::Surface f = Load("FONT.bmp");
    const uint8_t fixedInk[4] = {8, 6, 4, 2};  // GREEN, RED, BLUE, YELLOW
    for (int slot = 15; slot <= 23; ++slot) {
        SCOPED_TRACE(slot);
        const uint8_t ink = slot <= 19 ? uint8_t(slot) : fixedInk[slot - 20];
        const int top = 32 * slot - 480;
        std::set<std::vector<uint8_t>> seen;
        for (int row = 0; row < 2; ++row)
            for (int left = 0; left < (row == 0 ? 336 : 416); left += 16) {
                std::vector<uint8_t> glyph;
                for (int v = 0; v < 16; ++v)
                    for (int u = 0; u < 16; ++u) {
                        uint8_t p = f.Row(top + 16 * row + v)[left + u];
                        ASSERT_TRUE(p == 0 || p == ink) << "(" << left + u << ", " << top + 16 * row + v << ")";
                        glyph.push_back(p);
                    }
                const bool blank = row == 0 && left == 160;
                const bool empty = std::count(glyph.begin(), glyph.end(), 0) == 256;
                EXPECT_EQ(empty, blank) << "glyph at " << left << ", row " << row;
                // No two glyphs alike: a reader can tell every character apart.
                if (!blank) {
                    EXPECT_TRUE(seen.insert(glyph).second) << "glyph at " << left << ", row " << row;
                }
            }
    }
}

TEST(ArtSheets, TheLogoTilesMakeOneDot) {
    plat::Surface f = Load("FONT.bmp");
    // "45" over "12", the odd column laid one pixel over the even one.
    for (int v = 0; v < 8; ++v) {
        const int top = v < 4 ? 0 : 4, y = top + v % 4;
        EXPECT_EQ(f.Row(y)[336 + 3], f.Row(y)[340]) << "the shared column, row " << v;
    }
    int ink = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 336; x < 344; ++x) ink += f.Row(y)[x] != 0;
    EXPECT_GT(ink, 30);
    // Round: the outer corners are transparent.
    EXPECT_EQ(f.Row(0)[336], 0);
    EXPECT_EQ(f.Row(0)[343], 0);
    EXPECT_EQ(f.Row(7)[336], 0);
    EXPECT_EQ(f.Row(7)[343], 0);
}

TEST(ArtSheets, KeyCapsLookTheSameKeyedOrNotAndCarryWhiteLabels) {
    plat::Surface s = Load("spr_R.bmp");
    struct Cap {
        const char* name;
        int left, width;
    };
    for (const Cap& c : {Cap{"wide", 0, 70}, Cap{"small", 70, 22}}) {
        SCOPED_TRACE(c.name);
        for (int y = 128; y < 150; ++y)
            for (int x = c.left; x < c.left + c.width; ++x) {
                uint8_t p = s.Row(y)[x];
                ASSERT_NE(p, 0) << "a keyed copy would let the screen through at " << x << ", " << y;
                // Where the labels go (3 to 19 down, from 3 across), the face
                // is dark enough for white text.
                if (y >= 131 && y < 147 && x >= c.left + 3 && x < c.left + c.width - 3) {
                    EXPECT_LT(Light(p), 100) << x << ", " << y;
                }
            }
    }
}

TEST(ArtSheets, EachPlayerWearsItsColour) {
    plat::Surface s = Load("spr_R.bmp");
    // The suit's main entry of GREEN, RED, BLUE and YELLOW.
    const uint8_t suit[4] = {12, 11, 10, 9};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        for (int col = 0; col < 8; ++col) {
            std::map<uint8_t, int> count;
            for (int y = 16 * p; y < 16 * p + 16; ++y)
                for (int x = 16 * col; x < 16 * col + 16; ++x) ++count[s.Row(y)[x]];
            count.erase(0);
            count.erase(13);
            auto most =
                std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; });
            ASSERT_NE(most, count.end());
            EXPECT_EQ(most->first, suit[p]) << "column " << col;
        }
    }
}

}  // namespace
