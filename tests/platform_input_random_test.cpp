// The random source, key names for input scripts, and the window's keys
// as the game receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/random.h"
#include "platform/sdl/key_input.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

// Checks the random source, key naming and the translation of window key events against fixed
// tables of expected values. The random tests set the state or seed, draw, and compare both the
// state and the float that comes out. The WindowKeyInput tests pass raw events to KeyInput::Key,
// then run a throwaway screen for one yield to collect the key-downs, and ask KeyHeld what is
// still down. The seed, the held keys and the pending events live behind free functions in plat,
// so the fixtures reset them and one test cannot disturb the next.
class RandomSource : public ::testing::Test {
protected:
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
};

// The state moves by next = (state * 16598013 + 12820163) mod 2^24, so from state 0 the first
// value is the addend itself, 12820163. The cases pin the sequence by its numbers, so a change to
// either constant shows at once.
TEST_F(RandomSource, DrawsFollowTheGeneratorFromAKnownState) {
    struct Case {
        uint32_t state;
        std::vector<uint32_t> next;
    } cases[] = {
        {0, {12820163, 6000250, 1792853, 11870404}},
        // The start state, before any re-seed: 0.7055475... first.
        {0x50000, {11837123, 8949370, 9722709}},
        {0xFFFFFF, {(0xFFFFFFull * 16598013 + 12820163) & 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        plat::SetRandomState(c.state);
        for (uint32_t want : c.next) {
            float r = plat::Rnd();
            EXPECT_EQ(plat::RandomState(), want) << "from " << c.state;
            // Exact comparison is sound here: a float holds every 24-bit integer exactly, and
            // dividing by 2^24 changes just the exponent. The largest state, 0xFFFFFF, therefore
            // still gives a result below 1.
            EXPECT_EQ(r, static_cast<float>(want) / 16777216.0f);
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, 1.0f);
        }
    }
    plat::SetRandomState(0x50000);
    EXPECT_NEAR(plat::Rnd(), 0.7055475f, 1e-7);
}

// Re-seed k sets the state to (seed + 7919 * k) mod 2^24, whatever was drawn before. With seed
// 0xFFFFFF, k = 1 gives 16777215 + 7919 - 16777216 = 7918.
TEST_F(RandomSource, FixedSeedReseedsFromSeedAndCount) {
    struct Case {
        uint32_t seed;
        std::vector<uint32_t> states;  // after re-seed k = 0, 1, 2, ...
    } cases[] = {
        {1000, {1000, 8919, 16838}},     {0, {0, 7919, 15838}}, {0xFFFFFF, {0xFFFFFF, 7918, 15837}},  // wraps at 2^24
        {0xFFFFFFFFu, {0xFFFFFF, 7918}},  // a seed of more than 24 bits
        {16777216 + 5, {5, 7924}},
    };
    for (const Case& c : cases) {
        plat::SetFixedSeed(c.seed);
        // Setting a fixed seed also starts the count again, although the case before left it above
        // zero.
        EXPECT_EQ(plat::ReseedCount(), 0u);
        for (size_t k = 0; k < c.states.size(); ++k) {
            plat::Rnd();  // draws in between change nothing of the rule
            plat::Randomize();
            EXPECT_EQ(plat::RandomState(), c.states[k]) << "seed " << c.seed << " re-seed " << k;
        }
        EXPECT_EQ(plat::ReseedCount(), c.states.size());
    }
    // The 1000th re-seed, and the draw that follows it.
    plat::SetFixedSeed(42);
    // The count starts at 0, so reaching k = 1000 takes 1001 calls.
    for (int k = 0; k <= 1000; ++k) plat::Randomize();
    EXPECT_EQ(plat::RandomState(), (42u + 7919u * 1000u) & 0xFFFFFF);
    plat::Rnd();
    EXPECT_EQ(plat::RandomState(), ((42ull + 7919 * 1000) * 16598013 + 12820163) & 0xFFFFFF);
}

TEST(KeyFromName, NamesAndCodes) {
    struct Case {
        const char* name;
        // nullopt means the name is refused. It has to differ from code 0, which "0x0"
        // legitimately gives.
        std::optional<uint8_t> vk;
    } cases[] = {
        {"ESC", 0x1B},
        {"esc", 0x1B},
        {"Enter", 0x0D},
        {"F1", 0x70},
        {"f12", 0x7B},
        {"F24", 0x87},
        {"TAB", 0x09},
        {"SPACE", 0x20},
        {"CTRL", 0x11},
        {"SHIFT", 0x10},
        {"UP", 0x26},
        {"DOWN", 0x28},
        {"LEFT", 0x25},
        {"RIGHT", 0x27},
        {"NUMPAD0", 0x60},
        {"numpad8", 0x68},
        {"A", 0x41},
        {"z", 0x5A},
        {"F", 0x46},
        {"7", 0x37},
        {"PAUSE", 0x13},
        {"pause", 0x13},
        {"0x1B", 0x1B},
        {"0X0d", 0x0D},
        {"0xff", 0xFF},
        {"0x0", 0x00},
        {"", std::nullopt},
        {"F0", std::nullopt},
        {"F25", std::nullopt},
        {"F123", std::nullopt},
        {"0x", std::nullopt},
        {"0x123", std::nullopt},
        {"0xG1", std::nullopt},
        {"NUMPAD", std::nullopt},
        {"NUMPAD10", std::nullopt},
        {"ESC ", std::nullopt},
        {"!", std::nullopt},
        {"FOO", std::nullopt},
        {"\xC3\xA9", std::nullopt},
    };
    // The whole name must match, in either case: "ESC " with a trailing space and "F123" are
    // refused. A lone letter or digit is its own code, so "F" is 0x46 while "F1" is 0x70 and "F24"
    // is 0x70 + 23 = 0x87.
    for (const Case& c : cases) EXPECT_EQ(plat::KeyFromName(c.name), c.vk) << '"' << c.name << '"';
}

TEST(KeyNames, EveryCodeHasANameThatReadsBackAndALabelTheCapsCanShow) {
    // The characters a label may use, the space among them. A label with a new character fails
    // here until the set is extended.
    const std::u32string glyphs = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -:;,.←↓→↑";
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<uint8_t>(c);
        // Codes without a word of their own are named in hex, such as "0xE2", which KeyFromName
        // reads as well, so the round trip holds for all 256.
        EXPECT_EQ(plat::KeyFromName(plat::KeyName(code)), code) << plat::KeyName(code);
        for (bool small : {false, true}) {
            // Decoded first so that the length counts characters and not bytes: an arrow is three
            // bytes of UTF-8 but one character on the cap.
            const std::u32string label = plat::DecodeUtf8(plat::KeyLabel(code, small));
            EXPECT_GE(label.size(), 1u) << c;
            EXPECT_LE(label.size(), small ? 3u : 4u) << c;
            for (char32_t g : label) EXPECT_NE(glyphs.find(g), std::u32string::npos) << c;
        }
    }
    struct Case {
        uint8_t code;
        const char* name;
        const char* label;
        // The small label has room for three characters where the normal one has four, so "CTRL"
        // becomes "CTL" and "0XE2" becomes "XE2".
        const char* small;
    } cases[] = {
        {'E', "E", "E", "E"},
        {'7', "7", "7", "7"},
        {0x68, "NUMPAD8", "KP8", "KP8"},
        {0x09, "TAB", "TAB", "TAB"},
        {0x20, "SPACE", "SPC", "SPC"},
        {0x11, "CTRL", "CTRL", "CTL"},
        {0x26, "UP", "↑", "↑"},
        {0xBA, "SEMICOLON", ";", ";"},
        {0x7C, "F13", "F13", "F13"},
        {0x22, "PAGEDOWN", "PGDN", "PGD"},
        {0xE2, "0xE2", "0XE2", "XE2"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(plat::KeyName(k.code), k.name);
        EXPECT_EQ(plat::KeyLabel(k.code), k.label);
        EXPECT_EQ(plat::KeyLabel(k.code, true), k.small);
    }
}

TEST(WindowKeys, ScancodesMapToVirtualKeys) {
    // Scancodes are USB HID keyboard usages.
    struct Case {
        int scancode;
        // 0 stands for no virtual key, as for the roll-over code 1.
        uint8_t vk;
        const char* key;
    } cases[] = {
        {4, 0x41, "A"},
        {29, 0x5A, "Z"},
        {30, 0x31, "1"},
        {38, 0x39, "9"},
        {39, 0x30, "0"},
        {58, 0x70, "F1"},
        {69, 0x7B, "F12"},
        {79, 0x27, "Right"},
        {80, 0x25, "Left"},
        {81, 0x28, "Down"},
        {82, 0x26, "Up"},
        {224, 0x11, "left Ctrl"},
        {228, 0x11, "right Ctrl"},
        {225, 0x10, "left Shift"},
        {229, 0x10, "right Shift"},
        {226, 0x12, "left Alt"},
        {230, 0x12, "right Alt"},
        {41, 0x1B, "Esc"},
        {40, 0x0D, "Enter"},
        {88, 0x0D, "keypad Enter"},
        {43, 0x09, "Tab"},
        {44, 0x20, "Space"},
        {98, 0x60, "keypad 0"},
        {89, 0x61, "keypad 1"},
        {90, 0x62, "keypad 2"},
        {92, 0x64, "keypad 4"},
        {94, 0x66, "keypad 6"},
        {96, 0x68, "keypad 8"},
        {97, 0x69, "keypad 9"},
        {42, 0x08, "Backspace"},
        {76, 0x2E, "Delete"},
        {0, 0, "no key"},
        {1, 0, "error roll-over"},
        {511, 0, "unknown"},
    };
    // Left and right modifiers share one virtual key, and keypad Enter shares 0x0D with Enter. The
    // digit row runs from 1 to 9 and then 0, so 30 gives '1' but 39 gives '0'.
    for (const Case& c : cases) EXPECT_EQ(plat::detail::VirtualKeyFromScancode(c.scancode), c.vk) << c.key;
}

// Runs `feed` on a KeyInput, then one yield on a screen; returns the
// key-downs the screen received.
struct KeySink : plat::Screen {
    std::vector<uint8_t> downs;
    const char* Name() const override { return "keys"; }
    // The one yield hands the waiting key events to Form_KeyDown; ending the program then lets
    // RunScreens return to the test.
    void Form_Activate() override {
        plat::DoEvents();
        plat::EndProgram(0);
    }
    // The key arrives as an int16_t and is narrowed to compare with the 8-bit virtual key codes.
    void Form_KeyDown(int16_t key, int16_t) override { downs.push_back(static_cast<uint8_t>(key)); }
};

// Each call uses a new sink, so it returns the key-downs delivered during that call, not earlier
// ones. Held keys outlast the call, and some tests call it just to have key-ups delivered before
// they ask KeyHeld.
std::vector<uint8_t> KeyDownsAfterYield() {
    KeySink sink;
    plat::ShowScreen(sink);
    plat::RunScreens();
    return sink.downs;
}

class WindowKeyInput : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetWindowSystem(); }
    void TearDown() override { plat::ResetWindowSystem(); }
    // One KeyInput per test, which remembers the presses in progress. ResetWindowSystem does not
    // touch it, so a loop that reuses it must release its keys before the next round. The
    // arguments of Key are the scancode, down, repeat and whether Alt is held.
    plat::detail::KeyInput keys;
    using Action = plat::detail::KeyInput::Action;
    static constexpr int kLCtrl = 224, kRCtrl = 228, kLAlt = 226, kEnter = 40, kKpEnter = 88, kA = 4;
};

TEST_F(WindowKeyInput, BothCtrlKeysAreOneKeyHeldUntilTheLastIsLetGo) {
    keys.Key(kLCtrl, true, false, false);
    keys.Key(kRCtrl, true, false, false);
    // The right Ctrl is still down, so this key-up must not release 0x11.
    keys.Key(kLCtrl, false, false, false);
    // The second Ctrl counts as another key-down of the same virtual key.
    EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{0x11, 0x11}));
    EXPECT_TRUE(plat::KeyHeld(0x11));
    keys.Key(kRCtrl, false, false, false);
    KeyDownsAfterYield();
    EXPECT_FALSE(plat::KeyHeld(0x11));
}

TEST_F(WindowKeyInput, AutoRepeatPassesAsKeyDowns) {
    keys.Key(kA, true, false, false);
    keys.Key(kA, true, true, false);
    keys.Key(kA, true, true, false);
    EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{'A', 'A', 'A'}));
    // One key-up ends the hold, however many repeats came before it.
    keys.Key(kA, false, false, false);
    KeyDownsAfterYield();
    EXPECT_FALSE(plat::KeyHeld('A'));
}

TEST_F(WindowKeyInput, AltEnterTogglesFullScreenAndIsNotTheGames) {
    for (int enter : {kEnter, kKpEnter}) {
        plat::ResetWindowSystem();
        EXPECT_EQ(keys.Key(kLAlt, true, false, false), Action::None);
        EXPECT_EQ(keys.Key(enter, true, false, true), Action::ToggleFullscreen);
        EXPECT_EQ(keys.Key(enter, true, true, true), Action::None);  // repeat: one toggle
        EXPECT_EQ(keys.Key(kLAlt, false, false, false), Action::None);
        // Alt is already up, yet this repeat must not reach the game as a plain Enter: the press
        // was taken by the toggle and stays taken until Enter itself is let go.
        EXPECT_EQ(keys.Key(enter, true, true, false), Action::None);  // still the same press
        EXPECT_EQ(keys.Key(enter, false, false, false), Action::None);
        // The game sees the Alt press alone, with no Enter.
        EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{0x12})) << enter;
        EXPECT_FALSE(plat::KeyHeld(0x0D));
        // Enter on its own is the game's again.
        keys.Key(enter, true, false, false);
        EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{0x0D}));
        keys.Key(enter, false, false, false);
        KeyDownsAfterYield();
        EXPECT_FALSE(plat::KeyHeld(0x0D));
    }
}

TEST_F(WindowKeyInput, ScreenshotKeysTakeOneShotAPressAndNeverReachTheGame) {
    constexpr int kF12 = 69, kPrint = 70;
    for (int shot : {kF12, kPrint}) {
        plat::ResetWindowSystem();
        // An ordinary key is held around the shots to show that swallowing them leaves other keys
        // working.
        keys.Key(kA, true, false, false);
        EXPECT_EQ(keys.Key(shot, true, false, false), Action::Screenshot);
        EXPECT_EQ(keys.Key(shot, true, true, false), Action::None);  // repeat: one shot
        EXPECT_EQ(keys.Key(shot, false, false, false), Action::None);
        // The key-up before this line ended the first press, so this one takes a new shot.
        EXPECT_EQ(keys.Key(shot, true, false, true), Action::Screenshot);  // with Alt too
        EXPECT_EQ(keys.Key(shot, false, false, true), Action::None);
        keys.Key(kA, false, false, false);
        EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{'A'})) << shot;
        // 0x7B and 0x2C are the virtual keys for F12 and Print Screen.
        EXPECT_FALSE(plat::KeyHeld(0x7B));
        EXPECT_FALSE(plat::KeyHeld(0x2C));
        EXPECT_FALSE(plat::KeyHeld('A'));
    }
}

TEST_F(WindowKeyInput, EnterHeldBeforeAltIsStillLetGo) {
    keys.Key(kEnter, true, false, false);
    keys.Key(kLAlt, true, false, false);
    // This Enter went to the game before Alt was pressed, so it stays the game's: its repeat does
    // not toggle and arrives as the second 0x0D below.
    EXPECT_EQ(keys.Key(kEnter, true, true, true), Action::None);
    // The key-up must pass even with Alt held, or the game would see Enter as stuck down.
    keys.Key(kEnter, false, false, true);
    EXPECT_EQ(KeyDownsAfterYield(), (std::vector<uint8_t>{0x0D, 0x12, 0x0D}));
    EXPECT_FALSE(plat::KeyHeld(0x0D));
    EXPECT_TRUE(plat::KeyHeld(0x12));
}

TEST_F(WindowKeyInput, LosingTheKeyboardLetsGoOfEveryHeldKey) {
    keys.Key(kA, true, false, false);
    keys.Key(kLCtrl, true, false, false);
    keys.Key(kRCtrl, true, false, false);
    keys.Key(96, true, false, false);  // keypad 8
    // Yield first, so that the keys count as held before they are released.
    KeyDownsAfterYield();
    ASSERT_TRUE(plat::KeyHeld('A') && plat::KeyHeld(0x11) && plat::KeyHeld(0x68));
    // Both Ctrl keys are down, so both have to be forgotten for 0x11 to come up.
    keys.ReleaseAll();
    KeyDownsAfterYield();
    std::array<uint8_t, 256> table{};
    plat::GetKeyboardState(table);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(table[k], 0) << k;
    // Their key-ups, coming later from elsewhere, change nothing.
    keys.Key(kA, false, false, false);
    keys.Key(kLCtrl, false, false, false);
    EXPECT_TRUE(KeyDownsAfterYield().empty());
}

TEST_F(WindowKeyInput, ScancodesOutOfRangeAreIgnored) {
    // 511 is looked up as an unknown key in the scancode table above; 512 is the first value past
    // the range.
    for (int sc : {-1, 512, 100000}) EXPECT_EQ(keys.Key(sc, true, false, false), Action::None);
    EXPECT_TRUE(KeyDownsAfterYield().empty());
}

}  // namespace
