// Computer players in the game: their keys come from a holder of their own
// and --com chooses them (app_demo_test.cpp plays a round of them, seeded,
// twice and from its demo).

#include "com/com_player.h"

#include <gtest/gtest.h>

#include "app/options.h"
#include "battle/input.h"
#include "platform/window.h"
#include "round/player_input.h"

namespace {

TEST(ComSeats, TheSlotsKeyboardDoesNothingWhileTheGamePlaysIt) {
    plat::ResetWindowSystem();
    com::SetSeats({0, 2, 0, 0});
    plat::QueueKeyEvent({true, 0x55});  // U: player 2's up, on the keyboard
    plat::QueueKeyEvent({true, 0x45});  // E: player 1's up
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, 0);
    EXPECT_EQ(SamplePlayerInput(1).bits, PlayerInput::Up);
    plat::QueueKeyEvent({true, 0x55, com::ComSource(2)});  // the computer player holds it
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);
    com::SetSeats({});
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Up);  // a person's slot: whoever holds its keys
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
        {"2:4", {}, "--com: \"2:4\": the level must be 1, 2 or 3"},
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
