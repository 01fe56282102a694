// What a session machine's window title says during play: the round trip,
// the input delay, and, after a wait of more than a quarter second, whose
// input it waits for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A wait this long names whom it waits for; a shorter one (a hitch) leaves
// the title as it was.
constexpr double kNamedWaitSeconds = 0.25;

// One machine of the session as the waiting machine sees it.
struct WaitView {
    uint8_t slots = 0;  // bit p-1 for player p
    bool left = false;
    int64_t have = 0;     // every input of this machine up to this frame is in
    int64_t hostHas = 0;  // a joining machine's: what the host has said it has of this machine
};

// The players whose input keeps frame `frame` from starting on machine
// `me`. The host waits for each machine directly. A joining machine has the
// others' input through the host: a host silent since the wait began is
// the one waited for (player 1, or whichever it plays), whatever else is
// missing; otherwise a machine whose input the host has not had either,
// and the host itself when its own input is missing or it holds another's
// that has not come on.
uint8_t PlayersWaitedFor(const std::vector<WaitView>& machines, int me, bool hosting, bool hostSilent, int64_t frame);

// "PYROKIT  42 ms, delay 2", and " (waiting for player 3)" or
// " (waiting for players 2, 4)" when `waitingFor` names anyone.
std::string SessionTitle(uint32_t roundTripMs, int delay, uint8_t waitingFor);
