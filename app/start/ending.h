// The program's orderly ends that save nothing: the normal end and the end
// on a stop signal. They stand below demos, network play and the
// automation, which end the program through them; leaving with the
// settings kept is start-up's (SaveAndQuit).
#pragma once

#include <exception>

// Runs `f`, passing over any failure: for the steps of an ending, where
// one step that fails must not keep the next from running.
template <typename F>
void Quietly(F f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

// The one normal end of the program. Does not return.
[[noreturn]] void QuitGame();

// The end on SIGTERM, SIGINT or SIGHUP, at the end of a frame: the same
// steps as QuitGame (silence first, the ports given back, the display
// restored), nothing saved, and the exit status 128 + `signal`.
[[noreturn]] void QuitOnSignal(int signal);
// The same steps, nothing saved, with `status`: a session that could not
// be made (1) or a run the automation could not start (2).
[[noreturn]] void QuitWithStatus(int status);
