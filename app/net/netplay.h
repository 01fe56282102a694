// Network play: two to four machines run one session in lockstep
// (docs/netplay.md). Each machine's own players' key events are stamped
// with the frame at which every machine applies them (the current frame
// plus the input delay), sent to the others through the host, and put into
// the window system's queue at the first yield of that frame everywhere.
// A frame does not start until every machine's input for it is in.
#pragma once

#include <cstdint>
#include <string>

#include "app/settings/borrowed.h"
#include "app/start/options.h"

// Hosts (waiting for --machines machines) or joins, as the run's options
// say. A joining machine takes the host's seed and first screen into the
// run's options. From here on the session owns the local keys. False with
// `error` when no session could be had (refused, no answer, bad port).
bool StartSession(std::string& error);
bool InSession();

// Start-up's agreement on the settings: the host sends its Pyrokit.cfg
// speed and sound, the round options, the display height (`requested`) and
// the tally; a joining machine takes them. Returns the height to use
// (true: 640 x 400). Outside a session returns `requested`.
bool SessionShortScreen(bool requested);

// After every flip: closes this machine's input of the frame it stamps,
// sends it, and waits until every machine's input of the next frame is in.
// Ends the program when the host has left or the machines have split.
void SessionAfterFlip(int64_t flips);

// Leaves the session (the others are told), prints the session's figures
// on standard error.
void StopSession();

// The session's figures so far.
struct SessionFigures {
    int delay = 0;
    int64_t framesWaited = 0;
    int64_t framesLate = 0;  // of those, the ones that waited longer than a frame
    double secondsWaited = 0;
    double longestWait = 0;
    uint64_t malformed = 0;
    uint64_t bytesSent = 0, bytesReceived = 0;
    double seconds = 0;  // since the first frame
};
SessionFigures CurrentSessionFigures();
