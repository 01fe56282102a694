// The process entry: our own options first, then start-up and the screens.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/media/display.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/settings/controllers.h"
#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#endif
#include "app/start/options.h"
#include "app/start/startup.h"
#include "com/com_player.h"
#include "platform/display.h"
#include "platform/privileges.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/types.h"
#include "platform/window.h"
#include "program/screen_table.h"

int main(int argc, char** argv) {
    // Started with raised privileges (the port capability): what names a
    // library or a file for SDL, OpenGL or the sound servers is not ours to trust.
    plat::ScrubSecureEnvironment();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine cl = ParseCommandLine(args);
    // The port capability is for StartIO alone, and it is gone before
    // anything else runs: a thread (a session's, SDL's), a library, the
    // controller list, the error box, the settings files. A capability is
    // a thread's own, so a thread started later starts without it.
    const bool run = cl.action == ParsedCommandLine::Action::Run;
    if (run && !cl.options.dataDir.empty()) SetProgramDir(cl.options.dataDir);
    DropPrivilegesAfterPortStart(true);
    StartPortsAndGiveUpPrivileges(run);
    switch (cl.action) {
        case ParsedCommandLine::Action::Help: std::fputs(HelpText().c_str(), stdout); return 0;
        case ParsedCommandLine::Action::Version: std::fputs(VersionText().c_str(), stdout); return 0;
        case ParsedCommandLine::Action::ListControllers:
            SetUpControllers();
            try {
                std::fputs(ControllerListText(plat::ListControllers()).c_str(), stdout);
            } catch (const plat::Error& e) {
                std::fprintf(stderr, "pyrokit: %s\n", e.what());
                return 1;
            }
            return 0;
        case ParsedCommandLine::Action::Error:
            std::fprintf(stderr, "pyrokit: %s\n%s\n", cl.error.c_str(), UsageLine().c_str());
            return 2;
        case ParsedCommandLine::Action::Run: break;
    }
    SetRunOptions(cl.options);
    plat::CatchStopSignals();
    SetUpControllers();

    std::string error;
#ifdef PYROKIT_NET
    SetSessionAfterFlip(&SessionAfterFlip);
    // A session decides the seed and the first screen before the
    // automation starts with them.
    if (cl.options.net.Active() && !StartSession(error)) {
        // A stop signal while the session was being made: nothing is open yet.
        const int signal = plat::StopSignal();
        if (signal == 0) std::fprintf(stderr, "pyrokit: %s\n", error.c_str());
        StopSession();
        return signal != 0 ? 128 + signal : 1;
    }
#endif
    if (!StartAutomation(CurrentRunOptions(), error)) {
        std::fprintf(stderr, "pyrokit: %s\n%s\n", error.c_str(), UsageLine().c_str());
        return 2;
    }

    int status = 1;
    try {
        // The run's options as the automation left them: a demo's playback
        // chooses the first screen.
        plat::Screen& first = FirstScreen(CurrentRunOptions().screen);
        status = plat::RunProgram([&] {
            Main(cl.rest, first);
            // Who plays each slot, once the settings file has been read.
            com::SetSeats(StartSeats());
        });
    } catch (const plat::Error& e) {
        // A screen that cannot go on (a display call or a bitmap failing
        // inside a frame loop) ends the program, with the reason.
        RestoreDisplayMode();
        ReportError(e.number, e.what());
    } catch (const std::bad_alloc&) {
        RestoreDisplayMode();
        ReportError(plat::err::OutOfMemory, "out of memory");
    } catch (const std::exception& e) {
        RestoreDisplayMode();
        ReportError(plat::err::Generic, e.what());
    }
    // The recording ends with the run, on the clock the run kept.
    std::string wavError;
    if (!plat::StopSpeaker(wavError)) {
        std::fprintf(stderr, "pyrokit: --wav %s\n", wavError.c_str());
        if (status == 0) status = 1;
    }
    // An output the run could not write whole (its line is said) fails the run.
    if (!StopAutomation() && status == 0) status = 1;
#ifdef PYROKIT_NET
    StopSession();
#endif
    plat::CloseDisplay();
    // Ended by a signal, wherever it came: the shell's status for it.
    if (const int signal = plat::StopSignal()) status = 128 + signal;
    return status;
}
