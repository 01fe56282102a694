// The process entry: our own options first, then start-up and the screens.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/media/display.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/record/text_file.h"
#include "app/settings/controllers.h"
#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#include "app/net/netstart.h"
#include "screens/net_session.h"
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
    bool session = false;
#ifdef PYROKIT_NET
    SetSessionAfterFlip(&SessionAfterFlip);
    // A session is made on the session screen, and the automation starts
    // when the session does, with its seed and first screen; a script that
    // cannot be used stops the program before any machine is asked.
    session = cl.options.net.Active();
    if (session) {
        std::vector<ScriptedKey> script;
        std::string text, why;
        const std::string& input = cl.options.inputFile;
        if (!input.empty() && (!ReadWholeTextFile(input, text, why) || !ParseInputScript(text, input, script, error))) {
            if (error.empty()) error = input + ": the input script cannot be read (" + why + ")";
            std::fprintf(stderr, "pyrokit: %s\n%s\n", error.c_str(), UsageLine().c_str());
            return 2;
        }
        if (!OpenSession(error)) {
            std::fprintf(stderr, "pyrokit: %s\n", error.c_str());
            StopSession();
            return 1;
        }
        SetSessionNextScreen([]() -> plat::Screen& { return FirstScreen(CurrentRunOptions().screen); });
    }
#endif
    if (!session && !StartAutomation(CurrentRunOptions(), error)) {
        std::fprintf(stderr, "pyrokit: %s\n%s\n", error.c_str(), UsageLine().c_str());
#ifdef PYROKIT_NET
        // The session's thread is running: it is stopped, and the others told.
        StopSession();
#endif
        return 2;
    }

    int status = 1;
    try {
        // The run's options as the automation left them: a demo's playback
        // chooses the first screen.
        plat::Screen& first = FirstScreen(CurrentRunOptions().screen);
#ifdef PYROKIT_NET
        plat::Screen& shown = session ? R_NetSession() : first;
#else
        plat::Screen& shown = first;
#endif
        status = plat::RunProgram([&] {
            Main(cl.rest, shown);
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
    if (SessionScreenshotFailed() && status == 0) status = 1;
#endif
    plat::CloseDisplay();
    // Ended by a signal, wherever it came: the shell's status for it.
    if (const int signal = plat::StopSignal()) status = 128 + signal;
    return status;
}
