// Computer players in the game: each gives its player's input directly,
// its slot listens to a holder of its own (which a demo's playback holds),
// and --com chooses them (app_demo_test.cpp plays a round of them, seeded,
// twice and from its demo).

#include "com/com_player.h"

#include <gtest/gtest.h>

#include "app/start/options.h"
#include "battle/input.h"
#include "platform/random.h"
#include "platform/window.h"
#include "round/player_input.h"
#include "round/round_frame.h"
#include "round/step.h"

namespace {

TEST(ComSeats, TheSlotsKeyboardDoesNothingWhileTheGamePlaysIt) {
    plat::ResetWindowSystem();
    com::SetSeats({0, 2, 0, 0});
    plat::QueueKeyEvent({true, 0x55});  // U: player 2's up, on the keyboard
    plat::QueueKeyEvent({true, 0x45});  // E: player 1's up
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, 0);
    EXPECT_EQ(SamplePlayerInput(1).bits, PlayerInput::Up);
    plat::QueueKeyEvent({true, 0x55, com::ComSource(2)});  // a playback holds it as the computer player
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);
    com::SetSeats({});
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);  // a person's slot: whoever holds its keys
    plat::ResetWindowSystem();
}

TEST(ComInput, AComputerPlayerWalksWithNothingQueuedInTheWindowSystem) {
    plat::ResetWindowSystem();
    int queued = 0;  // key events and close requests the window system was given
    plat::SetInputHook([&](const plat::KeyEvent*) {
        ++queued;
        return true;
    });
    RoundState s;
    s.GameSpeed = 12;
    s.WallRate = 67;
    s.ItemRate = 67;
    s.StartStrength = 4;
    s.HardWallPattern = 4;
    s.KickMode = 1;
    s.SoundOn = False;
    plat::SetFixedSeed(7);
    SetUpRound(s);
    com::SetSeats({0, 2, 0, 0});
    const uint8_t x0 = s.Man[2].X, y0 = s.Man[2].Y;
    FrameEvents events;
    events.keep = FrameEvents::Keep::Nothing;
    bool pressed = false, walked = false;
    for (int frame = 0; frame < 600 && !walked; ++frame) {
        com::DecideInputs(s);
        plat::DoEvents();
        const PlayerInput in = com::ComInput(2);
        pressed |= in.bits != 0;
        // The battle's frame input takes it as it is; the other slots get none.
        const FrameInput sampled = SampleFrameInput();
        ASSERT_EQ(sampled.players, (std::array<PlayerInput, 4>{PlayerInput{}, in, PlayerInput{}, PlayerInput{}}));
        StepRound(s, sampled, events);
        walked = s.Man[2].X != x0 || s.Man[2].Y != y0;
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(walked);
    EXPECT_EQ(queued, 0);
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(plat::KeyHolders(static_cast<uint8_t>(vk)), 0) << vk;
    com::ReleaseInputs();
    EXPECT_EQ(com::ComInput(2).bits, 0);
    EXPECT_EQ(queued, 0);
    com::SetSeats({});
    plat::ResetWindowSystem();
}

TEST(ComSeats, TheComOptionNamesSlotsAndStrengths) {
    struct Case {
        const char* text;
        Seats seats;
        const char* error;  // "" : taken
    };
    const Case cases[] = {
        {"2,3:1,4:3", {0, 2, 1, 3}, ""},
        {"1:1", {1, 0, 0, 0}, ""},
        {"5", {}, "--com: \"5\": the player must be 1, 2, 3 or 4"},
        {"2:4", {0, 4, 0, 0}, ""},
        {"1:4,2:4,3:4,4:4", {4, 4, 4, 4}, ""},
        {"2:5", {}, "--com: \"2:5\": the level must be 1, 2, 3 or 4"},
        {"2:0", {}, "--com: \"2:0\": the level must be 1, 2, 3 or 4"},
        {"2,2:3", {}, "--com: player 2 is given twice"},
        {"", {}, "--com: no player given"},
        {"2,", {}, "--com: \"\": the player must be 1, 2, 3 or 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedCommandLine r = ParseCommandLine({"--com", c.text});
        if (*c.error == '\0') {
            ASSERT_EQ(r.action, ParsedCommandLine::Action::Run) << r.error;
            EXPECT_EQ(r.options.com, c.seats);
            EXPECT_EQ(ParseSeats(SeatsText(*r.options.com), r.error), c.seats);
        } else {
            EXPECT_EQ(r.action, ParsedCommandLine::Action::Error);
            EXPECT_EQ(r.error, c.error);
        }
    }
}

}  // namespace
