// The real program, run from another folder with its data elsewhere: what
// it shows, what it writes, how it ends and what it tells when it cannot
// start.
#include <gtest/gtest.h>

#include "app/media/palette.h"
#include "app_support.h"
#include "platform/bitmap.h"

namespace {

using apptest::Json;
using apptest::ParseJson;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::RunResult;
using apptest::TempDir;
using apptest::WriteFile;

// Three CRLF-ended lines: version tag, game speed, sound. The blanks round 12 belong to the test:
// the speed must still read as 12, and tests that compare the file afterwards expect these very
// bytes, blanks included.
const char* const kGoodConfig = "V01L93\r\n 12 \r\nTrue\r\n";

// A data folder with a settings file, a small font bitmap and the title's
// picture of our own.
struct DataDir {
    TempDir dir;
    // A null `config` leaves Pyrokit.cfg out and a false `font` leaves FONT.bmp out, so a test can
    // start from a folder that lacks either. The title's picture is written in every case.
    // `config` is read only during construction, so a temporary string's pointer will do.
    explicit DataDir(const char* config = kGoodConfig, bool font = true) {
        if (config != nullptr) WriteFile(dir / "Pyrokit.cfg", config);
        if (font) WriteFile(dir / "FONT.bmp", FontBytes());
        WriteFile(dir / "kop.bmp", BitmapBytes(80, 39));
    }
    // Pixels cycle through palette indices 0 to 22 (`i % 23`). At width 80 each row starts 11
    // indices further on than the one above, because 80 % 23 is 11, so neighbouring rows differ.
    static std::string BitmapBytes(int width, int height) {
        plat::Surface s = plat::MakeSurface(width, height);
        for (int i = 0; i < width * height; ++i) s.pixels[i] = static_cast<uint8_t>(i % 23);
        plat::Palette p{GamePalette()};
        std::vector<uint8_t> bytes = plat::EncodeBitmap8(s, p);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string FontBytes() { return BitmapBytes(32, 16); }
    // The common options come first and the test's own follow. The path points into this object's
    // folder, so the DataDir must outlive the run.
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> a{"--headless", "--data-dir", dir.path()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

std::array<int, 3> Rgb(int r, int g, int b) { return {r, g, b}; }

TEST(Program, TitleOnScreenAndInTheStateDump) {
    // `extra` holds the added arguments, `height` the expected picture height, and `top` the
    // picture row where the 400-row page begins.
    struct Height {
        std::vector<std::string> extra;
        int height, top;
    };
    for (const Height& h : {Height{{}, 480, 40}, Height{{"/R"}, 400, 0}}) {
        SCOPED_TRACE(h.height);
        DataDir data;
        TempDir work;
        // Relative output names land in the folder the child is started in, so they turn up under
        // `work` and not in the data folder.
        std::vector<std::string> more{"--frames", "3", "--screenshot", "3:out.png", "--state", "3:out.json"};
        more.insert(more.end(), h.extra.begin(), h.extra.end());
        RunResult r = RunGame(data.Args(more), work.path());
        ASSERT_EQ(r.status, 0) << r.err;

        apptest::Picture pic = apptest::ReadPng(work / "out.png");
        ASSERT_EQ(pic.width, 640);
        ASSERT_EQ(pic.height, h.height);
        // The bands, and the page's rows between the header and the block
        // letters and below the last line, where the title draws nothing.
        for (int y = 0; y < h.height; ++y) {
            // Page row for picture row y. In the 480-row picture y 60 is page row 20. The bands
            // there are y 0 to 39 and 440 to 479; the 400-row picture has none, since top is 0 and
            // y stops at 399.
            const int row = y - h.top;
            const bool band = y < h.top || y >= 440;
            // Skips page rows where the title may draw. Rows 20 to 43 and 388 to 399 stay in: with
            // top 40, y 427 is row 387 and is skipped, while y 428 is row 388 and is checked.
            if (!band && !(row >= 20 && row < 44) && row < 400 - 12) continue;
            // Two columns at either edge and one in the middle: enough to catch a page that is
            // shifted or too narrow without comparing whole rows.
            for (int x : {0, 1, 320, 638, 639})
                ASSERT_EQ(pic.At(x, y), band ? Rgb(0, 0, 0) : Rgb(0, 113, 0)) << x << "," << y;
        }

        Json j = ParseJson(ReadFile(work / "out.json"));
        EXPECT_EQ(j["frame"].integer(), 3);
        EXPECT_EQ(j["screen"].str(), "R_Title");
        const Json& s = j["settings"];
        EXPECT_EQ(s["ScreenTop"].integer(), h.top);
        EXPECT_EQ(s["GameSpeed"].integer(), 12);
        EXPECT_TRUE(s["SoundOn"].boolean());
        for (auto [key, value] : {std::pair{"WallRate", 67},
                                  {"ItemRate", 67},
                                  {"StartStrength", 4},
                                  {"HardWallPattern", 4},
                                  {"KickMode", 1}})
            EXPECT_EQ(s[key].integer(), value) << key;
        EXPECT_EQ(j["tally"]["Wins"].size(), 4u);
        EXPECT_FALSE(j["tally"]["RoundWinner"][0].boolean());
        EXPECT_EQ(j["tally"]["RoundNo"].integer(), 0);

        // Both lists have 256 rows. The first three values of a row are red, green and blue; the
        // `program` rows carry a fourth value, which must be 2 throughout.
        const Json& display = j["palette"]["display"];
        const Json& program = j["palette"]["program"];
        ASSERT_EQ(display.size(), 256u);
        ASSERT_EQ(program.size(), 256u);
        const auto& table = GamePalette();
        for (int i = 0; i < 256; ++i) {
            const int expected[3] = {table[i].red, table[i].green, table[i].blue};
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(display[i][c].integer(), expected[c]) << i;
                EXPECT_EQ(program[i][c].integer(), expected[c]) << i;
            }
            EXPECT_EQ(program[i][3].integer(), 2) << i;
        }
        // The loop above compares the dump with the table from `GamePalette()`, so a change to
        // that table would alter both sides alike. These literal numbers pin the table itself.
        EXPECT_EQ(display[20][1].integer(), 113);
        EXPECT_EQ(display[22][0].integer(), 255);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(display[23][c].integer(), 0);
    }
}

TEST(Program, EscOnTheTitleQuitsWithStatusZeroAndLeavesTheSettingsFile) {
    DataDir data;
    TempDir work;
    // Each script line is a frame number, a direction and a key; a line starting with # is a
    // comment. Press and release both fall in frame 2, and the trace must show the quit in that
    // same frame.
    WriteFile(work / "keys.txt", "# Esc in the second frame\n2 down ESC\n2 up ESC\n");
    // --frames only as a safety net: the trace tells which end it was.
    RunResult r = RunGame(data.Args({"--input", "keys.txt", "--trace", "trace.txt", "--frames", "50"}), work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // An exact match: the screen is entered once, in frame 1, and the quit line carries frame 2. A
    // run ended by `--frames` has no quit line, as the next test shows, so this text proves that
    // the key ended it.
    EXPECT_EQ(ReadFile(work / "trace.txt"), "1 screen R_Title\n2 quit\n");
    EXPECT_EQ(ReadFile(data.dir / "Pyrokit.cfg"), kGoodConfig);
}

TEST(Program, FramesEndsQuietly) {
    DataDir data;
    TempDir work;
    RunResult r = RunGame(data.Args({"--frames", "2", "--trace", "t.txt"}), work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work / "t.txt"), "1 screen R_Title\n");
    // Byte for byte as written, so a run that merely ends must not rewrite the settings, even with
    // equal values.
    EXPECT_EQ(ReadFile(data.dir / "Pyrokit.cfg"), kGoodConfig);
}

TEST(Program, AFileThatCannotBeWrittenIsReportedTheRunGoesOnAndEndsWithStatus1) {
    DataDir data;
    TempDir work;
    // The folder no-such does not exist under `work`, so both writes for frame 1 fail. The second
    // screenshot belongs to frame 2 and can succeed only if the run continued after those
    // failures.
    RunResult r = RunGame(data.Args({"--frames", "2", "--screenshot", "1:no-such/a.png", "--state", "1:no-such/a.json",
                                     "--screenshot", "2:ok.png"}),
                          work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no-such/a.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no-such/a.json"), std::string::npos) << r.err;
    // `ReadPng` throws when the file is missing or is no PNG, so this line also proves that the
    // picture was written.
    EXPECT_EQ(apptest::ReadPng(work / "ok.png").width, 640);
}

// One way to spoil the data folder. Besides null and "", the font may be the word "truncated",
// which selects the shortened bitmap; other text is written to FONT.bmp as it stands. Each string
// in `says` must occur in the error output.
struct StartFailure {
    const char* name;
    const char* config;  // null: no Pyrokit.cfg
    const char* font;    // null: no FONT.bmp; "" our good one
    std::vector<const char*> says;
};

TEST(Program, AGameThatCannotStartSaysWhyAndEndsNonZero) {
    const std::string font = DataDir::FontBytes();
    // The 32 by 16 picture has 512 pixels of one byte each, so 40 bytes cannot hold it, though
    // they begin like a real bitmap.
    const std::string truncated = font.substr(0, 40);
    const StartFailure cases[] = {
        {"no settings file", nullptr, "", {"Pyrokit.cfg", "エラー番号: 53", "エラーが発生しました。", "終了します。"}},
        {"speed not a number", "V01L93\r\nfast\r\nTrue\r\n", "", {"Pyrokit.cfg", "line 2", "エラー番号: 13"}},
        {"no font", kGoodConfig, nullptr, {"FONT.bmp", "エラー番号: 53", "↑の意味: 例外エラーです｡ 53"}},
        {"truncated font", kGoodConfig, "truncated", {"FONT.bmp", "エラー番号: 481"}},
        {"malformed font", kGoodConfig, "not a bitmap at all", {"FONT.bmp", "エラー番号: 481"}},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // The font is switched off here so that the case alone decides whether FONT.bmp exists and
        // what is in it.
        DataDir data(c.config, false);
        if (c.font != nullptr) {
            std::string bytes = std::string(c.font).empty()          ? font
                                : std::string(c.font) == "truncated" ? truncated
                                                                     : std::string(c.font);
            WriteFile(data.dir / "FONT.bmp", bytes);
        }
        TempDir work;
        RunResult r = RunGame(data.Args({"--frames", "3"}), work.path());
        EXPECT_NE(r.status, 0);
        // `RunGame` reports death by a signal as -1, which the check for non-zero alone would let
        // pass as a proper refusal.
        EXPECT_NE(r.status, -1) << "crashed";
        for (const char* s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
    }
}

TEST(Program, ASettingsFileOfAnotherVersionGetsTheMessageBox) {
    // The tag must match exactly: the first one differs only in letter case, the second only in
    // its last digit.
    for (const char* tag : {"v01l93", "V01L92"}) {
        DataDir data((std::string(tag) + "\r\n 12 \r\nTrue\r\n").c_str());
        TempDir work;
        RunResult r = RunGame(data.Args({"--frames", "3"}), work.path());
        EXPECT_EQ(r.status, 1) << tag;
        EXPECT_NE(
            r.err.find("PYROKIT: ファイル\"Pyrokit.cfg\"のバージョンが古いか新しいか、又は無効です。終わります。"),
            std::string::npos)
            << r.err;
        // And which copy it read.
        EXPECT_NE(r.err.find("\n" + data.dir / "Pyrokit.cfg"), std::string::npos) << r.err;
    }
}

TEST(Program, OptionsThatCannotBeUsedEndWithStatusTwoAndTheUsage) {
    DataDir data;
    TempDir work;
    WriteFile(work / "bad.txt", "1 down ESC\n2 sideways ESC\n");
    // Arguments, then the piece of the error output that names the culprit. Status 2 keeps these
    // apart from the 1 expected for an unwritable output file or a foreign settings file.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--frames", "zero"}, "--frames"},
        {{"--screen", "Menu"}, "--screen"},
        {{"--input", "bad.txt"}, "bad.txt:2: "},
        {{"--input", "missing.txt"}, "missing.txt"},
        // --frames only as a safety net: a run that took the folder would never end.
        {{"--input", ".", "--frames", "3"}, ".: the input script cannot be read"},
        {{"--trace", "no-such/t.txt"}, "no-such/t.txt"},
    };
    for (const auto& [args, says] : cases) {
        RunResult r = RunGame(data.Args(args), work.path());
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: pyrokit"), std::string::npos) << r.err;
    }
}

TEST(Program, HelpAndVersion) {
    TempDir work;
    // Neither call names a data folder or asks for headless, so both options must be answered
    // without them. The text is expected on standard output, not among the errors.
    RunResult help = RunGame({"--help"}, work.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--screenshot N:FILE"), std::string::npos);
    RunResult version = RunGame({"--version"}, work.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("V01L93"), std::string::npos);
}

TEST(Program, TheSameSeedAndKeysGiveTheSameDump) {
    DataDir data;
    TempDir a, b;
    // Both runs share the data folder and the exact arguments. Only the working folder differs,
    // which keeps the second s.json from overwriting the first.
    for (const TempDir* w : {&a, &b}) {
        RunResult r = RunGame(
            data.Args({"--seed", "42", "--clock", "12:00:00", "--frames", "4", "--state", "4:s.json"}), w->path());
        // A dump that cannot be written ends the run with status 1, so zero is required before the
        // two files are compared.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(ReadFile(a / "s.json"), ReadFile(b / "s.json"));
}

}  // namespace
