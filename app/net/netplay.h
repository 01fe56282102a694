// Network play: two to four machines run one session in lockstep
// (docs/netplay.md). Each machine's own players' key events are stamped
// with the frame at which every machine applies them (the current frame
// plus the input delay), sent to the others through the host, and put into
// the window system's queue at the first yield of that frame everywhere.
// A frame does not start until every machine's input for it is in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/borrowed.h"
#include "app/start/options.h"

// Hosts (waiting for --machines machines) or joins, as the run's options
// say. A joining machine takes the host's seed and first screen into the
// run's options. From here on the session owns the local keys. False with
// `error` when no session could be had (refused, no answer, bad port).
bool StartSession(std::string& error);

// The same in steps, for the session screen: OpenSession listens or starts
// connecting; SessionLobbyStep takes what the network brought (waiting up
// to `waitMs` for it) and says how the session stands; once it is Ready,
// FinishSession starts it (the host sends the start) as StartSession would
// have. Stop signals are the caller's to look at.
struct SessionLobby {
    enum class Phase { Waiting, Ready, Failed };
    Phase phase = Phase::Waiting;
    std::string error;  // with Failed: why (refused, no answer, ...)
    bool hosting = false;
    std::string host;                    // a joining machine's: the host's name or address, as given
    std::vector<std::string> addresses;  // the host's: this machine's own addresses, to be reached at
    uint16_t port = 0;                   // the session's UDP port
    std::string broker;                  // through a room: the room's broker; empty over UDP
    std::string code;
    bool connected = false;         // a joining machine's: the host has answered
    int wanted = 0;                 // the machines the host waits for, itself included (0: not known yet)
    std::vector<uint8_t> machines;  // the machines in, the host first: bit p-1 for player p
};
bool OpenSession(std::string& error);
SessionLobby SessionLobbyStep(int waitMs);
bool FinishSession(std::string& error);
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

// The battle screen runs (true) or has ended: while it runs this machine's
// players' keys go out as their input of each frame, not as key events.
void SessionBattle(bool running);
// Each player's input of the current frame, from the batch of the machine
// that plays it (0 for a player no machine plays, or whose machine has
// left): the round's input bits, as the battle takes them.
std::array<uint8_t, 4> SessionPlayerInputs();

// Leaves the session (the others are told), prints the session's figures
// on standard error.
void StopSession();

// The session's figures so far.
struct SessionFigures {
    int delay = 0;
    int highestDelay = 0;  // the longest delay it stamped with
    int64_t framesWaited = 0;
    int64_t framesLate = 0;  // of those, the ones that waited longer than a frame
    double secondsWaited = 0;
    double longestWait = 0;
    uint64_t malformed = 0;
    uint64_t bytesSent = 0, bytesReceived = 0;
    double seconds = 0;  // since the first frame
};
SessionFigures CurrentSessionFigures();
