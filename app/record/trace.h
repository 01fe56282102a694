// The --trace log: one line per event, prefixed with the current frame.
#pragma once

#include <string_view>

// The frame now running: frame N is the time between the (N-1)-th and the
// N-th flip, so this is the number of flips so far plus one.
int CurrentFrame();
// Writes "FRAME what" when tracing is on; does nothing otherwise.
void TraceEvent(std::string_view what);
// The same for an earlier frame (a battle that rolls back writes a frame's
// sounds once it is confirmed).
void TraceEventAt(int64_t frame, std::string_view what);
