// The window's smallest size on the SDL back end in a real X server: the
// game's own screen, however the window came to be a window. Read back as
// the window manager is told it (the window's size hints).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/display.h"
#include "platform/window.h"
#include "sdl_pads.h"
#include "x_server.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A window opened in the test's own process brings in the X libraries'
// D-Bus client, which keeps one block for the life of the process: the
// leak check of a sanitized build is told to let it be (a game in a
// window of its own runs with the leak check off, app_hardening_test).
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

using padtest::EnvVar;

// The game's one window.
SDL_Window* GameWindow() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The smallest size the window manager is told, {0, 0} when none.
std::pair<int, int> HintedMinimum(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {-1, -1};
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(info.info.x11.display, info.info.x11.window, &hints, &supplied) == 0) return {0, 0};
    if ((hints.flags & PMinSize) == 0) return {0, 0};
    return {hints.min_width, hints.min_height};
}

void PressAltEnter() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
    }
    plat::DoEvents();
}

struct Start {
    const char* name;
    bool fullscreen;
    int toggles;  // Alt+Enter presses; the window ends as a window
    int height;
};

class WindowSize : public testing::TestWithParam<Start> {};

TEST_P(WindowSize, AWindowKeepsTheGamesScreenAsItsSmallestSize) {
    apptest::Xserver x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb to show a window on";
    const Start& s = GetParam();
    EnvVar display("DISPLAY", x.display()), video("SDL_VIDEODRIVER", "x11"), audio("SDL_AUDIODRIVER", "dummy");
    plat::ResetWindowSystem();
    plat::DisplayOptions o;
    o.fullscreen = s.fullscreen;
    o.scale = 1;
    o.fps = 1000;
    plat::OpenDisplay(o);
    ASSERT_FALSE(plat::DisplayIsHeadless());
    plat::SetDisplayMode(640, s.height);
    for (int i = 0; i < s.toggles; ++i) PressAltEnter();
    SDL_Window* w = GameWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN, 0u) << "the window ends as a window";
    EXPECT_EQ(HintedMinimum(w), std::make_pair(640, s.height));
    plat::CloseDisplay();
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowSize,
                         testing::Values(Start{"InAWindow", false, 0, 480},
                                         Start{"FullScreenThenAltEnter", true, 1, 480},
                                         Start{"FullScreenThenAltEnterOnTheShortScreen", true, 1, 400},
                                         Start{"InAWindowThenAltEnterTwice", false, 2, 480}),
                         [](const testing::TestParamInfo<Start>& i) { return i.param.name; });

}  // namespace
