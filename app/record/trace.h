// The --trace log: one line per event, prefixed with the current frame.
#pragma once

#include <string_view>

// The frame now running: frame N is the time between the (N-1)-th and the
// N-th flip, so this is the number of flips so far plus one.
int CurrentFrame();
// Writes "FRAME what" when tracing is on; does nothing otherwise.
void TraceEvent(std::string_view what);
