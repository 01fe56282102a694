// The session as every part of network play keeps it: the machines, their
// batches, the connection, the figures; one lock over all of it. The
// transport thread (net_transport.cpp), the protocol (net_protocol.cpp),
// the figures and reports (net_figures.cpp) and the frames (netplay.cpp)
// share it through here. Not for use outside app/net.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/net/delay_policy.h"
#include "app/net/netpacket.h"
#include "app/start/options.h"
#include "platform/net.h"
#include "platform/window.h"

namespace netsession {

using Clock = std::chrono::steady_clock;
using netpkt::Batch;
using netpkt::Key;
using netpkt::Packet;
using netpkt::Type;

constexpr double kSilenceSeconds = 3.0;  // a machine this long unheard has left
constexpr double kResendSeconds = 1.0 / 60;
constexpr double kKeepAliveSeconds = 0.25;   // the network thread's own sends when the frames pause
constexpr double kLingerSeconds = 2.5;       // at its end, the longest a machine waits for the others to have its input
constexpr double kConnectSeconds = 10.0;     // a joining machine's wait for the host's answer
constexpr double kHelloSeconds = 2.0;        // the host's wait for a new connection's hello
constexpr double kRefusalSeconds = 0.5;      // a refused connection's slot is free after this
constexpr double kStartWaitSeconds = 600.0;  // a joined machine's wait for the host to start
constexpr double kFirstPenaltySeconds = 0.25;  // after a wrong join code; doubled for each one more
constexpr double kLongestPenaltySeconds = 60.0;
constexpr int kSparePeers = 8;  // connections the host takes beyond its machines, while hellos come
// The most frames of one machine that a peer may leave unacknowledged: far
// past what a machine within its 3 s of silence can owe.
constexpr int64_t kMaxBacklog = 600;
constexpr int kStartDelay = 2;
// Frames kept for a split's report: a checksum comes at most the delay, or
// the rollback's window, after its frame.
constexpr size_t kStateRing = 2 * netpkt::kMaxDelay + 8 + netpkt::kMaxRollback;
constexpr int64_t kSumSends = 3;  // the newest batches of a packet that carry their checksums

inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One machine of the session, as every machine keeps it.
struct Machine {
    uint8_t slots = 0;          // bit p-1 for player p
    std::string askedCom;       // the host's: the computer players the machine was told to play (its hello)
    int peer = -1;              // the host's peer of a joining machine; a joiner's peer of the host
    std::deque<Batch> batches;  // frames base .. have
    int64_t base = 1;
    int64_t have = 0;  // every batch up to this frame is in
    bool left = false;
    int64_t lastFrame = INT64_MAX;               // with left: its last batch; its keys are let go in the next frame
    std::set<std::pair<uint8_t, uint8_t>> held;  // (key, source) this machine holds, as applied
    Clock::time_point heard = Clock::now();
    // What the peer of this entry has acknowledged of each machine's batches.
    int64_t acked[netpkt::kMaxMachines] = {0, 0, 0, 0};
    // The host's: the round trips of its own batches to this machine (from
    // their first send to their acknowledgement) since its last look.
    std::vector<double> roundTrips;

    const Batch* At(int64_t frame) const {
        if (frame < base || frame > have) return nullptr;
        return &batches[static_cast<size_t>(frame - base)];
    }
    void Push(Batch b) {
        batches.push_back(std::move(b));
        ++have;
    }
};

struct Session {
    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<plat::net::Endpoint> ep;
    std::thread thread;
    std::atomic<bool> stopping{false};

    bool active = false;
    bool hosting = false;
    int me = 0;     // this machine's number; 0 is the host
    int count = 1;  // machines in the session
    Machine m[netpkt::kMaxMachines];
    int delay = kStartDelay;   // this machine's: the frames ahead it stamps its input
    int wanted = kStartDelay;  // the session's, as the host chose it
    netdelay::Choice choice{kStartDelay};
    bool fixedDelay = false;
    std::map<int64_t, Clock::time_point> firstSent;  // the host's own batches, when each first went out
    int64_t sentUpTo = 0;
    int highestDelay = 0;          // figures: the longest delay this machine stamped with
    std::vector<uint8_t> mySlots;  // in order: pad 1 drives the first

    // Before the first frame.
    bool started = false;
    bool settingsIn = false;
    Packet settings;
    std::string refusal;  // a joining machine's: why the host refused
    std::string code;
    NetOptions options;
    std::string askedCom;          // a joining machine's --com, as it says it in its hello (empty: none given)
    std::string hostAt;            // a joining machine's "HOST:PORT"
    std::map<int, Packet> hellos;  // the host's peers that have said hello, by peer
    std::map<int, Clock::time_point> connected;  // the host's peers yet to say hello, since when
    std::map<int, Clock::time_point> refused;    // refused peers, since when: the refusal's time to arrive
    // Wrong join codes, by the address they came from.
    struct Guesses {
        int wrong = 0;
        Clock::time_point until{};  // no code is looked at before this
        Clock::time_point said{};   // the last line about the address
        int unsaid = 0;             // tries since that line
    };
    std::map<std::string, Guesses> guesses;
    // The session screen's: the machines in as last sent (the host) or as
    // the host said (a joining machine), and a joining machine's connection.
    std::vector<uint8_t> lobbyMasks;
    int lobbyWanted = 0;
    Clock::time_point asked{}, joinedAt{};
    bool connectedToHost = false;
    std::string lobbyError;
    std::vector<std::string> ownAddresses;

    // The frames.
    std::vector<Key> pending;  // local keys not yet in a batch
    // This machine's players' keys as they are held here now (key, the
    // player whose pad holds it or 0): the input its batches give them.
    std::set<std::pair<uint8_t, uint8_t>> ownHeld;
    bool battle = false;                   // a battle runs: the players' keys go only as input
    std::array<uint8_t, 4> frameInputs{};  // every machine's players' input of the frame put in last
    // The battle that rolls back (rollback > 0): the session's window and
    // local delay, as the host chose them, and whether such a battle runs.
    int rollback = 0;
    int localDelay = 1;
    bool rollbackBattle = false;
    int64_t battleTaken = 0;  // the battle has taken every frame up to this as confirmed
    int64_t sumsUpTo = 0;     // this machine's checksums are known up to this frame
    bool hasSumToSend = false;
    int64_t sumToSendFrame = 0;
    uint64_t sumToSend = 0;
    // The host's: decides its computer players' input of the frame it stamps.
    std::array<uint8_t, 4> (*comDecider)(uint8_t& mask) = nullptr;
    // Figures of the battle's rollbacks.
    int64_t rollbacks = 0, framesRolledBack = 0;
    int longestRollback = 0;
    double battleSeconds = 0;
    std::vector<double> rollbackMs;  // each corrected frame's time spent rolling back
    int64_t battleFrames = 0;
    // Key to own screen in a battle: a press of this machine's players'
    // keys, from when it came in to the flip of the first frame it is in.
    std::vector<Clock::time_point> pressed;                        // not stamped yet
    std::deque<std::pair<int64_t, Clock::time_point>> pressShown;  // stamped for a frame
    int64_t presses = 0;
    double pressMs = 0, longestPressMs = 0;
    // The frames' pace: flips, and gaps between two flips over 25 ms.
    Clock::time_point lastFlip{};
    int64_t paced = 0, hitches = 0;
    double pacedSeconds = 0;
    int64_t injected = 0;  // frames whose input is in the queue
    int64_t flips = 0;     // the flips this machine has closed its input after
    bool injecting = false;
    bool hostGone = false;
    int64_t splitFrame = 0;  // a split seen at this frame (0: none)
    bool splitSent = false;
    std::map<int64_t, uint64_t> mySums;
    std::map<int64_t, uint64_t> theirSums[netpkt::kMaxMachines];
    std::deque<std::pair<int64_t, std::string>> states;
    Clock::time_point lastSend = Clock::now();
    int lateChecks = 0;  // the host's checks in a row that asked for a longer delay
    std::string title;   // the window's title as last set

    // Figures.
    Clock::time_point began = Clock::now();
    int64_t framesWaited = 0, framesLate = 0;
    double secondsWaited = 0, longestWait = 0;
    uint64_t malformed = 0;
};

Session& ss();

// ---- the protocol (net_protocol.cpp; with the lock held) ----

bool HostOnlyKey(uint8_t vk);
bool MayPress(const Session& s, int machine, const Key& k);
std::string PlayerList(uint8_t slots);
void SendPacket(int peer, const Packet& p, bool reliable);
void SendInputAll();
void MarkSplit(int64_t frame);
// Another machine's checksums kept until this machine had its own: those up
// to `upTo` are compared now.
void CompareKeptSums(int64_t upTo);
void Leave(int machine, int64_t last);
void Refuse(int peer, const std::string& why);
void Handle(const plat::net::Event& e);
uint16_t JoinPort();
std::vector<uint8_t> LobbyMasks();
void LobbyHostStep(int waitMs);
void LobbyJoinStep(int waitMs);

// ---- the transport thread (net_transport.cpp) ----

void NetworkThread();

// ---- figures, the title and reports (net_figures.cpp) ----

void ShowTitle(uint8_t waitingFor);
void SetWaitingTitle(double waited, int64_t frame, Clock::time_point since);
[[noreturn]] void SplitStop(int64_t frame);
void PrintSessionFigures();

}  // namespace netsession
