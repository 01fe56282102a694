// Start-up and the end of the program.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"
#include "platform/os.h"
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

// The one normal end of the program. Does not return.
[[noreturn]] void QuitGame();
// Leaving with the settings kept: Esc on the menu, and closing the window
// on the menu, the ready screen or in a battle. Gives the display back,
// saves Pyrokit.cfg (SaveConfigBeforeQuit: never in a demo playback, a
// failed save one line on standard error), then QuitGame.
[[noreturn]] void SaveAndQuit();
// The end on SIGTERM, SIGINT or SIGHUP, at the end of a frame: the same
// steps as QuitGame (silence first, the ports given back, the display
// restored), nothing saved, and the exit status 128 + `signal`.
[[noreturn]] void QuitOnSignal(int signal);

// Runs `f`, passing over any failure: for the steps of an ending, where
// one step that fails must not keep the next from running.
template <typename F>
void Quietly(F f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

// Start-up's display steps, once the display object exists: exclusive
// level, the 640 x 480 (or, with shortScreen, 640 x 400) mode and ScreenTop,
// the flip chain, the palette, FONT.bmp and the back buffer's drawing state.
// Raises plat::Error like the operations it calls.
void TakeOverDisplay(bool shortScreen);

int32_t GetPlatformId();
// The version record GetPlatformId keeps for the whole run.
struct PlatformIdRecord {
    plat::OsVersionInfo info;
    VBool filled = False;  // the system has been asked
};
extern PlatformIdRecord PlatformRecord;

// The hidden main window: never shown; it owns the full-screen display and
// its font face is the start-up face of TextFont.
struct MainWindow {
    std::string caption = "PYROKIT";
    plat::FontSpec font{"ＭＳ ゴシック", 12.0, false, 128};
    bool loaded = false;
    bool visible = false;
};
extern MainWindow Title;

std::string DirectDrawErrorText(int32_t number);

// Tells the player why the program cannot go on: the error number, its
// description and `detail` (which names the file or the call) on standard
// error, and in a message box when a window can be shown.
void ReportError(int32_t number, const std::string& detail);

// The folder of the running executable (an absolute path when the system
// tells it, else "."). Code is only ever loaded from here.
std::string ExecutableDir();

// Where the data of a program in `executableDir` is: in its install's data
// folder when the program stands in its install's program folder
// (PREFIX/`programDir`, giving PREFIX/`dataDir`), else beside it, as in a
// build folder.
std::string DataDirFor(const std::string& executableDir, std::string_view programDir, std::string_view dataDir);

// The program's data directory (--data-dir, else DataDirFor the running
// program's folder): bitmaps and Pyrokit.cfg live here.
const std::string& ProgramDir();
void SetProgramDir(const std::string& dir);
// ProgramDir() + "/" + name.
std::string ProgramFile(const std::string& name);
