// What the session screen (screens/net_session.cpp) hands over to when the
// session starts, and its own automation.
#pragma once

#include <string>

// After the session screen's last look found the session Ready: starts it
// (FinishSession), then the run as a run without a session starts at once
// (the automation with the session's seed and first screen, the host's
// settings and display height, the demo's header), so the session's frame 1
// is the first frame after the session screen. False with `error` and the
// exit status it calls for: 1 when the session could not start, 2 when the
// automation could not (an output that cannot be written).
bool BeginSessionRun(std::string& error, int& status);

// --session-screenshot: writes, once each, the shots asked for at
// `machinesIn` machines, from what the display shows now. A file that cannot
// be written is one line on standard error, and fails the run at its end.
void WriteSessionScreenshots(int machinesIn);
// Whether a --session-screenshot file could not be written.
bool SessionScreenshotFailed();
