// The bitmap loader against files an editor wrote, and against broken ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/media/palette.h"
#include "platform/bitmap.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(PYROKIT_FIXTURES) + "/" + name; }

// A file that cannot be opened gives an empty vector and no exception, so code that goes on to use
// fixed offsets depends on the fixture being there.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores v low byte first, the byte order of BMP fields, whatever the host's own order. It
// overwrites in place and never grows d, so at + 3 must already be inside the vector: Put32(d, 46,
// 17) writes 17, 0, 0, 0 to bytes 46 to 49.
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& d, size_t at, uint16_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}

// The picture of tests/fixtures/make-fixtures.sh as game palette indices.
const char* const kRows[] = {"GGGGGGGGGGGGG", "GKKDDWWRRBBYS", "GKWRBYSDGGKWR",
                             "SYBRWDKGGRRBB", "WWWWWWKKKKKKD", "GRGBGYGSGDGKG"};

// With twoColours the picture is reduced to black and white: W, Y and S count as light and become
// entry 15, the other letters become entry 0.
uint8_t IndexOf(char c, bool twoColours) {
    if (twoColours) return (c == 'W' || c == 'Y' || c == 'S') ? 15 : 0;
    switch (c) {
        case 'K': return 0;
        case 'D': return 13;
        case 'W': return 15;
        case 'R': return 6;
        case 'B': return 4;
        case 'G': return 20;
        case 'Y': return 2;
        case 'S': return 14;
    }
    // Reached only by a letter the switch does not list; none of those in kRows get here.
    return 255;
}

// Goes through kRows top row first and left to right, with no padding between rows, giving 6 * 13
// = 78 indices that can be compared with Surface::pixels directly.
std::vector<uint8_t> Expected(bool twoColours) {
    std::vector<uint8_t> v;
    for (const char* row : kRows)
        for (const char* c = row; *c; ++c) v.push_back(IndexOf(*c, twoColours));
    return v;
}

// The 24-bit fixture rewritten as 32 bits a pixel, BI_RGB, with junk in the
// unused byte: the kind of file convert does not write but editors do.
std::vector<uint8_t> ThirtyTwoBitRgb() {
    std::vector<uint8_t> src = ReadFile(Fixture("pic-24bit.bmp"));
    // BMP rows are padded to a multiple of 4 bytes. Here 13 * 3 = 39 bytes round up to 40, so each
    // source row ends in one pad byte that must be stepped over.
    const int w = 13, h = 6, s24 = (w * 3 + 3) & ~3;
    // 54 bytes are the 14-byte file header and a 40-byte info header. The copied pixel offset and
    // compression fields stay valid, because the new pixels also start at byte 54.
    std::vector<uint8_t> d(src.begin(), src.begin() + 54);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &src[54 + y * s24 + x * 3];
            // A row is now 13 * 4 = 52 bytes, already a multiple of 4, so no padding is added.
            // Rows keep their stored order, so the copied height field still describes them.
            d.insert(d.end(), {p[0], p[1], p[2], uint8_t(0x5A)});
        }
    // The size fields are patched once all pixels are in: 54 + 6 * 52 = 366 bytes for the file and
    // 312 for the image.
    Put32(d, 2, uint32_t(d.size()));
    Put16(d, 28, 32);
    Put32(d, 34, uint32_t(d.size() - 54));
    return d;
}

TEST(ArtBitmap, EveryEditorVariantLoadsToTheSamePixels) {
    const plat::Palette& pal = GamePaletteObject();
    struct Case {
        const char* file;
        bool twoColours;
    };
    const Case cases[] = {
        {"pic-1bit.bmp", true},   {"pic-4bit.bmp", false},          {"pic-4bit-core.bmp", false},
        {"pic-8bit.bmp", false},  {"pic-8bit-v5.bmp", false},       {"pic-rle8.bmp", false},
        {"pic-24bit.bmp", false}, {"pic-24bit-topdown.bmp", false}, {"pic-32bit.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        plat::Surface s = plat::LoadBitmapFile(Fixture(c.file), pal);
        // The shape is checked apart from the pixels, since the flat pixel list alone could not
        // tell 13 x 6 from 6 x 13. The height must come out positive for the top-down file too.
        ASSERT_EQ(s.width, 13);
        ASSERT_EQ(s.height, 6);
        EXPECT_EQ(s.pixels, Expected(c.twoColours));
    }
    std::vector<uint8_t> d = ThirtyTwoBitRgb();
    EXPECT_EQ(plat::DecodeBitmap(d.data(), d.size(), pal, "rgb32").pixels, Expected(false));
}

// A 4 x 2, 4-bit file compressed by hand: ImageMagick writes no 4-bit runs.
std::vector<uint8_t> RunLength4() {
    // Red, green, blue for file entries 0 to 6. The order differs from the game palette's on
    // purpose: white is entry 3 here but 15 there, so indices passed through unmapped would fail
    // the test.
    const uint8_t colours[7][3] = {{0, 65, 165}, {255, 0, 0},  {0, 255, 0}, {255, 255, 255},
                                   {0, 0, 0},    {20, 20, 20}, {0, 113, 0}};
    const std::vector<uint8_t> runs = {2, 0x12, 0,    2,    2, 0,  // bottom row: 1 2, then jump over two pixels
                                       0, 0,                       // end of line
                                       0, 4,    0x34, 0x56,        // top row: four pixels given one by one
                                       0, 1};                      // end of picture
    // File header, info header and 16 palette entries of 4 bytes, 118 bytes in all. Entries 7 to
    // 15 stay zero and no pixel uses them.
    std::vector<uint8_t> d(14 + 40 + 16 * 4, 0);
    d[0] = 'B';
    d[1] = 'M';
    // Must be taken before the runs are appended: at this moment the size, 118, is exactly where
    // the pixel data will begin.
    Put32(d, 10, uint32_t(d.size()));
    Put32(d, 14, 40);
    Put32(d, 18, 4);
    Put32(d, 22, 2);
    Put16(d, 26, 1);
    Put16(d, 28, 4);
    Put32(d, 30, 2);  // 4-bit runs
    Put32(d, 34, uint32_t(runs.size()));
    for (int i = 0; i < 7; ++i) {
        // Palette entries are stored blue, green, red, then a zero byte, hence the reversed
        // component order.
        d[54 + 4 * i] = colours[i][2];
        d[55 + 4 * i] = colours[i][1];
        d[56 + 4 * i] = colours[i][0];
    }
    d.insert(d.end(), runs.begin(), runs.end());
    // The total size is only known now: 118 + 14 bytes of runs = 132.
    Put32(d, 2, uint32_t(d.size()));
    return d;
}

TEST(ArtBitmap, FourBitRunsAndJumps) {
    std::vector<uint8_t> d = RunLength4();
    // The top row's file entries 3 4 5 6 map by colour to 15, 0, 13 and 20, and the bottom row's 1
    // 2 to 6 and 8.
    plat::Surface s = plat::DecodeBitmap(d.data(), d.size(), GamePaletteObject(), "rle4");
    // Top row first; skipped pixels show the file's first colour (entry 5).
    EXPECT_EQ(s.pixels, (std::vector<uint8_t>{15, 0, 13, 20, 6, 8, 5, 5}));
}

TEST(ArtBitmap, OurOwnFileMapsToItselfAndBlackBecomesEntryZero) {
    const plat::Palette& pal = GamePaletteObject();
    plat::Surface s = plat::MakeSurface(7, 3);  // width 7: one pad byte a row
    // The 21 pixels take the values 0 to 20, so each of those entries has to survive the round
    // trip by its colour.
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(i % 23);
    std::vector<uint8_t> file = plat::EncodeBitmap8(s, pal);
    // Two headers, 256 palette entries of 4 bytes and three rows of 7 pixels padded to 8: 1102
    // bytes.
    ASSERT_EQ(file.size(), 14u + 40 + 1024 + 8 * 3);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[28], 8);  // bits a pixel
    plat::Surface back = plat::DecodeBitmap(file.data(), file.size(), pal, "own");
    EXPECT_EQ(back.pixels, s.pixels);

    // Black written at index 200 of the file still lands on entry 0, and a
    // repeated colour (255 shares 15's white) on the lowest index.
    s.pixels = {200, 255, 13, 20, 0, 15, 22, 200, 255, 13, 20, 0, 15, 22, 200, 255, 13, 20, 0, 15, 22};
    file = plat::EncodeBitmap8(s, pal);
    back = plat::DecodeBitmap(file.data(), file.size(), pal, "own");
    EXPECT_EQ(back.pixels[0], 0);
    EXPECT_EQ(back.pixels[1], 15);
    EXPECT_EQ(back.pixels[2], 13);
    EXPECT_EQ(back.pixels[6], 22);
}

TEST(ArtBitmap, MalformedFilesAreRefusedWithTheirNameAndReason) {
    const plat::Palette& pal = GamePaletteObject();
    const std::vector<uint8_t> p8 = ReadFile(Fixture("pic-8bit.bmp"));
    const std::vector<uint8_t> p4 = ReadFile(Fixture("pic-4bit.bmp"));
    const std::vector<uint8_t> rle = ReadFile(Fixture("pic-rle8.bmp"));
    const std::vector<uint8_t> p24 = ReadFile(Fixture("pic-24bit.bmp"));
    // The edits below write at fixed offsets, which an empty vector does not have, so a missing
    // fixture must stop the test here.
    ASSERT_FALSE(p8.empty());
    ASSERT_FALSE(rle.empty());
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // One way to break a good file: edit is applied to a copy of *base, and reason must occur in
    // the error message, which shows that the intended check refused it.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* base;
        Edit edit;
        const char* reason;  // a word of the message
    };
    // Start of the run data in the RLE fixture: 14 + 40 header bytes and 256 * 4 of palette.
    const size_t rleData = 1078;
    const Case cases[] = {
        {"empty", &p8, [](auto& d) { d.clear(); }, "empty"},
        {"not a bitmap", &p8, [](auto& d) { d[0] = 'P'; }, "BM"},
        {"cut in the header", &p8, [](auto& d) { d.resize(30); }, "truncated"},
        {"cut in the pixels", &p8,
         [](auto& d) {
             d.resize(d.size() - 10);
             // A stated size larger than the file is itself reported as "truncated", as the next
             // case shows. Setting it to 0 keeps that check from hiding the one on the pixels.
             Put32(d, 2, 0);
         },
         "truncated"},
        {"file size lies", &p8, [](auto& d) { Put32(d, 2, uint32_t(d.size() + 1)); }, "truncated"},
        {"header size lies", &p8, [](auto& d) { Put32(d, 14, 41); }, "header size"},
        {"header bigger than the file", &p24,
         [](auto& d) {
             // Headers would now end at 14 + 124 = 138, beyond the 100 bytes that are kept.
             Put32(d, 14, 124);
             d.resize(100);
             Put32(d, 2, 0);
         },
         "truncated"},
        {"offset past the end", &p8, [](auto& d) { Put32(d, 10, 5000); }, "offset"},
        {"offset inside the palette", &p8, [](auto& d) { Put32(d, 10, 60); }, "palette"},
        {"offset inside the headers", &p24, [](auto& d) { Put32(d, 10, 20); }, "headers"},
        {"width 0", &p8, [](auto& d) { Put32(d, 18, 0); }, "width"},
        {"negative width", &p8, [](auto& d) { Put32(d, 18, uint32_t(-13)); }, "width"},
        {"height 0", &p8, [](auto& d) { Put32(d, 22, 0); }, "height"},
        {"absurd width", &p8, [](auto& d) { Put32(d, 18, 20000); }, "absurd"},
        {"absurd height", &p8, [](auto& d) { Put32(d, 22, uint32_t(-20000)); }, "absurd"},
        {"absurd pixel count", &p8,
         [](auto& d) {
             // Each side is below the 20000 of the two cases above, but together they make
             // 256,000,000 pixels.
             Put32(d, 18, 16000);
             Put32(d, 22, 16000);
         },
         "absurd"},
        {"depth 7", &p8, [](auto& d) { Put16(d, 28, 7); }, "depth"},
        {"compression 4", &p8, [](auto& d) { Put32(d, 30, 4); }, "compression"},
        {"RLE8 at 4 bits", &p4, [](auto& d) { Put32(d, 30, 1); }, "compression"},
        {"palette longer than the depth allows", &p4, [](auto& d) { Put32(d, 46, 17); }, "palette"},
        {"pixel beyond a short palette", &p4, [](auto& d) { Put32(d, 46, 2); }, "palette has 2"},
        {"RLE run past the row", &rle, [=](auto& d) { d[rleData] = 17; }, "past the image"},
        {"RLE run past the last row", &rle,
         [=](auto& d) {
             // The escape 0, 2 jumps 0 right and 6 up, from row 0 to row 6 of an image whose rows
             // are 0 to 5. The one-pixel run 1, 0 that follows has no row to land in.
             d[rleData] = 0;
             d[rleData + 1] = 2;
             d[rleData + 2] = 0;
             d[rleData + 3] = 6;
             d[rleData + 4] = 1;
             d[rleData + 5] = 0;
         },
         "past the image"},
        {"RLE literal past the row", &rle,
         [=](auto& d) {
             // A literal of 200 pixels in a row of 13.
             d[rleData] = 0;
             d[rleData + 1] = 200;
         },
         "past the image"},
        {"RLE literal past the file", &rle,
         [](auto& d) {
             // Four data bytes remain: a literal of 10 pixels, which fits the row of 13, with only
             // two bytes behind it. Both size fields are cleared so that neither is refused first
             // as "truncated".
             d.resize(1078 + 4);
             d[1078] = 0;
             d[1079] = 10;
             Put32(d, 2, 0);
             Put32(d, 34, 0);
         },
         "past the end"},
        {"RLE stored top-down", &rle, [](auto& d) { Put32(d, 22, uint32_t(-6)); }, "top-down"},
        {"RLE size beyond the file", &rle, [](auto& d) { Put32(d, 34, 5000); }, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so one case's damage never reaches the next.
        std::vector<uint8_t> d = *c.base;
        c.edit(d);
        try {
            plat::DecodeBitmap(d.data(), d.size(), pal, "broken.bmp");
            ADD_FAILURE() << "accepted";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.number, plat::err::InvalidPicture);
            std::string msg = e.what();
            // rfind with position 0 can match only at the start, so this asks that the message
            // begin with the name given to DecodeBitmap.
            EXPECT_EQ(msg.rfind("broken.bmp: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
        }
    }
}

TEST(ArtBitmap, FilesThatCannotBeReadGiveTheirOwnErrorNumbers) {
    const plat::Palette& pal = GamePaletteObject();
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("pyrokit-art-" + std::to_string(::getpid()));
    // This also creates dir itself, which the empty file on the next line needs.
    fs::create_directories(dir / "FONT.bmp");  // a folder where a file should be
    std::ofstream((dir / "empty.bmp").string()).close();
    struct Case {
        std::string path;
        int32_t number;
    };
    const Case cases[] = {
        {(dir / "missing.bmp").string(), plat::err::FileNotFound},
        {(dir / "FONT.bmp").string(), plat::err::PathAccess},
        {(dir / "empty.bmp").string(), plat::err::InvalidPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            plat::LoadBitmapFile(c.path, pal);
            ADD_FAILURE() << "accepted";
        } catch (const plat::Error& e) {
            // The empty file can be opened, so it counts as a bad picture and not as a file error.
            EXPECT_EQ(e.number, c.number);
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
    // The loop uses only checks that carry on after a failure, so a wrong number or message still
    // leads to this cleanup.
    fs::remove_all(dir);
}

}  // namespace
