#include "app/start/ending.h"

#include <string>

#include "app/media/display.h"
#include "app/media/portio.h"
#include "app/media/sound.h"
#include "app/record/trace.h"
#include "app/start/system.h"
#include "platform/signals.h"
#include "platform/window.h"

namespace {
// The steps of every orderly end.
void LeaveGame() {
    // A note still sounding would go on after the program on a real
    // speaker: silence it while the ports are still ours.
    if (Timer1.Enabled()) Quietly([] { SpeakerTone(0); });
    if (GetPlatformId() == 2) Quietly([] { StopIO(); });
    Quietly([] {
        if (dd) SetCooperativeLevel(DDSCL_NORMAL);
    });
    Quietly([] { RestoreAllSurfaces(); });
    Quietly([] { RestoreDisplayMode(); });
}
}  // namespace

void QuitGame() {
    LeaveGame();
    TraceEvent("quit");
    plat::EndProgram(0);
}

void QuitWithStatus(int status) {
    LeaveGame();
    plat::EndProgram(status);
}

void QuitOnSignal(int signal) {
    LeaveGame();
    TraceEvent(std::string("signal ") + plat::StopSignalName(signal));
    plat::EndProgram(128 + signal);
}
