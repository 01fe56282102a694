// The title: its fade step, colours and timing, the edition frame, the hold,
// its keys (Esc quits, Enter and Space skip the fade), and what reaches the
// back buffer.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "platform/types.h"
#include "screens/title.h"
#include "screens_fixture.h"

namespace {

using namespace screens_test;

TEST(TitleFade, StepForEverySpeed) {
    const uint8_t table[18] = {80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int speed = 0; speed <= 255; ++speed)
        EXPECT_EQ(FadeStepFor(uint8_t(speed)), speed <= 17 ? table[speed] : 1) << speed;
}

TEST(TitleFade, ColoursAtTheBandEdges) {
    const std::pair<int32_t, uint32_t> edges[] = {
        {0, plat::Rgb(0, 0, 0)},       {255, plat::Rgb(255, 0, 0)}, {256, plat::Rgb(0, 1, 0)},
        {511, plat::Rgb(0, 255, 0)},   {512, plat::Rgb(0, 1, 1)},   {590, plat::Rgb(0, 50, 79)},
        {767, plat::Rgb(0, 163, 255)}, {768, plat::Rgb(1, 1, 0)},   {1023, plat::Rgb(255, 255, 0)},
    };
    for (auto [v, colour] : edges) {
        uint32_t c = 1;
        ASSERT_TRUE(FadeBandColour(v, c)) << v;
        EXPECT_EQ(c, colour) << v;
    }
    // Inside the blue band green is (v - 511) / 1.57 rounded: 79 / 1.57 is 50.3.
    for (int32_t v : {-1, 1024, 2048}) {
        uint32_t c = 7;
        EXPECT_FALSE(FadeBandColour(v, c)) << v;
        EXPECT_EQ(c, 7u);
    }
}

TEST(TitleFade, PhasesHandOverWithinOneFrame) {
    TitleState s;
    s.FadeStep = 8;
    s.FadeValue = 2040;
    uint32_t fore = 0;
    StepFade(s, fore);  // fade-in ends at 2048, the fade-out starts at 1023
    EXPECT_TRUE(s.FadeInDone);
    EXPECT_EQ(s.FadeValue, 1023);
    EXPECT_EQ(fore, plat::Rgb(255, 255, 0));

    s.FadeValue = 4;
    StepFade(s, fore);  // the fade-out reaches 0, the settle starts from 256
    EXPECT_TRUE(s.FadeOutDone);
    EXPECT_EQ(s.FadeValue, 248);
    EXPECT_EQ(fore, plat::Rgb(0, 248, 0));

    s.FadeValue = 136;
    StepFade(s, fore);
    EXPECT_TRUE(s.Finished);
    EXPECT_EQ(s.FadeValue, 113);
    EXPECT_EQ(fore, plat::Rgb(0, 113, 0));
}

// What each flip of the title showed.
struct Flip {
    std::string screen;
    bool editionFrame = false;  // anything drawn where the frame stands
    bool letters = false;       // anything drawn where the block letters stand
    bool black = true;          // every letter pixel black
    int32_t hold = 0;
};

bool AnyDrawn(int x0, int y0, int x1, int y1, bool* allBlack = nullptr) {
    bool any = false;
    for (int y = ScreenTop + y0; y < ScreenTop + y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t px = BackBuffer->Row(y)[x];
            if (px == kGreen) continue;
            any = true;
            const plat::PaletteEntry& e = Palette->entries[px];
            if (allBlack != nullptr && (e.red | e.green | e.blue) != 0) *allBlack = false;
        }
    return any;
}

std::vector<Flip> RunTitle(uint8_t speed, int16_t top) {
    OpenScreens(top);
    GameSpeed = speed;
    static std::vector<Flip>* out;
    std::vector<Flip> flips;
    out = &flips;
    RunUntilHandOver(R_Title(), 20000, [](int) {
        Flip f;
        f.screen = CurrentName();
        f.editionFrame = AnyDrawn(416, 336, 608, 352);
        f.letters = AnyDrawn(0, 48, 640, 160, &f.black);
        f.hold = TitleFadeState().HoldCount;
        out->push_back(f);
    });
    return flips;
}

TEST(TitleTiming, EditionFrameFadeLoopAndHold) {
    struct Case {
        uint8_t speed;
        int firstEdition, fadeFrames, holdFrames;
    };
    const Case cases[] = {{12, 342, 534, 61}, {9, 256, 399, 46}, {10, 256, 399, 51}, {1, 29, 45, 6}};
    for (int16_t top : {40, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "speed " << int(c.speed) << " top " << top);
            std::vector<Flip> flips = RunTitle(c.speed, top);
            ASSERT_EQ(int(flips.size()), c.fadeFrames + c.holdFrames + 1);
            int firstEdition = 0, fade = 0, hold = 0;
            for (size_t i = 0; i + 1 < flips.size(); ++i) {
                const Flip& f = flips[i];
                ASSERT_EQ(f.screen, "R_Title") << i + 1;
                if (f.editionFrame && firstEdition == 0) firstEdition = int(i) + 1;
                if (firstEdition != 0) {
                    EXPECT_TRUE(f.editionFrame) << i + 1;
                }
                (f.hold == 0 ? fade : hold) += 1;
                if (f.hold != 0) {
                    EXPECT_EQ(f.hold, hold) << i + 1;
                    EXPECT_FALSE(f.letters) << "hold frame " << hold;
                }
            }
            EXPECT_EQ(firstEdition, c.firstEdition);
            EXPECT_EQ(fade, c.fadeFrames);
            EXPECT_EQ(hold, c.holdFrames);
            EXPECT_EQ(flips.back().screen, "R_Menu");
            // The letters start black, show in colour midway and end in the
            // background's colour.
            EXPECT_TRUE(flips.front().letters && flips.front().black);
            EXPECT_TRUE(flips[size_t(c.fadeFrames / 2)].letters && !flips[size_t(c.fadeFrames / 2)].black);
            EXPECT_FALSE(flips[size_t(c.fadeFrames - 1)].letters);
        }
    }
}

TEST(TitleKeys, EscDuringTheFadeQuitsWithoutSaving) {
    OpenScreens(40);
    const std::filesystem::path cfg = std::filesystem::path(SignedDataDir()) / kConfigFileName;
    std::filesystem::remove(cfg);
    static bool stillTitle;
    stillTitle = false;
    const int status = RunUntilHandOver(R_Title(), 200, [](int flip) {
        if (flip == 10) {
            plat::QueueKeyEvent({true, 'A'});  // any key but Esc, Enter and Space does nothing
            plat::QueueKeyEvent({true, 9});
        }
        if (flip == 11) {
            stillTitle = CurrentName() == "R_Title";
            plat::QueueKeyEvent({true, 27});
        }
        ASSERT_LT(flip, 12) << "Esc did not quit";
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(stillTitle);
    EXPECT_FALSE(std::filesystem::exists(cfg));
}

TEST(TitleKeys, EnterOrSpaceSkipsTheFadeButNotTheHold) {
    // At speed 1 the fade is 45 frames and the hold 6.
    const struct {
        uint8_t key;
        int pressedAfter;  // flip
        int titleFlips;    // flips of the title before the next screen's first
    } cases[] = {{13, 10, 10}, {32, 10, 10}, {32, 44, 44}, {13, 47, 51}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << int(c.key) << " after flip " << c.pressedAfter);
        OpenScreens(40);
        GameSpeed = 1;
        static uint8_t key;
        static int pressedAfter, titleFlips;
        static std::string next;
        next.clear();
        key = c.key;
        pressedAfter = c.pressedAfter;
        titleFlips = 0;
        const int status = RunUntilHandOver(R_Title(), 100, [](int flip) {
            if (CurrentName() == "R_Title") titleFlips = flip;
            else next = CurrentName();
            if (flip == pressedAfter) {
                plat::QueueKeyEvent({true, key});
                plat::QueueKeyEvent({false, key});
            }
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(titleFlips, c.titleFlips);
        // A key of the hold waits for the menu, whose own Enter then acts.
        EXPECT_EQ(next, c.pressedAfter < 45 ? "R_Menu" : c.key == 13 ? "R_Ready" : "R_Menu");
    }
}

}  // namespace
