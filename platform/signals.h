// SIGTERM, SIGINT and SIGHUP: the game notes them and ends at the end of
// the frame, the orderly way, whether headless or in a window. Nothing but
// the note is done in the handler.
#pragma once

#include <functional>

namespace plat {

// Installs the handlers (once) and keeps SDL from installing its own.
// A second signal of the same kind ends the program at once, as without
// the handler.
void CatchStopSignals();

// The first of the three signals received so far, or 0.
int StopSignal();

// "SIGTERM", "SIGINT", "SIGHUP" (else "signal N").
const char* StopSignalName(int signal);

// Runs `body` in a child process and waits for it, or for a stop signal:
// the child and every process it started are then ended at once, so
// nothing is left behind. True when the child finished by itself. Where
// no child can be made, `body` runs here.
bool RunInChildUntilStopSignal(const std::function<void()>& body);

}  // namespace plat
