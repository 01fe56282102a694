// Error descriptions and the operating-system query of start-up.
#include <gtest/gtest.h>

#include <set>

#include "app/media/display.h"
#include "app/start/errortext.h"
#include "app/start/startup.h"
#include "platform/display.h"
#include "platform/os.h"
#include "platform/types.h"
#include "screens/title.h"

namespace {

TEST(ErrorText, TheRowsAsTheyStand) {
    // Keys are written unsigned for the hexadecimal codes and cast to the signed number the
    // function takes. Plain 5 and 0x88760005 are separate rows with different texts, so a lookup
    // must use the whole number and not its low half.
    const std::pair<uint32_t, const char*> rows[] = {
        {0, "エラーは発生してません"},
        {5, "メソッドに渡された1つ以上のパラメータが正しくありません。"},
        {7, "DirectDrawが処理を行うのに十分なメモリがありません｡"},
        {0x80004001u, "サポートされてない処理です｡"},
        {0x80004005u, "未定義のエラー状態です｡"},
        {0x88760005u, "オブジェクトはすでに初期化されています｡"},
        {0x8876017Cu, "DirectDrawが処理を行うのに十分なディスプレイ メモリがありません｡"},
    };
    for (auto [key, text] : rows) EXPECT_EQ(DirectDrawErrorText(static_cast<int32_t>(key)), text) << key;
}

TEST(ErrorText, NumbersNotInTheTable) {
    // A number without a row gets a fixed text followed by the number in signed decimal.
    EXPECT_EQ(DirectDrawErrorText(53), "例外エラーです｡ 53");
    EXPECT_EQ(DirectDrawErrorText(-1), "例外エラーです｡ -1");
    EXPECT_EQ(DirectDrawErrorText(13), "例外エラーです｡ 13");
    // A display code the table leaves out, shown as the signed number it is.
    EXPECT_EQ(DirectDrawErrorText(static_cast<int32_t>(0x88760001u)), "例外エラーです｡ -2005532671");
}

TEST(ErrorText, AllKeysInTableOrderEachWithItsOwnText) {
    std::vector<uint32_t> expected = {0, 5, 7, 0x80004001u, 0x80004005u, 0x800401F0u};
    // These are the low halves of the display codes; adding 0x88760000 gives the key. For instance
    // 380 is 0x17C, so it becomes 0x8876017C, a row the first test checks by its text.
    for (uint32_t code :
         {5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160, 170, 180, 205, 210, 212, 215,
          220, 222, 225, 230, 240, 250, 255, 260, 280, 290, 310, 316, 317, 320, 330, 335, 340, 350, 360, 380,
          382, 384, 387, 400, 410, 420, 430, 435, 440, 450, 460, 470, 480, 490, 510, 520, 537, 540})
        expected.push_back(0x88760000u + code);
    for (uint32_t code = 561; code <= 592; ++code) expected.push_back(0x88760000u + code);
    for (uint32_t code : {600, 601, 620, 630, 640, 660, 680, 690, 695, 699}) expected.push_back(0x88760000u + code);
    // 6 plain keys, 58 listed codes, 32 from the run 561 to 592 and 10 more make 106. The check
    // guards this test's own list before it is held against the table.
    ASSERT_EQ(expected.size(), 106u);

    auto table = ErrorTextTable();
    ASSERT_EQ(table.size(), expected.size());
    // A set drops duplicates, so its size equals the table's only if no two rows share a text. A
    // row copied without changing its text would show here.
    std::set<std::string> texts;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(table[i].number), expected[i]) << "row " << i;
        // Looks each row up by its own number, so the search and the table must agree on every
        // row.
        EXPECT_EQ(DirectDrawErrorText(table[i].number), table[i].text);
        texts.insert(table[i].text);
    }
    EXPECT_EQ(texts.size(), table.size());
}

TEST(ErrorText, DisplayCallsFailWithTheNumberOfWhatWentWrong) {
    // The error path shows the description of the number: it must be the
    // one for the failure, not for some other.
    plat::DisplayOptions o;
    o.headless = true;
    plat::OpenDisplay(o);
    CreateDisplayObject();
    // Takes a plain function pointer, so the lambdas passed in may capture nothing. Only
    // `plat::Error` is turned into text; another exception leaves the helper and fails the test. A
    // call that succeeds yields "no error", which matches none of the expected texts.
    auto describe = [](void (*call)()) {
        try {
            call();
        } catch (const plat::Error& e) {
            return DirectDrawErrorText(e.number);
        }
        return std::string("no error");
    };
    // The display object exists but no cooperative level has been set, so the flip chain must be
    // refused for want of exclusive mode.
    EXPECT_EQ(describe([] { CreateFlipChain(); }), "排他モードが必要な処理ですが、排他モードではありません｡");
    // Two unsupported modes, one with 16 as its third argument and one with a width of zero, must
    // give the same description.
    EXPECT_EQ(describe([] { SetDisplayMode(640, 480, 16, 0, 0); }), "このディスプレイ モードはサポートされていません｡");
    EXPECT_EQ(describe([] { SetDisplayMode(0, 480, 8, 0, 0); }), "このディスプレイ モードはサポートされていません｡");
    // The objects go before the display they were made on is closed; the fixture's `TearDown`
    // keeps the same order.
    ReleaseDisplayObjects();
    plat::CloseDisplay();
}

TEST(PlatformId, AsksTheSystemOnlyOnce) {
    // The record is global and may still be filled by an earlier test. Emptied, it forces the
    // first call to query the system.
    PlatformRecord = {};
    const int before = plat::VersionQueryCount();
    EXPECT_EQ(GetPlatformId(), 2);
    EXPECT_EQ(plat::VersionQueryCount(), before + 1);
    EXPECT_EQ(PlatformRecord.info.size, 276u);
    EXPECT_EQ(PlatformRecord.filled, True);
    EXPECT_EQ(GetPlatformId(), 2);
    // Still one above the starting count after two calls, so the second answer came from the
    // record. Comparing with `before` keeps the test independent of queries made earlier in the
    // process.
    EXPECT_EQ(plat::VersionQueryCount(), before + 1);
}

TEST(PlatformId, AKeptRecordIsAnsweredFromMemory) {
    // Whatever the queries gave the first time is what every later call sees.
    PlatformRecord = {};
    PlatformRecord.filled = True;
    // The system query gives 2 in the test above, so an answer of 1 can only come from this
    // record.
    PlatformRecord.info.platformId = 1;
    const int before = plat::VersionQueryCount();
    EXPECT_EQ(GetPlatformId(), 1);
    EXPECT_EQ(plat::VersionQueryCount(), before);
    // Clears the invented answer, which later callers in this process would otherwise be given.
    PlatformRecord = {};
}

}  // namespace

// Start-up in this process, headless, with a data folder of our own.
#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/start/options.h"
#include "app_support.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

// Runs start-up inside the test process, where settings, display, windows, options and program
// folder are process-wide. `SetUp` points them at a private folder and `TearDown` undoes that,
// even after a failed assertion, so that the next test starts afresh.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // Speed 9 and sound off, so the test can tell that the values came from this file.
        apptest::WriteFile(data_ / "Pyrokit.cfg", "V01L93\r\n 9 \r\nFalse\r\n");
        plat::Surface font = plat::MakeSurface(16, 16);
        std::vector<uint8_t> bytes = plat::EncodeBitmap8(font, GamePaletteObject());
        apptest::WriteFile(data_ / "FONT.bmp", std::string(bytes.begin(), bytes.end()));
        RunOptions o;
        o.display.headless = true;
        SetRunOptions(o);
        // Must be read before the next line replaces it; `TearDown` puts it back.
        savedDir_ = ProgramDir();
        SetProgramDir(data_.path());
    }
    void TearDown() override {
        ReleaseDisplayObjects();
        plat::CloseDisplay();
        plat::ResetWindowSystem();
        ResetProgramState();
        SetRunOptions({});
        SetProgramDir(savedDir_);
    }
    apptest::TempDir data_;
    std::string savedDir_;
};

TEST_F(StartUp, LeavesTheSettingsDisplayObjectsAndDrawingStateAsTheGameNeedsThem) {
    Main({}, R_Title());
    EXPECT_EQ(GameSpeed, 9);
    EXPECT_EQ(SoundOn, False);
    EXPECT_EQ(ScreenTop, 40);
    // The settings file holds only tag, speed and sound, so these five values have to be set by
    // start-up itself.
    EXPECT_EQ(WallRate, 67);
    EXPECT_EQ(ItemRate, 67);
    EXPECT_EQ(StartStrength, 4);
    EXPECT_EQ(HardWallPattern, 4);
    EXPECT_EQ(KickMode, 1);

    EXPECT_TRUE(Title.loaded);
    // Start-up leaves the title loaded but not yet shown.
    EXPECT_FALSE(Title.visible);
    EXPECT_EQ(Title.caption, "PYROKIT");
    // Stops the test here if there is no display object, since the lines below dereference it.
    ASSERT_TRUE(dd);
    EXPECT_EQ(dd->cooperativeLevel, 83);
    EXPECT_EQ(dd->width, 640);
    EXPECT_EQ(dd->height, 480);

    ASSERT_NE(BackBuffer, nullptr);
    ASSERT_TRUE(Primary && FontSurface && Palette);
    // Compares handles, so the three surfaces must share one palette object; equal colours in
    // separate copies would not pass. The colours themselves are compared further down.
    EXPECT_EQ(Primary->palette, Palette);
    EXPECT_EQ(BackBuffer->palette, Palette);
    EXPECT_EQ(FontSurface->palette, Palette);
    EXPECT_EQ(Palette->entries, GamePalette());
    EXPECT_EQ(PaletteEntries, GamePalette());

    const plat::FontSpec expectedFont{"ＭＳ ゴシック", 12.0, false, 128};
    EXPECT_EQ(TextFont, expectedFont);
    EXPECT_EQ(BackBuffer->font, expectedFont);
    EXPECT_EQ(BackBuffer->foreColor, 45749u);
    EXPECT_TRUE(BackBuffer->fontTransparent);
    EXPECT_EQ(BackBuffer->fillColor, 31488u);
    EXPECT_EQ(BackBuffer->drawWidth, 1);
    EXPECT_TRUE(FontSurface->hasColorKey);
    // Low and high bounds are both 0, so the colour key covers the single value 0.
    EXPECT_EQ(FontSurface->colorKeyLow, 0);
    EXPECT_EQ(FontSurface->colorKeyHigh, 0);
}

TEST_F(StartUp, TheShortScreenAndQuitGameGivingTheScreenBack) {
    // Lower case here, while the program test passes "/R": either form must select the 400-row
    // screen.
    Main({"/r"}, R_Title());
    EXPECT_EQ(ScreenTop, 0);
    ASSERT_TRUE(dd);
    EXPECT_EQ(dd->height, 400);
    EXPECT_EQ(BackBuffer->height, 400);
    // `RunProgram` hands back the status the program would end with, so the test can go on and
    // inspect the display object after `QuitGame`.
    EXPECT_EQ(plat::RunProgram([] { QuitGame(); }), 0);
    EXPECT_EQ(dd->cooperativeLevel, 8);
    EXPECT_FALSE(dd->modeSet);
}

TEST_F(StartUp, AFailingStepTakesTheErrorPathWithStatusOne) {
    // `SetUp` wrote a good font; removing it makes start-up fail at a step that comes after the
    // display object was created, as the check on `dd` confirms.
    std::remove((data_ / "FONT.bmp").c_str());
    EXPECT_EQ(plat::RunProgram([] { Main({}, R_Title()); }), 1);
    ASSERT_TRUE(dd);
    EXPECT_FALSE(dd->modeSet);  // the display mode was given back
    EXPECT_FALSE(Title.visible);
}

}  // namespace

TEST(DataDir, AnInstalledProgramFindsItsDataUnderItsPrefixABuildBesideItself) {
    // `exe` is the program's folder. When it ends in the installed part, that part is swapped and
    // the prefix kept: /opt/x/ plus share/games/pyrokit. The match must begin at a whole folder
    // name with a path before it, so /x/mylib/games/pyrokit and the bare relative path come back
    // unchanged.
    struct Case {
        const char* exe;
        const char* data;
    } cases[] = {
        {"/usr/lib/games/pyrokit", "/usr/share/games/pyrokit"},
        {"/opt/x/lib/games/pyrokit", "/opt/x/share/games/pyrokit"},
        {"/home/ann/pyrokit/build/game", "/home/ann/pyrokit/build/game"},
        {"/usr/lib/pyrokit", "/usr/lib/pyrokit"},
        {"/x/mylib/games/pyrokit", "/x/mylib/games/pyrokit"},
        {"lib/games/pyrokit", "lib/games/pyrokit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataDirFor(c.exe, "lib/games/pyrokit", "share/games/pyrokit"), c.data) << c.exe;
}
