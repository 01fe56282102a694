// The automation of a run: counting flips, the scripted keys of --input,
// the --screenshot and --state files, the end of a --frames run and the
// --trace log (app/trace.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/text_file.h"
#include "app/start/options.h"
#include "platform/pads.h"
#include "platform/window.h"

struct ScriptedKey {
    int64_t frame = 0;  // queued when this frame begins
    plat::KeyEvent event;
    // A pad's button instead of a key: the slot (1 to 4, 0 for a key) and
    // the button, which go through the pad's bindings as a real pad's do.
    int pad = 0;
    plat::PadButton button = plat::PadButton::Up;
};

// Lines "FRAME down|up KEY" and "FRAME down|up PADn BUTTON"; "#" starts a
// comment, blank lines are skipped.
// The result is in frame order (file order within a frame). False with
// `error` naming `name` and the line when a line is malformed.
bool ParseInputScript(std::string_view text, const std::string& name, std::vector<ScriptedKey>& out,
                      std::string& error);

// Sets the run up: the fixed seed, the trace file, the input script (frame
// 1's keys are queued at once) and the hooks on every flip and screen
// activation. False with `error` set when the script or the trace file
// cannot be used; nothing has been started then.
bool StartAutomation(const RunOptions& options, std::string& error);
// Closes the trace and the demo being recorded and takes the hooks away.
// False when an output of the run could not be written whole (each such
// file has had its line on standard error).
bool StopAutomation();

// The end of a run on a stop signal right after a flip, where a --frames
// run ends (the frame is finished; a demo being recorded ends after it):
// the after-flip step's, and a session's wait for the next frame's input.
[[noreturn]] void EndRunOnSignal(int signal);

// Network play's step after every flip, where a session waits for the next
// frame's input: after the end of a --frames run and a stop signal, before
// the next frame's scripted keys. The program's entry hands it over; none
// until then.
void SetSessionAfterFlip(void (*step)(int64_t flips));

// Flips so far in this run.
int64_t FlipCount();

// The --state document for the current moment.
std::string StateJson();
