// System-font text on real pixels: the faces fontconfig resolves, the
// half-width and full-width cells the title's 80 columns rely on, one
// colour only, and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/surface.h"

namespace {

// Draws text on small 8-bit surfaces and judges the result by counting and comparing palette
// indices. The three values here are distinct, so a pixel tells whether it is untouched, filled as
// text background or covered by a glyph. Canvas prepares a surface, Drawn renders one string on
// it, and Count and InkBox measure what came out. Metrics from Describe and TextWidth are checked
// against those same pixels. The list of font directories is shared by the process, so the last
// test, which empties it, also sets it back.
constexpr uint8_t kBack = 0xEE, kFill = 10, kFore = 200;

// The fields are face name, size in points, bold and character set; 128 is the Japanese one.
const plat::FontSpec kGothic{"ＭＳ ゴシック", 12, false, 128};
const plat::FontSpec kTerminal{"Terminal", 12, true, 255};

// Entry n is grey level n, so a text colour of 200,200,200 has an exact match at index 200 and the
// tests can compare indices directly.
std::shared_ptr<plat::Palette> Greys() {
    auto p = std::make_shared<plat::Palette>();
    for (int i = 0; i < 256; ++i) p->entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

// The surface starts as kBack, which is neither the text colour nor the fill colour, so any write
// shows.
plat::Surface Canvas(int32_t w, int32_t h, const plat::FontSpec& font, bool transparent = true) {
    plat::Surface s = plat::MakeSurface(w, h);
    std::fill(s.pixels.begin(), s.pixels.end(), kBack);
    s.palette = Greys();
    s.font = font;
    s.fontTransparent = transparent;
    s.foreColor = plat::Rgb(kFore, kFore, kFore);
    s.fillColor = plat::Rgb(kFill, kFill, kFill);
    return s;
}

plat::Surface Drawn(const plat::FontSpec& font, std::string_view text, int32_t x = 0, int32_t y = 0, int32_t w = 96,
                    int32_t h = 24) {
    plat::Surface s = Canvas(w, h, font);
    plat::RenderText(s, x, y, text);
    return s;
}

int Count(const plat::Surface& s, uint8_t v) { return int(std::count(s.pixels.begin(), s.pixels.end(), v)); }

// The limits start reversed, so the first ink pixel sets all four. Without ink, left stays greater
// than right, so callers check that something was drawn.
struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // inclusive
};
Box InkBox(const plat::Surface& s) {
    Box b;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.Row(y)[x] == kFore) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(SystemFont, JapaneseFaceResolvesToIPAGothicWithA16PixelCell) {
    const plat::FontSpec specs[] = {
        kGothic,
        {"ＭＳ ゴシック", 12, false, 0},  // named in Japanese: Japanese whatever the charset
        {"MS Gothic", 12, false, 0},
        {"No Such Face", 12, false, 128},  // the Japanese charset alone
    };
    for (const plat::FontSpec& spec : specs) {
        // The result is empty when no font is found, hence the ASSERT before it is used.
        auto face = plat::font::Describe(spec);
        ASSERT_TRUE(face) << spec.face;
        EXPECT_EQ(face->family, "IPAGothic") << spec.face;
        EXPECT_EQ(face->pixelSize, 16);
        EXPECT_EQ(face->height, 16);
        EXPECT_EQ(face->ascent, 14);
    }
}

TEST(SystemFont, PixelSizeIsPointsAt96Dpi) {
    struct Case {
        double points;
        int32_t pixels;
    } cases[] = {{12, 16}, {6, 8}, {16, 21}, {9, 12}, {7.5, 10}, {10.5, 14}, {0, 16}, {-4, 16}, {NAN, 16}};
    // Pixels are points times 96 / 72, rounded: 16 points give 21.33, so 21, and 7.5 give 10.
    // Zero, negative and NaN sizes fall back to 16 pixels, the same as 12 points.
    for (const Case& c : cases) {
        plat::FontSpec spec = kTerminal;
        spec.size = c.points;
        auto face = plat::font::Describe(spec);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->pixelSize, c.pixels) << c.points << " points";
    }
}

TEST(SystemFont, HalfWidthIs8AndFullWidthIs16Pixels) {
    struct Case {
        const char* ch;
        int32_t advance;
    } cases[] = {{"A", 8},  {"|", 8},   {"9", 8},   {"ｱ", 8},  // half-width katakana
                 {"■", 16}, {"卒", 16}, {"ア", 16}, {"━", 16}, {"┏", 16}, {"　", 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(plat::font::TextWidth(kGothic, c.ch), c.advance) << c.ch;
        // On the pixels: a pair is the one glyph and itself one advance on.
        const std::string two = std::string(c.ch) + c.ch;
        plat::Surface one = Drawn(kGothic, c.ch), pair = Drawn(kGothic, two);
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x) {
                // An ink pixel of the pair comes from the first glyph or from the same glyph one
                // advance further left: for "AA", column 10 is ink if "A" has ink at 10 or at 2.
                // The test on x comes first so that no column before the row's start is read.
                bool ink = one.Row(y)[x] == kFore || (x >= c.advance && one.Row(y)[x - c.advance] == kFore);
                ASSERT_EQ(pair.Row(y)[x] == kFore, ink) << c.ch << " at " << x << "," << y;
            }
    }
    // The title's lines are 80 columns wide, the edition frame 24.
    EXPECT_EQ(plat::font::TextWidth(kGothic, std::string(52, ' ') + "┃2002 卒業生を送る版 ┃　　"), 640);
    // Twelve full-width characters make 24 columns. The row below adds up to the same: 2 for the
    // bar, 4 for the year, 1, 14 for seven full-width characters, 1, and 2 for the closing bar.
    EXPECT_EQ(plat::font::TextWidth(kGothic, "┏━━━━━━━━━━┓"), 24 * 8);
    EXPECT_EQ(plat::font::TextWidth(kGothic, "┃2002 卒業生を送る版 ┃"), 24 * 8);
}

TEST(SystemFont, TransparentTextWritesOnlyTheForeColourInsideItsCell) {
    for (const plat::FontSpec& spec : {kGothic, kTerminal}) {
        const std::string text = "Ag■卒|";
        plat::Surface s = Drawn(spec, text, 3, 2, 120, 30);
        const int w = plat::font::TextWidth(spec, text), h = plat::font::Describe(spec)->height;
        // Makes sure there is real ink, since the checks after it would also hold for a nearly
        // blank surface.
        EXPECT_GT(Count(s, kFore), 30) << spec.face;
        // The two counts cover the whole surface, so there are no blended edge pixels and no fill
        // colour.
        EXPECT_EQ(Count(s, kFore) + Count(s, kBack), s.width * s.height) << spec.face;
        Box b = InkBox(s);
        EXPECT_GE(b.left, 3);
        EXPECT_GE(b.top, 2);
        EXPECT_LT(b.right, 3 + w);
        EXPECT_LT(b.bottom, 2 + h);
    }
}

TEST(SystemFont, OpaqueTextFillsItsCellFirst) {
    const std::string text = "Ag■";
    // The transparent drawing serves as the mask of the glyph pixels for the opaque one.
    plat::Surface clear = Drawn(kGothic, text, 5, 4, 64, 28);
    plat::Surface opaque = Canvas(64, 28, kGothic, false);
    plat::RenderText(opaque, 5, 4, text);
    const int w = plat::font::TextWidth(kGothic, text);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inCell = x >= 5 && x < 5 + w && y >= 4 && y < 4 + 16;
            // Ink comes first, then the fill inside the cell, and outside the cell the surface
            // keeps its old value.
            uint8_t want = clear.Row(y)[x] == kFore ? kFore : inCell ? kFill : kBack;
            ASSERT_EQ(opaque.Row(y)[x], want) << x << "," << y;
        }
}

TEST(SystemFont, LetterAStandsOnTheBaselineInItsCell) {
    plat::Surface s = Drawn(kGothic, "A", 10, 20, 40, 40);
    Box b = InkBox(s);
    ASSERT_GT(Count(s, kFore), 0);
    EXPECT_GE(b.left, 10);
    EXPECT_LT(b.right, 18);
    // At least 5 by 8 pixels, so a stray dot cannot pass for the letter.
    EXPECT_GE(b.right - b.left + 1, 5);
    EXPECT_GE(b.bottom - b.top + 1, 8);
    EXPECT_GE(b.top, 20);
    // The baseline lies ascent (14) rows below y: "A" ends just above it,
    // "_" hangs in the two rows of descent below it.
    EXPECT_LE(b.bottom, 20 + 14 - 1);
    // The cell covers rows 20 to 35 and the baseline is at 34, so the letter's lowest row must be
    // 31, 32 or 33.
    EXPECT_GE(b.bottom, 20 + 14 - 3);
    Box underscore = InkBox(Drawn(kGothic, "_", 10, 20, 40, 40));
    EXPECT_GE(underscore.top, 20 + 14);
    EXPECT_LT(underscore.bottom, 20 + 16);
}

TEST(SystemFont, TextIsClippedToTheSurface) {
    // The small surface is a window onto the large one: it must show exactly
    // that part of the same text, wherever the text lies against its edges.
    const std::string text = "Ag■卒|";
    const int32_t tx = 40, ty = 20;
    // The text is 56 pixels wide and starts at 40, so it fits here without being cut.
    plat::Surface large = Drawn(kGothic, text, tx, ty, 160, 60);
    struct Window {
        int32_t x, y, w, h;
    } windows[] = {
        {45, 25, 20, 8},   // inside the text
        {30, 10, 20, 20},  // text enters from the right and bottom
        {80, 28, 40, 30},  // text leaves at the left and top
        {0, 0, 160, 60},   // all of it
        {35, 22, 5, 5},    // left of the text
        {50, 30, 1, 1},
    };
    for (const Window& win : windows) {
        // Moving the text by minus the window's origin gives the same view: for the window at
        // 45,25 the text starts at -5,-5, partly off the surface.
        plat::Surface small = Drawn(kGothic, text, tx - win.x, ty - win.y, win.w, win.h);
        for (int y = 0; y < win.h; ++y)
            for (int x = 0; x < win.w; ++x)
                ASSERT_EQ(small.Row(y)[x], large.Row(y + win.y)[x + win.x])
                    << "window " << win.x << "," << win.y << " at " << x << "," << y;
    }
    // Far off the surface in every direction: nothing drawn, nothing touched.
    for (auto [x, y] : {std::pair{INT32_MIN, 0}, {INT32_MAX, 0}, {0, INT32_MIN}, {0, INT32_MAX}, {-1000, -1000}}) {
        // Opaque, so that the filling of the cell has to be clipped as well as the glyphs.
        plat::Surface s = Canvas(16, 16, kGothic, false);
        // At INT32_MAX the text's right or lower edge does not fit in 32 bits, and still no pixel
        // may change.
        plat::RenderText(s, x, y, text);
        EXPECT_EQ(Count(s, kBack), 256) << x << "," << y;
    }
}

TEST(SystemFont, BoldByTheBoldFaceOrByThickening) {
    // "Terminal" is a fixed-pitch face with a bold face of its own.
    auto terminal = plat::font::Describe(kTerminal);
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(terminal->boldFace);
    EXPECT_FALSE(terminal->emboldened);
    // In a fixed-pitch face the narrow "i" advances as far as the wide "W".
    EXPECT_EQ(plat::font::TextWidth(kTerminal, "i"), plat::font::TextWidth(kTerminal, "W"));
    EXPECT_EQ(plat::font::TextWidth(kTerminal, "iiii"), plat::font::TextWidth(kTerminal, "WWWW"));

    // IPAGothic has no bold: thickened, still on its 8-pixel columns.
    plat::FontSpec bold = kGothic;
    bold.bold = true;
    auto gothic = plat::font::Describe(bold);
    ASSERT_TRUE(gothic);
    EXPECT_EQ(gothic->family, "IPAGothic");
    EXPECT_TRUE(gothic->emboldened);
    // 8 + 8 + 16: thickening adds ink but no width, otherwise bold text would leave its columns.
    EXPECT_EQ(plat::font::TextWidth(bold, "Ag■"), 32);
    plat::Surface thin = Drawn(kGothic, "Ag■"), thick = Drawn(bold, "Ag■");
    EXPECT_GT(Count(thick, kFore), Count(thin, kFore));
    for (size_t i = 0; i < thin.pixels.size(); ++i) {
        // Each ink pixel of the thin text must still be ink in the thick one, so thickening just
        // adds pixels.
        if (thin.pixels[i] != kFore) continue;
        ASSERT_EQ(thick.pixels[i], kFore) << i;
    }
}

TEST(SystemFont, MalformedTextDrawsWhatItCan) {
    plat::Surface a = Drawn(kGothic, "A");
    // 0xFF is never valid in UTF-8, and 0xC3 announces a second byte that the string does not
    // have.
    plat::Surface bad = Drawn(kGothic, "A\xFF\xC3");
    // Just the first 8 columns are compared, so whatever stands in for the broken bytes is left
    // open.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(bad.Row(y)[x], a.Row(y)[x]);
    EXPECT_EQ(Count(Drawn(kGothic, ""), kBack), 96 * 24);
}

TEST(SystemFont, WithoutAnyFontNothingIsDrawnAndItIsSaidOnce) {
    // An empty list means no fonts at all, unlike std::nullopt below, which brings the usual
    // directories back.
    plat::font::UseFontDirectories(std::vector<std::string>{});
    testing::internal::CaptureStderr();
    plat::Surface s = Canvas(32, 32, kGothic, false);
    plat::RenderText(s, 0, 0, "A");
    plat::RenderText(s, 0, 16, "B");
    // Another face must not bring the message out a second time.
    s.font = kTerminal;
    plat::RenderText(s, 0, 0, "C");
    std::string err = testing::internal::GetCapturedStderr();
    // Even the opaque background is left out, so the surface stays as it was.
    EXPECT_EQ(Count(s, kBack), 32 * 32);
    EXPECT_FALSE(plat::font::Describe(kGothic));
    EXPECT_EQ(plat::font::TextWidth(kGothic, "A"), 0);
    size_t first = err.find("no font");
    EXPECT_NE(first, std::string::npos) << err;
    // A second search from just past the first hit must find nothing.
    EXPECT_EQ(err.find("no font", first + 1), std::string::npos) << err;

    // Later tests need the fonts again. The drawing after this also shows that the failed lookup
    // was not kept.
    plat::font::UseFontDirectories(std::nullopt);
    EXPECT_GT(Count(Drawn(kGothic, "A"), kFore), 0);
}

}  // namespace
