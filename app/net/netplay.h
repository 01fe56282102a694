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
#include <utility>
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

// ---- a battle that rolls back (docs/netplay.md) ----
// The session's window: how many frames a battle may run ahead of the last
// frame every machine's input is in for (0: the battle runs in lockstep
// as above; outside a session 0).
int SessionRollback();
// A battle frame's input as this machine knows it now: each player's input
// bits, from the batch of the machine that plays it, or from its last batch
// in when the frame's is not in yet (the host's batch gives the players no
// machine plays); the host's key events of the frame, once its batch is in;
// and whether every machine's batch of the frame is in.
struct SessionFrameInput {
    std::array<uint8_t, 4> players{};
    std::vector<std::pair<uint8_t, bool>> hostKeys;  // (key, down)
    bool confirmed = false;
};
SessionFrameInput SessionInputOf(int64_t frame);
// The last frame every machine's input is in for.
int64_t SessionConfirmedFrame();
// The battle has played `frame` on every machine's input: the round's
// checksum after it, for the others to compare, and its --state, for a
// split's report.
void SessionConfirmed(int64_t frame, uint64_t sum, std::string state);
// Waits until every machine's input of `frame` is in.
void SessionWaitConfirmed(int64_t frame);
// The battle's last frame before the screen after it: from the next frame
// on the session runs in lockstep again.
void SessionBattleEnding();
// The host's computer players in such a battle: decided once, when the
// host stamps its input of a frame, and sent as their seats' input.
// `decide` gives the input by player and sets the mask of the seats it gave.
void SetSessionComDecider(std::array<uint8_t, 4> (*decide)(uint8_t& mask));
// Figures: a correction that stepped `frames` frames again in `seconds`,
// and a battle frame's whole time.
void SessionRolledBack(int frames, double seconds);
void SessionBattleFrame(double seconds);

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
    // A battle that rolls back: the corrections, the frames they stepped
    // again, the longest, and the time a corrected frame spent on it.
    int64_t rollbacks = 0, framesRolledBack = 0;
    int longestRollback = 0;
    double medianRollbackMs = 0, longestRollbackMs = 0;
    double battleSeconds = 0;
};
SessionFigures CurrentSessionFigures();
