// Start-up, and leaving with the settings kept (the program's other ends
// are app/start/ending.h's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "app/start/ending.h"
#include "app/start/errortext.h"
#include "app/start/system.h"
#include "platform/surface.h"
#include "platform/window.h"

// Runs start-up step by step with `args` being the command line left after
// our own -- options are taken out. On success `first` (the title, or the
// screen chosen with --screen) has been shown; the caller then runs the
// window system's loop. A failure takes the one error path: it reports and
// ends the program through plat::EndProgram with a non-zero status.
void Main(const std::vector<std::string>& args, plat::Screen& first);

// Start-up gives up every capability right after the port start when the
// program's entry asks for it (tests that run start-up in their own
// process keep theirs).
void DropPrivilegesAfterPortStart(bool drop);

// The first step of the process, before any thread, library, display or
// settings file: the port start (StartIO, when `ports` and the system is
// one that grants ports), then, when DropPrivilegesAfterPortStart asked for
// it, the drop of every capability, so that nothing after it runs with one.
// Returns StartIO's status (0: the ports are granted); start-up's sink
// choice takes the status of the first call, with nothing started again.
uint8_t StartPortsAndGiveUpPrivileges(bool ports);

// Leaving with the settings kept: Esc on the menu, and closing the window
// on the menu, the ready screen or in a battle. Gives the display back,
// saves Pyrokit.cfg (SaveConfigBeforeQuit: never in a demo playback, a
// failed save one line on standard error), then QuitGame.
[[noreturn]] void SaveAndQuit();

// Start-up's display steps, once the display object exists: exclusive
// level, the 640 x 480 (or, with shortScreen, 640 x 400) mode and ScreenTop,
// the flip chain, the palette, FONT.bmp and the back buffer's drawing state.
// Raises plat::Error like the operations it calls.
void TakeOverDisplay(bool shortScreen);

// The hidden main window: never shown; it owns the full-screen display and
// its font face is the start-up face of TextFont.
struct MainWindow {
    std::string caption = "PYROKIT";
    plat::FontSpec font{"ＭＳ ゴシック", 12.0, false, 128};
    bool loaded = false;
    bool visible = false;
};
extern MainWindow Title;

// Tells the player why the program cannot go on: the error number, its
// description and `detail` (which names the file or the call) on standard
// error, and in a message box when a window can be shown.
void ReportError(int32_t number, const std::string& detail);
