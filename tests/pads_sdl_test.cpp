// Real controllers on the SDL back end, played by SDL's virtual joysticks
// under the dummy video and audio drivers: pads held with the keyboard,
// pads coming and going, the stick, the player's mapping file and the list.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/media/display.h"
#include "app/record/automation.h"
#include "app/settings/controllers.h"
#include "app/settings/settings.h"
#include "app/start/options.h"
#include "app/start/startup.h"
#include "app_support.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/pads.h"
#include "platform/window.h"
#include "screens/title.h"
#include "sdl_pads.h"

namespace {

using padtest::EnvVar;
using padtest::VirtualPads;

// Each pad test sets device state on virtual joysticks, runs plat::DoEvents so that the platform
// layer sees it, then checks which key codes count as held. Held is given a list of candidate
// keys, and the expected vectors keep that list's order. The mapping tests put a file into the
// config folder before the display opens. The final test runs the title screen as a whole program
// instead, so its input comes from a callback that SDL itself calls.
constexpr uint8_t kTab = plat::vk::Tab, kEnter = plat::vk::Enter, kSpace = plat::vk::Space;

// A key stays down while at least one source holds it. Here Tab has two holders, the keyboard and
// pad 1's A, and Enter has two, the Start buttons of both pads.
TEST_F(VirtualPads, TwoPadsAndTheKeyboardHoldKeysTogether) {
    SDL_Joystick* one = Plug();
    SDL_Joystick* two = Plug();
    OpenSdlDisplay();
    Button(one, SDL_CONTROLLER_BUTTON_A, true);
    Button(one, SDL_CONTROLLER_BUTTON_START, true);
    Button(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Button(two, SDL_CONTROLLER_BUTTON_START, true);
    plat::QueueKeyEvent({true, kTab});
    plat::DoEvents();
    // 'S' is pad 1's left and 'H' is pad 2's, so asking for both shows that the d-pad press stayed
    // with its own player.
    EXPECT_EQ(Held({kTab, kEnter, 'H', 'S'}), (std::vector<uint8_t>{kTab, kEnter, 'H'}));

    Button(one, SDL_CONTROLLER_BUTTON_A, false);
    Button(two, SDL_CONTROLLER_BUTTON_START, false);
    plat::DoEvents();
    EXPECT_EQ(Held({kTab, kEnter, 'H'}), (std::vector<uint8_t>{kTab, kEnter, 'H'}))
        << "the keyboard still holds Tab, pad 1 still holds Enter";

    // Tab and Enter now lose their last holders, so just pad 2's d-pad key is left.
    plat::QueueKeyEvent({false, kTab});
    Button(one, SDL_CONTROLLER_BUTTON_START, false);
    plat::DoEvents();
    EXPECT_EQ(Held({kTab, kEnter, 'H'}), (std::vector<uint8_t>{'H'}));
}

// One pad is there before the display opens and the other arrives afterwards, so both ways of
// finding a device are used.
TEST_F(VirtualPads, UnpluggingLetsGoAndPluggingBackGivesControlBack) {
    SDL_Joystick* one = Plug();
    OpenSdlDisplay();
    SDL_Joystick* two = Plug();  // comes mid-run
    Stick(one, 0, -30000);
    Button(one, SDL_CONTROLLER_BUTTON_A, true);
    Button(two, SDL_CONTROLLER_BUTTON_A, true);
    plat::DoEvents();
    EXPECT_EQ(Held({'E', kTab, kSpace}), (std::vector<uint8_t>{'E', kTab, kSpace}));

    Unplug(one);
    plat::DoEvents();
    // Space belongs to pad 2, which must not lose its key when the other pad goes.
    EXPECT_EQ(Held({'E', kTab, kSpace}), (std::vector<uint8_t>{kSpace})) << "pad 1's keys stuck";

    // Back in, it takes the free slot 1 again, not a third one.
    SDL_Joystick* again = Plug();
    // The arrival is handled in one round of events and the press in the next, so the press comes
    // from a pad that already has its slot.
    plat::DoEvents();
    Button(again, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    plat::DoEvents();
    // 'F' is right for slot 1. 'K' and the right-arrow code 0x27 are asked for too and must stay
    // up. Space is still down because pad 2 never let go.
    EXPECT_EQ(Held({'F', 'K', 0x27, kSpace}), (std::vector<uint8_t>{'F', kSpace}));
}

TEST_F(VirtualPads, StickThroughTheDeadZoneToTheStrongerAxis) {
    SDL_Joystick* pad = Plug();
    OpenSdlDisplay();
    const struct {
        int x, y;
        std::vector<uint8_t> held;
    } cases[] = {
        {7000, -7000, {}},
        {-25000, 20000, {'S'}},
        {-25000, 30000, {'X'}},
        {0, 0, {}},
    };
    // The cases share one pad, so each also checks that the key before it is released. At
    // -25000,20000 the x axis is stronger and gives left, 'S'. At -25000,30000 the y axis wins and
    // gives down, 'X', since SDL's y grows downwards. 7000 on both axes is inside the dead zone.
    for (const auto& c : cases) {
        Stick(pad, c.x, c.y);
        plat::DoEvents();
        EXPECT_EQ(Held({'E', 'X', 'S', 'F'}), c.held) << c.x << "," << c.y;
    }
}

TEST_F(VirtualPads, MappingFileMakesAStickAPadAndTheVariableWins) {
    // A stick with a hat that SDL's own database does not know.
    SDL_VirtualJoystickDesc d{};
    // SDL refuses to attach a virtual device whose descriptor does not carry this version.
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // With the game controller type SDL would supply a mapping by itself, and the stick would not
    // start out unmapped.
    d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = 2;
    d.nbuttons = 2;
    d.nhats = 1;
    d.vendor_id = 0x1234;
    d.product_id = 0x5678;
    d.name = "Pyro Test Stick";
    SDL_Joystick* stick = Keep(SDL_JoystickAttachVirtualEx(&d));
    // A GUID string is 32 hex digits and a closing zero.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(stick), guid, sizeof guid);

    std::vector<plat::ControllerInfo> list = plat::ListControllers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].mapped);
    // A device without a mapping is listed, but with slot 0, so it plays for nobody.
    EXPECT_EQ(list[0].slot, 0);
    EXPECT_EQ(list[0].name, "Pyro Test Stick");
    EXPECT_EQ(list[0].guid, guid);

    // Hat directions are bits: 1 up, 2 right, 4 down, 8 left. The A button is b1 here and b0 in
    // the variable below, so a later press tells which mapping is in force.
    const std::string mapping = std::string(guid) + ",From File,a:b1,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";
    std::filesystem::create_directories(config_ / "pyrokit");
    apptest::WriteFile(config_ / "pyrokit/gamecontrollerdb.txt", "# ours\n" + mapping + "platform:Linux,\n");
    // The new file shows up in the very next listing, with no restart in between.
    list = plat::ListControllers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].mapped);
    EXPECT_EQ(list[0].slot, 1);
    EXPECT_EQ(list[0].name, "From File");
    {
        // The variable holds just inside these braces; the display below opens with the file's
        // mapping again.
        EnvVar env("SDL_GAMECONTROLLERCONFIG", std::string(guid) + ",From Env,a:b0,");
        EXPECT_EQ(plat::ListControllers().at(0).name, "From Env");
    }

    OpenSdlDisplay();
    ASSERT_EQ(SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP), 0);
    // Button 1 gives Tab under the file's a:b1 and would give nothing under the variable's a:b0.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, 1, 1), 0);
    plat::DoEvents();
    EXPECT_EQ(Held({'E', 'X', kTab}), (std::vector<uint8_t>{'E', kTab}));
}

TEST_F(VirtualPads, AMappingFileThatCannotBeReadIsToldAndPadsStillWork) {
    std::filesystem::create_directories(config_ / "pyrokit/gamecontrollerdb.txt");  // a folder
    SDL_Joystick* pad = Plug();
    // The capture spans just the opening of the display, which is where the message has to appear.
    testing::internal::CaptureStderr();
    OpenSdlDisplay();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(config_ / "pyrokit/gamecontrollerdb.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    Button(pad, SDL_CONTROLLER_BUTTON_BACK, true);
    plat::DoEvents();
    EXPECT_TRUE(plat::KeyHeld(plat::vk::Escape));
}

TEST_F(VirtualPads, AnEmptyMappingFileIsNoError) {
    std::filesystem::create_directories(config_ / "pyrokit");
    apptest::WriteFile(config_ / "pyrokit/gamecontrollerdb.txt", "");
    SDL_Joystick* pad = Plug();
    testing::internal::CaptureStderr();
    OpenSdlDisplay();
    // Nothing at all may be printed, not merely no "cannot be read".
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Button(pad, SDL_CONTROLLER_BUTTON_BACK, true);
    plat::DoEvents();
    EXPECT_TRUE(plat::KeyHeld(plat::vk::Escape));
}

// A pad that plays by itself: it holds Back from the third flip on, set
// by SDL's own update of the device at each yield of the running program.
struct SelfPlayingPad {
    // Null until the attach call returns, because the descriptor needs this object's address
    // first. Update does nothing until then.
    SDL_Joystick* joystick = nullptr;
    // SDL passes the descriptor's userdata back as `self`. Setting the same button state again at
    // later updates makes no new press.
    static void Update(void* self) {
        auto* pad = static_cast<SelfPlayingPad*>(self);
        if (pad->joystick != nullptr && FlipCount() >= 3)
            SDL_JoystickSetVirtualButton(pad->joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
    }
};

TEST_F(VirtualPads, BackOnAPadReachesTheRunningProgramOnTheSdlBackEnd) {
    // The dummy driver's window never has the keyboard focus, and SDL takes
    // no presses without it: let this run have them.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SelfPlayingPad self;
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the full count of axes and buttons, raw button numbers match SDL's controller numbers,
    // so Update can set Back by its enum value.
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Self-playing pad";
    d.userdata = &self;
    d.Update = &SelfPlayingPad::Update;
    self.joystick = Keep(SDL_JoystickAttachVirtualEx(&d));

    apptest::TempDir work;
    RunOptions o;
    o.display.fullscreen = false;
    o.display.fps = 1000;
    o.frames = 120;  // a safety net: the trace tells which end it was
    o.traceFile = work / "trace.txt";
    SetRunOptions(o);
    const std::string savedDir = ProgramDir();
    SetProgramDir(PYROKIT_GAME_DIR);
    std::string error;
    ASSERT_TRUE(StartAutomation(o, error)) << error;
    EXPECT_EQ(plat::RunProgram([] { Main({}, R_Title()); }), 0);
    StopAutomation();
    ReleaseDisplayObjects();
    ResetProgramState();
    SetRunOptions({});
    SetProgramDir(savedDir);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);

    const std::string trace = apptest::ReadFile(work / "trace.txt");
    // Searching backwards from position 0 can match just at the start, so this line must be the
    // first of the trace.
    EXPECT_EQ(trace.rfind("1 screen R_Title\n", 0), 0u) << trace;
    EXPECT_NE(trace.find(" quit\n"), std::string::npos) << "Back never reached the title as Esc: " << trace;
}

}  // namespace
