/*
 * Holds two process-wide flags in one function-local static, both false until set; the getters and
 * setters all work on that one copy.
 */
#include "app/settings/borrowed.h"

namespace {

struct Borrowed {
    bool playingDemo = false;
    bool joiningSession = false;
};

Borrowed& borrowed() {
    static Borrowed b;
    return b;
}

}  // namespace

bool PlayingDemo() { return borrowed().playingDemo; }
void SetPlayingDemo(bool playing) { borrowed().playingDemo = playing; }

bool JoiningSession() { return borrowed().joiningSession; }
void SetJoiningSession(bool joining) { borrowed().joiningSession = joining; }
