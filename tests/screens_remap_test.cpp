// The ready screen's remap (F5): the keys asked for player by player, the
// keys it refuses, what it saves, and the caps' labels of bound keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/settings/key_bindings.h"
#include "app/settings/own_settings.h"
#include "platform/keys.h"
#include "platform/utf8.h"
#include "screens/ready.h"
#include "screens/screen_parts.h"
#include "screens_fixture.h"

namespace {

using namespace screens_test;
namespace vk = plat::vk;

constexpr uint8_t kKeep = vk::Backspace;
// The default ready screen's frame (480 lines, the signed sheets of the
// tests): FNV-1a of the back buffer. It is the frame of before keys could
// be bound but for the legend of the screen's own keys (F1-4, F5, F6, F7)
// right of ENT and ESC; without it the hash was 13402104038070297210.
constexpr uint64_t kReadyFrameHash = 3517282030080939639ull;

class RemapTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenScreens(40);
        ResetOwnSettings();
        ApplyKeyBindings();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(Ini(), ec);
        ResetOwnSettings();
        ApplyKeyBindings();
    }
    static std::string Ini() { return SignedDataDir() + "/pyrokit.ini"; }

    // Runs the ready screen for `frames` frames, each key of `keys` pressed
    // and let go in a frame of its own from frame 2 on; true when it was
    // still the ready screen at the end.
    bool Run(const std::vector<uint8_t>& keys, int frames = 0) {
        static std::vector<uint8_t> script;
        script = keys;
        if (frames == 0) frames = int(keys.size()) + 3;
        RunUntilHandOver(R_Ready(), frames, [](int flip) {
            last_ = CurrentName();
            const size_t i = size_t(flip - 1);
            if (i < script.size()) {
                plat::QueueKeyEvent({true, script[i]});
                plat::QueueKeyEvent({false, script[i]});
            }
        });
        return last_ == "R_Ready";
    }
    static inline std::string last_;  // the screen of the last flip
    static std::vector<uint8_t> Keeping(std::vector<uint8_t> keys, size_t total = 21) {
        while (keys.size() < total) keys.push_back(kKeep);
        return keys;
    }
};

TEST_F(RemapTest, F5AsksEveryPlayersKeysAndSavesThem) {
    // Player 1 gets W A S D and Q; the rest is kept.
    const std::vector<uint8_t> keys = Keeping({vk::F5, 'W', 'S', 'A', 'D', 'Q'});
    EXPECT_TRUE(Run(keys));
    const KeyBindings want = {PlayerKeys{'W', 'S', 'A', 'D', 'Q'}, kPlayerKeys[1], kPlayerKeys[2], kPlayerKeys[3]};
    EXPECT_EQ(Own().keys, want);
    std::ifstream in(Ini());
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("[keys]\np1_up = W\np1_down = S\np1_left = A\np1_right = D\np1_bomb = Q\n"
                         "p2_up = U\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("p3_bomb = CTRL\np4_up = NUMPAD8\n"), std::string::npos) << saved;
    // Written by a rename over it: nothing else is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(SignedDataDir()))
        EXPECT_EQ(e.path().filename().string().find(".pyrokit.ini"), std::string::npos) << e.path();
    // Player 1's old keys are nobody's now; W is player 1's up.
    const std::array<uint8_t, 256> t = KeyTranslation(Own().keys);
    EXPECT_EQ(t['W'], 'E');
    EXPECT_EQ(t['S'], 'X');
    EXPECT_EQ(t['E'], 0);
    EXPECT_EQ(t['F'], 0);
    EXPECT_EQ(t[vk::Tab], 0);
}

TEST_F(RemapTest, EscCancelsTheWholeRemapAndKeepingEveryKeySavesNothing) {
    EXPECT_TRUE(Run({vk::F5, 'W', 'Q', vk::Escape}));
    EXPECT_EQ(ReadGlyphsOver(56, 40 + 128, 1), "E");
    EXPECT_EQ(Own().keys, kDefaultKeyBindings);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    // The remap is over: Esc leaves for the menu again.
    EXPECT_FALSE(Run({vk::F5, vk::Escape, vk::Escape}));
    EXPECT_EQ(last_, "R_Menu");

    OpenScreens(40);
    EXPECT_TRUE(Run(Keeping({vk::F5})));
    EXPECT_EQ(Own().keys, kDefaultKeyBindings);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(RemapTest, APadsButtonsAnswerNothing) {
    static bool queued = false;
    queued = false;
    // Pad 2's d-pad up (U) and Back (Esc) during the remap, then W.
    RunUntilHandOver(R_Ready(), 6, [](int flip) {
        if (flip == 1) {
            plat::QueueKeyEvent({true, vk::F5});
            plat::QueueKeyEvent({false, vk::F5});
        } else if (flip == 2 && !queued) {
            queued = true;
            for (uint8_t k : {uint8_t('U'), vk::Escape}) {
                plat::QueueKeyEvent({true, k, 2});
                plat::QueueKeyEvent({false, k, 2});
            }
        } else if (flip == 3) {
            plat::QueueKeyEvent({true, 'W'});
            plat::QueueKeyEvent({false, 'W'});
        }
    });
    EXPECT_EQ(ReadFontText(16, 40 + 212).text, "DOWN KEY");
    EXPECT_EQ(ReadFontText(16, 40 + 236).text, "");
    EXPECT_EQ(ReadGlyphsOver(56, 40 + 128, 1), "W");
}

TEST_F(RemapTest, RefusedKeysGetAWordAndTheQuestionStays) {
    struct Case {
        uint8_t key;
        const char* word;
    } cases[] = {
        {'U', "IN USE"},       // player 2's up
        {vk::Down, "IN USE"},  // player 3's down
        {vk::Enter, "MENU KEY"}, {vk::Pause, "MENU KEY"}, {vk::F1, "MENU KEY"}, {vk::F11, "MENU KEY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::KeyName(c.key));
        OpenScreens(40);
        EXPECT_TRUE(Run({vk::F5, c.key}));
        EXPECT_EQ(ReadFontText(16, 40 + 212).text, "UP KEY");
        EXPECT_EQ(ReadFontText(16, 40 + 236).text, c.word);
        // The next key answers the same question, and the word goes.
        OpenScreens(40);
        EXPECT_TRUE(Run({vk::F5, c.key, 'W'}));
        EXPECT_EQ(ReadFontText(16, 40 + 212).text, "DOWN KEY");
        EXPECT_EQ(ReadFontText(16, 40 + 236).text, "");
        EXPECT_EQ(ReadGlyphsOver(56, 40 + 128, 1), "W");
    }
    EXPECT_EQ(Own().keys, kDefaultKeyBindings);
}

TEST_F(RemapTest, ThePromptMovesThroughTheColumnsInThePlayersColours) {
    struct Step {
        size_t keepsBefore;
        int x;
        const char* prompt;
        int32_t slot;
    } steps[] = {{0, 16, "UP KEY", 16},
                 {4, 16, "BOMB KEY", 16},
                 {5, 176, "UP KEY", 17},
                 {13, 344, "RIGHT KEY", 18},
                 {19, 504, "BOMB KEY", 23}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keepsBefore);
        OpenScreens(40);
        std::vector<uint8_t> keys = Keeping({vk::F5}, s.keepsBefore + 1);
        EXPECT_TRUE(Run(keys));
        const ReadText got = ReadFontText(s.x, 40 + 212);
        EXPECT_EQ(got.text, s.prompt);
        EXPECT_EQ(got.slot, s.slot);
    }
}

TEST_F(RemapTest, WithTheDefaultKeysTheScreenIsTheOneItAlwaysWas) {
    EXPECT_TRUE(Run({}, 2));
    const std::vector<uint8_t> before = BackBuffer->pixels;
    // A cancelled remap draws nothing of itself once it is over.
    EXPECT_TRUE(Run({vk::F5, vk::Escape}, 4));
    EXPECT_EQ(BackBuffer->pixels, before);
    // The frame as the ready screen drew it before keys could be bound, with
    // the legend of its own keys.
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t p : before) hash = (hash ^ p) * 1099511628211ull;
    EXPECT_EQ(hash, kReadyFrameHash);
}

// Each bound key's cap shows its label: a single glyph as the legend's
// own, longer labels centred on the wide cap, and on a small cap in the
// small glyphs.
TEST_F(RemapTest, TheCapsShowTheBoundKeysLabels) {
    ChangeOwnSettings([](OwnSettings& s) {
        s.keys[0] = {vk::Numpad8, 0xBA, 'A', 0x24, vk::Space};  // KP8 ; A HOME SPACE
        s.keys[1].bomb = 0x6E;                                  // the keypad's "."
    });
    EXPECT_TRUE(Run({}, 2));
    EXPECT_EQ(ReadGlyphsOver(56, 40 + 152, 1), ";");
    EXPECT_EQ(ReadGlyphsOver(32, 40 + 140, 1), "A");
    EXPECT_EQ(ReadGlyphsOver(32 + 8, 40 + 176, 3), "SPC");
    EXPECT_EQ(ReadGlyphsOver(160 + 32 + 8, 40 + 176, 3), "KP.");
    // The small labels, compared with the same cap drawn anew.
    struct Small {
        int capX, capY;
        const char* label;
    } smalls[] = {{53, 125, "KP8"}, {77, 137, "HOM"}};
    const std::vector<uint8_t> frame = BackBuffer->pixels;
    for (const Small& s : smalls) {
        SCOPED_TRACE(s.label);
        const int width = kSmallGlyphAdvance * int(plat::DecodeUtf8(s.label).size()) - 1;
        EXPECT_LE(width, 22 - 4);
        std::vector<uint8_t> shown(22 * 22);
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                shown[size_t(y * 22 + x)] = frame[size_t((40 + s.capY + y) * BackBuffer->width + s.capX + x)];
        FillBackBuffer(0);
        DrawSmallFontText(s.label, int16_t(s.capX + (22 - width) / 2), int16_t(40 + s.capY + (22 - 7) / 2), 15, 0);
        int ink = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x) {
                const uint8_t drawn = BackBuffer->Row(40 + s.capY + y)[s.capX + x];
                if (drawn == 0) continue;
                ++ink;
                EXPECT_EQ(shown[size_t(y * 22 + x)], drawn) << x << "," << y;
            }
        EXPECT_GT(ink, 20);
    }
}

}  // namespace
