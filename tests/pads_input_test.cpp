// Pads beside the keyboard, without any device: what a slot's buttons and
// stick hold in the keyboard-state table, how holders share a key, and the
// pad names of input scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/record/automation.h"
#include "app/settings/controllers.h"
#include "app_support.h"
#include "platform/keys.h"
#include "platform/pads.h"
#include "platform/window.h"

namespace {

using plat::PadButton;

// Player 1's row E X S F Tab, player 2's U N H K Space.
constexpr uint8_t kUp1 = 'E', kLeft1 = 'S', kRight1 = 'F', kDown1 = 'X', kBomb1 = plat::vk::Tab;
// The tests expect these keys from the bindings that SetUpControllers makes; a change to the
// default rows has to be made here too.
constexpr uint8_t kLeft2 = 'H';

// Runs `body` inside a screen, so key-downs reach a Form_KeyDown.
struct Probe : plat::Screen {
    // Runs in Form_Activate. Its own DoEvents calls are what bring queued key changes to
    // Form_KeyDown while it is still running.
    std::function<void()> body;
    // Key-downs in the order they arrived, repeats included; Run hands them back for tests that
    // count presses.
    std::vector<uint8_t> keyDowns;
    const char* Name() const override { return "Probe"; }
    void Form_Activate() override {
        body();
        // Ends the message loop once the body is through, so that RunScreens returns the 0 that
        // Run expects.
        plat::EndProgram(0);
    }
    void Form_KeyDown(int16_t key, int16_t) override { keyDowns.push_back(static_cast<uint8_t>(key)); }
};

// Pads, bindings and held keys are state shared by the whole process, so the window system is
// reset on both sides of each test, and the controllers are set up after the reset.
class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetWindowSystem();
        SetUpControllers();
    }
    void TearDown() override { plat::ResetWindowSystem(); }
    std::vector<uint8_t> Run(std::function<void()> body) {
        // Lives on this stack frame, which is enough because RunScreens returns before Run does.
        Probe p;
        p.body = std::move(body);
        plat::ShowScreen(p);
        EXPECT_EQ(plat::RunScreens(), 0);
        return p.keyDowns;
    }
};

TEST_F(Pads, AKeyIsUpOnlyWhenNoHolderHoldsItAndIsPressedOnce) {
    std::vector<uint8_t> downs = Run([] {
        // Tab gets two holders here, pad 1 and the keyboard, and Enter two more, pads 2 and 1. The
        // checks come after DoEvents, which brings the changes into effect.
        plat::PressPadButton(1, PadButton::A, true);
        plat::QueueKeyEvent({true, kBomb1});  // the keyboard too
        plat::PressPadButton(2, PadButton::Start, true);
        plat::PressPadButton(1, PadButton::Start, true);
        plat::DoEvents();
        EXPECT_TRUE(plat::KeyHeld(kBomb1));
        EXPECT_TRUE(plat::KeyHeld(plat::vk::Enter));

        // One holder of each key lets go; the key must stay down for the other.
        plat::PressPadButton(1, PadButton::A, false);
        plat::PressPadButton(2, PadButton::Start, false);
        plat::DoEvents();
        EXPECT_TRUE(plat::KeyHeld(kBomb1)) << "the keyboard still holds Tab";
        EXPECT_TRUE(plat::KeyHeld(plat::vk::Enter)) << "pad 1 still holds Enter";

        // Now the last holders let go, and both keys come up.
        plat::QueueKeyEvent({false, kBomb1});
        plat::PressPadButton(1, PadButton::Start, false);
        plat::DoEvents();
        EXPECT_FALSE(plat::KeyHeld(kBomb1));
        EXPECT_FALSE(plat::KeyHeld(plat::vk::Enter));

        // The keyboard's own repeat is still a press, as it always was.
        plat::QueueKeyEvent({true, 'Q'});
        plat::QueueKeyEvent({true, 'Q'});
        plat::DoEvents();
    });
    // Two holders of Tab and two of Enter give one press each, while the keyboard's two downs of Q
    // give two.
    EXPECT_EQ(downs, (std::vector<uint8_t>{kBomb1, plat::vk::Enter, 'Q', 'Q'}));
}

TEST_F(Pads, StickHasADeadZoneAndTheStrongerAxisWins) {
    // A value equal to the dead zone still counts as rest; one step beyond it holds a key.
    // Negative y is up, positive y down. In the last row 32768 beats 32767 by one, a magnitude
    // that does not fit in 16 bits.
    struct Case {
        int x, y;
        uint8_t held;  // 0: nothing
    } cases[] = {
        {0, 0, 0},
        {plat::kStickDeadZone, -plat::kStickDeadZone, 0},
        {-plat::kStickDeadZone - 1, 0, kLeft1},
        {0, plat::kStickDeadZone + 1, kDown1},
        {32767, -20000, kRight1},
        {-15000, -20000, kUp1},
        {-20000, -20000, kUp1},  // a tie goes to the vertical
        {-32768, 32767, kLeft1},
    };
    Run([&] {
        // The stick is not centred between cases, so each one also checks that the key of the case
        // before was let go.
        for (const Case& c : cases) {
            plat::SetPadStick(1, c.x, c.y);
            plat::DoEvents();
            for (uint8_t k : {kUp1, kDown1, kLeft1, kRight1})
                EXPECT_EQ(plat::KeyHeld(k), k == c.held) << c.x << "," << c.y << " key " << char(k);
        }
    });
}

TEST_F(Pads, StickAndDpadOfOnePadAreOneHolder) {
    std::vector<uint8_t> downs = Run([] {
        plat::SetPadStick(1, -30000, 0);
        plat::PressPadButton(1, PadButton::Left, true);
        plat::DoEvents();
        // Centring the stick takes away one of the pad's two reasons to hold left; the d-pad
        // remains.
        plat::SetPadStick(1, 0, 0);
        plat::DoEvents();
        EXPECT_TRUE(plat::KeyHeld(kLeft1)) << "the d-pad still holds it";
        // Swung from left to up: never both at once.
        plat::PressPadButton(1, PadButton::Left, false);
        // Falls in the same DoEvents as the d-pad's release, so left must come up and up go down
        // in one step.
        plat::SetPadStick(1, 0, -30000);
        plat::DoEvents();
        EXPECT_FALSE(plat::KeyHeld(kLeft1));
        EXPECT_TRUE(plat::KeyHeld(kUp1));
    });
    // One press of left, although stick and d-pad both asked for it: within a pad they do not
    // count as separate presses.
    EXPECT_EQ(downs, (std::vector<uint8_t>{kLeft1, kUp1}));
}

TEST_F(Pads, ReleasingAPadLetsGoOfItsKeysOnly) {
    Run([] {
        plat::PressPadButton(1, PadButton::A, true);
        // Back stands for Esc, which the keyboard takes hold of as well, so that releasing the pad
        // can be told from releasing the key.
        plat::PressPadButton(1, PadButton::Back, true);
        plat::SetPadStick(1, 0, 30000);
        plat::PressPadButton(2, PadButton::Left, true);
        plat::QueueKeyEvent({true, plat::vk::Escape});
        plat::DoEvents();
        plat::ReleasePad(1);
        plat::DoEvents();
        EXPECT_FALSE(plat::KeyHeld(kBomb1));
        EXPECT_FALSE(plat::KeyHeld(kDown1));
        EXPECT_TRUE(plat::KeyHeld(plat::vk::Escape)) << "the keyboard holds Esc";
        EXPECT_TRUE(plat::KeyHeld(kLeft2));
        // New bindings let go of what the old ones held.
        plat::SetPadBindings(2, 0, 0, 0, 0, 0);
        plat::DoEvents();
        EXPECT_FALSE(plat::KeyHeld(kLeft2));
        // Pad 2's left button was never released. With its binding back, the key must be held
        // again, so the button's state has to outlast a change of bindings.
        SetUpControllers();
        plat::DoEvents();
        EXPECT_TRUE(plat::KeyHeld(kLeft2));
    });
}

TEST_F(Pads, EachSlotDrivesItsPlayersRow) {
    // Each row is in the order of buttons below: up, down, left, right, bomb. Column b of a row is
    // the key that buttons[b] must hold.
    const uint8_t rows[4][5] = {{'E', 'X', 'S', 'F', 0x09},
                                {'U', 'N', 'H', 'K', 0x20},
                                {0x26, 0x28, 0x25, 0x27, 0x11},
                                {0x68, 0x62, 0x64, 0x66, 0x60}};
    const PadButton buttons[5] = {PadButton::Up, PadButton::Down, PadButton::Left, PadButton::Right, PadButton::A};
    Run([&] {
        for (int slot = 1; slot <= 4; ++slot)
            for (int b = 0; b < 5; ++b) {
                plat::PressPadButton(slot, buttons[b], true);
                plat::DoEvents();
                // The whole table is compared, so a button that also touched another player's key
                // would show: one entry is 0x80 and the other 255 are 0.
                std::array<uint8_t, 256> table{};
                plat::GetKeyboardState(table);
                for (int k = 0; k < 256; ++k)
                    EXPECT_EQ(table[k], k == rows[slot - 1][b] ? 0x80 : 0) << "slot " << slot << " key " << k;
                // Released before the next button, or its key would still stand in the next table.
                plat::PressPadButton(slot, buttons[b], false);
                plat::DoEvents();
            }
    });
}

TEST(PadScript, PadLinesGoThroughThePadsSlot) {
    std::vector<ScriptedKey> keys;
    std::string error;
    // Out of frame order on purpose: the result must be sorted by frame, with the two lines of
    // frame 1 kept as written. Case does not matter and # starts a comment.
    const char* text =
        "3 down pad2 left\n"
        "1 down PAD1 A   # bomb\n"
        "1 down ESC\n"
        "4 up PAD4 START\n";
    ASSERT_TRUE(ParseInputScript(text, "keys.txt", keys, error)) << error;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].pad, 1);
    EXPECT_EQ(keys[0].button, PadButton::A);
    EXPECT_TRUE(keys[0].event.down);
    // Pad 0 marks a plain key, for which event.vk is read instead of button.
    EXPECT_EQ(keys[1].pad, 0);
    EXPECT_EQ(keys[1].event.vk, plat::vk::Escape);
    EXPECT_EQ(keys[2].pad, 2);
    EXPECT_EQ(keys[2].button, PadButton::Left);
    EXPECT_EQ(keys[3].pad, 4);
    EXPECT_EQ(keys[3].button, PadButton::Start);
    EXPECT_FALSE(keys[3].event.down);

    // Pads run from 1 to 4, so 0 and 5 are refused. Each message starts with the script's name and
    // line number.
    const std::pair<const char*, const char*> bad[] = {
        {"1 down PAD1\n", "keys.txt:1: expected \"FRAME down|up PAD1 BUTTON\""},
        {"1 down PAD5 A\n", "keys.txt:1: \"PAD5\" is no pad"},
        {"1 down PAD0 A\n", "keys.txt:1: \"PAD0\" is no pad"},
        {"1 down PAD1 X\n", "keys.txt:1: unknown pad button \"X\""},
        {"1 down PAD1 A A\n", "keys.txt:1: expected"},
        {"1 down ESC A\n", "keys.txt:1: expected"},
    };
    for (auto [line, says] : bad) {
        EXPECT_FALSE(ParseInputScript(line, "keys.txt", keys, error)) << line;
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

TEST(PadScript, BackOnPadOneIsEscOnTheTitle) {
    apptest::TempDir work;
    apptest::WriteFile(work / "keys.txt", "2 down PAD1 BACK\n2 up PAD1 BACK\n");
    // The 50 frames are an upper bound; the trace below has to end with the quit at frame 2, when
    // Back goes down.
    apptest::RunResult r = apptest::RunGame(
        {"--headless", "--data-dir", PYROKIT_GAME_DIR, "--input", "keys.txt", "--trace", "trace.txt", "--frames", "50"},
        work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(apptest::ReadFile(work / "trace.txt"), "1 screen R_Title\n2 quit\n");
}

TEST(PadList, SaysWhichPlayerEachPadDrives) {
    // Slot 0 is a device without a controller mapping, which drives no player; the empty name must
    // be replaced by a placeholder.
    std::vector<plat::ControllerInfo> list = {
        {1, true, "Pad One", "0300aa"}, {0, false, "Old Stick", "0300bb"}, {2, true, "", "0300cc"}};
    std::string text = ControllerListText(list);
    EXPECT_NE(text.find("pad 1: Pad One (player 1)  0300aa\n"), std::string::npos) << text;
    EXPECT_NE(text.find("no slot: Old Stick (no controller mapping"), std::string::npos) << text;
    EXPECT_NE(text.find("pad 2: (no name) (player 2)"), std::string::npos) << text;
    EXPECT_EQ(ControllerListText({}), "no game controllers found\n");
}

}  // namespace
