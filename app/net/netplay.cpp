#include "app/net/netplay.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "app/net/delay_policy.h"
#include "app/net/netpacket.h"
#include "app/net/netwait.h"
#include "app/net/transport.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/record/trace.h"
#include "app/settings/player_keys.h"
#include "app/settings/seats.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "app/start/ending.h"
#include "platform/display.h"
#include "platform/net.h"
#include "platform/pads.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/types.h"
#include "platform/window.h"

namespace {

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
constexpr size_t kStateRing = 2 * netpkt::kMaxDelay + 8;  // frames kept for a split's report
constexpr int64_t kSumSends = 3;                          // the newest batches of a packet that carry their checksums

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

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
    int64_t injected = 0;                  // frames whose input is in the queue
    int64_t flips = 0;                     // the flips this machine has closed its input after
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

Session& ss() {
    static Session s;
    return s;
}

// ---- what a machine may send ----

bool HostOnlyKey(uint8_t vk) { return vk == 0x1B || vk == 0x0D || vk == 0x13 || (vk >= 0x70 && vk <= 0x87); }

bool MayPress(const Session& s, int machine, const Key& k) {
    const uint8_t slots = s.m[machine].slots;
    if (k.source != 0 && ((slots >> (k.source - 1)) & 1) == 0) return false;
    if (machine == 0 && HostOnlyKey(k.vk)) return true;
    for (int p = 0; p < 4; ++p) {
        if (((slots >> p) & 1) == 0) continue;
        const PlayerKeys& pk = kPlayerKeys[p];
        if (k.vk == pk.up || k.vk == pk.down || k.vk == pk.left || k.vk == pk.right || k.vk == pk.bomb) return true;
    }
    return false;
}

std::string PlayerList(uint8_t slots) {
    std::string out;
    for (int p = 0; p < 4; ++p)
        if ((slots >> p) & 1) out += (out.empty() ? "" : ", ") + std::to_string(p + 1);
    return out;
}

// ---- sending (with the lock held) ----

void SendPacket(int peer, const Packet& p, bool reliable) {
    const std::vector<uint8_t> bytes = netpkt::Encode(p);
    ss().ep->Send(peer, bytes.data(), bytes.size(), reliable);
}

// Origin `o`'s batches from `from` on, as many as a section holds.
bool AddSection(Packet& p, int o, int64_t from) {
    const Machine& x = ss().m[o];
    from = std::max(from, x.base);
    if (from > x.have) return false;
    netpkt::Section sec;
    sec.origin = static_cast<uint8_t>(o);
    sec.first = static_cast<uint32_t>(from);
    for (int64_t f = from; f <= x.have && sec.batches.size() < netpkt::kMaxFramesPerSection; ++f) {
        sec.batches.push_back(*x.At(f));
        // A checksum goes out with its batch's first sends only: one that
        // is lost leaves a frame unchecked, and a split shows in the next.
        if (f + kSumSends <= x.have) sec.batches.back().hasSum = false;
    }
    p.sections.push_back(std::move(sec));
    return true;
}

void AddAcks(Packet& p) {
    Session& s = ss();
    for (int o = 0; o < s.count; ++o) p.acks.push_back({static_cast<uint8_t>(o), static_cast<uint32_t>(s.m[o].have)});
}

// Everything peer `to` (a machine's entry) has not acknowledged, except
// `only` >= 0: that origin alone.
void SendInputTo(int to, int only) {
    Session& s = ss();
    Machine& dest = s.m[to];
    if (dest.left || dest.peer < 0) return;
    Packet p;
    p.type = Type::Input;
    bool any = false;
    for (int o = 0; o < s.count; ++o) {
        if (o == to || (only >= 0 && o != only)) continue;
        if (!s.hosting && o != s.me) continue;  // a joining machine sends only its own
        any = AddSection(p, o, dest.acked[o] + 1) || any;
    }
    AddAcks(p);
    (void)any;  // the acknowledgements go out even with nothing new
    SendPacket(dest.peer, p, false);
}

void SendInputAll() {
    Session& s = ss();
    if (s.hosting) {
        const Clock::time_point now = Clock::now();
        for (; s.sentUpTo < s.m[0].have; ++s.sentUpTo) s.firstSent[s.sentUpTo + 1] = now;
        for (int j = 1; j < s.count; ++j) SendInputTo(j, -1);
    } else if (!s.hostGone) {
        SendInputTo(0, -1);
    }
    s.ep->Flush();
    s.lastSend = Clock::now();
}

// ---- receiving (with the lock held) ----

void Dropped(const std::string& from, const std::string& why) {
    Session& s = ss();
    ++s.malformed;
    if (s.malformed <= 5) std::fprintf(stderr, "pyrokit: a packet from %s dropped: %s\n", from.c_str(), why.c_str());
}

void MarkSplit(int64_t frame) {
    Session& s = ss();
    if (s.splitFrame == 0 || frame < s.splitFrame) s.splitFrame = frame;
}

// Another machine's checksum of `frame`: kept until this machine has its
// own, then compared. A frame with a checksum on one side only (a round
// running there and not here) is a split as much as two that differ.
void CompareSum(int origin, int64_t frame, uint64_t sum) {
    Session& s = ss();
    if (frame > s.flips) {
        s.theirSums[origin][frame] = sum;
        return;
    }
    if (frame + static_cast<int64_t>(kStateRing) < s.flips) return;  // too old to tell
    auto mine = s.mySums.find(frame);
    if (mine == s.mySums.end() || mine->second != sum) MarkSplit(frame);
}

// Stores what a section brings that is new; true when it brought something.
bool TakeSection(int origin, const netpkt::Section& sec) {
    Session& s = ss();
    Machine& x = s.m[origin];
    bool grew = false;
    for (size_t i = 0; i < sec.batches.size(); ++i) {
        const int64_t f = static_cast<int64_t>(sec.first) + static_cast<int64_t>(i);
        if (f <= x.have) continue;
        if (f != x.have + 1 || f > x.lastFrame) break;
        const Batch& b = sec.batches[i];
        if (b.hasSum) CompareSum(origin, b.sumFrame, b.sum);
        x.Push(b);
        grew = true;
    }
    return grew;
}

// The checks of an input packet that need the session: who may send which
// machine's keys, and frames near the present.
bool CheckInput(int sender, const Packet& p, std::string& why) {
    Session& s = ss();
    const int64_t horizon = s.flips + 2 * netpkt::kMaxDelay + static_cast<int64_t>(netpkt::kMaxFramesPerSection);
    for (const netpkt::Section& sec : p.sections) {
        if (sec.origin >= s.count) return why = "a machine the session does not have", false;
        if (s.hosting ? sec.origin != sender : sec.origin == s.me)
            return why = "keys of machine " + std::to_string(sec.origin) + " from machine " + std::to_string(sender),
                   false;
        if (static_cast<int64_t>(sec.first) + static_cast<int64_t>(sec.batches.size()) - 1 > horizon)
            return why = "frames far past the present", false;
        for (const Batch& b : sec.batches) {
            for (const Key& k : b.keys)
                if (!MayPress(s, sec.origin, k))
                    return why = "a key that is not machine " + std::to_string(sec.origin) + "'s", false;
            if ((b.inputMask & ~s.m[sec.origin].slots) != 0)
                return why = "input of a player that is not machine " + std::to_string(sec.origin) + "'s", false;
        }
    }
    for (const netpkt::Ack& a : p.acks)
        if (a.origin >= s.count) return why = "an acknowledgement of a machine the session does not have", false;
    return true;
}

void TakeInput(int sender, const Packet& p) {
    Session& s = ss();
    Machine& from = s.m[sender];
    for (const netpkt::Ack& a : p.acks) {
        // The host's own batch newly acknowledged: a round trip to the sender.
        if (s.hosting && a.origin == 0 && a.frame > from.acked[0]) {
            const auto sent = s.firstSent.find(a.frame);
            if (sent != s.firstSent.end()) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent->second).count();
                if (from.roundTrips.size() < 256) from.roundTrips.push_back(ms);
            }
        }
        from.acked[a.origin] = std::max<int64_t>(from.acked[a.origin], a.frame);
    }
    for (const netpkt::Section& sec : p.sections) {
        if (!TakeSection(sec.origin, sec)) continue;
        // The host passes a machine's input on at once, not on its own frame.
        if (s.hosting)
            for (int j = 1; j < s.count; ++j)
                if (j != sec.origin) SendInputTo(j, sec.origin);
    }
    if (s.hosting) s.ep->Flush();
}

void Leave(int machine, int64_t last) {
    Session& s = ss();
    Machine& x = s.m[machine];
    if (x.left) return;
    x.left = true;
    x.lastFrame = std::max<int64_t>(last, 0);
    while (x.have > x.lastFrame && !x.batches.empty()) {
        x.batches.pop_back();
        --x.have;
    }
    std::fprintf(stderr,
                 "pyrokit: the machine of player %s has left the session; its players let go after frame %lld\n",
                 PlayerList(x.slots).c_str(), static_cast<long long>(x.lastFrame));
    if (s.hosting) {
        if (x.peer >= 0) s.ep->DropPeer(x.peer);
        Packet p;
        p.type = Type::Leave;
        p.machine = static_cast<uint8_t>(machine);
        p.frame = static_cast<uint32_t>(x.lastFrame);
        for (int j = 1; j < s.count; ++j)
            if (!s.m[j].left && s.m[j].peer >= 0) SendPacket(s.m[j].peer, p, true);
        s.ep->Flush();
    }
}

int MachineOfPeer(int peer) {
    Session& s = ss();
    for (int i = 0; i < s.count; ++i)
        if (i != s.me && s.m[i].peer == peer) return i;
    return -1;
}

// The refusal goes out now, and the slot is free once it has had its time
// to arrive, whatever the other end does.
void CloseRefused(int peer) {
    Session& s = ss();
    s.ep->Disconnect(peer);
    s.ep->Flush();
    s.connected.erase(peer);
    s.refused[peer] = Clock::now();
}

void Refuse(int peer, const std::string& why) {
    Session& s = ss();
    std::fprintf(stderr, "pyrokit: refused the machine at %s: %s\n", s.ep->PeerAddress(peer).c_str(), why.c_str());
    Packet p;
    p.type = Type::Refuse;
    p.reason = why;
    SendPacket(peer, p, true);
    CloseRefused(peer);
}

std::string OwnVersion() {
    std::string v = VersionText();
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

bool SameCode(const std::string& a, const std::string& b) {
    // Compared in full whatever differs, so the time tells nothing.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

// The host's answer to a hello, before the session starts.
void TakeHello(int peer, const Packet& p) {
    Session& s = ss();
    if (p.version != OwnVersion())
        return Refuse(peer, "another program version (" + p.version + ", the host has " + OwnVersion() + ")");
    if (p.demoFormat != DemoFormat())
        return Refuse(peer, "another demo format (" + p.demoFormat + ", the host has " + DemoFormat() + ")");
    // Wrong codes from one address wait longer each time, and are told of
    // once a second at most.
    const std::string address = s.ep->PeerAddress(peer);
    const std::string from = address.substr(0, address.rfind(':'));
    Session::Guesses& g = s.guesses[from];
    const Clock::time_point now = Clock::now();
    const bool waiting = now < g.until;
    if (waiting || !SameCode(p.code, s.code)) {
        if (!waiting) {
            ++g.wrong;
            const double wait = std::min(kLongestPenaltySeconds, kFirstPenaltySeconds * std::pow(2.0, g.wrong - 1));
            g.until = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
        }
        ++g.unsaid;
        if (now - g.said >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "pyrokit: refused the machine at %s: wrong join code (%d %s from %s so far)\n",
                         address.c_str(), g.wrong, g.wrong == 1 ? "wrong try" : "wrong tries", from.c_str());
            g.said = now;
            g.unsaid = 0;
        }
        Packet r;
        r.type = Type::Refuse;
        r.reason = waiting ? "too many wrong join codes from this address: try again later" : "wrong join code";
        SendPacket(peer, r, true);
        CloseRefused(peer);
        return;
    }
    uint8_t taken = s.m[0].slots;
    for (const auto& [other, h] : s.hellos)
        for (uint8_t slot : h.slots) taken = static_cast<uint8_t>(taken | (1 << (slot - 1)));
    Packet h = p;
    if (h.slots.empty()) {
        for (uint8_t slot = 1; slot <= 4 && h.slots.empty(); ++slot)
            if (((taken >> (slot - 1)) & 1) == 0) h.slots.push_back(slot);
        if (h.slots.empty()) return Refuse(peer, "every player is taken");
    }
    for (uint8_t slot : h.slots)
        if ((taken >> (slot - 1)) & 1) return Refuse(peer, "player " + std::to_string(slot) + " is taken");
    std::fprintf(stderr, "pyrokit: the machine at %s joins as player %s\n", s.ep->PeerAddress(peer).c_str(),
                 PlayerList([&] {
                     uint8_t mask = 0;
                     for (uint8_t slot : h.slots) mask = static_cast<uint8_t>(mask | (1 << (slot - 1)));
                     return mask;
                 }())
                     .c_str());
    s.hellos[peer] = h;
    s.connected.erase(peer);
}

void TakeStart(const Packet& p) {
    Session& s = ss();
    s.me = p.you;
    s.count = static_cast<int>(p.slotMasks.size());
    for (int i = 0; i < s.count; ++i) s.m[i].slots = p.slotMasks[i];
    s.m[0].peer = 0;
    s.delay = s.wanted = p.delay;
    s.settings.seed = p.seed;
    s.settings.reseeds = p.reseeds;
    s.settings.screen = p.screen;
    s.mySlots.clear();
    for (int slot = 1; slot <= 4; ++slot)
        if ((s.m[s.me].slots >> (slot - 1)) & 1) s.mySlots.push_back(static_cast<uint8_t>(slot));
    s.started = true;
}

void Handle(const plat::net::Event& e) {
    Session& s = ss();
    using Kind = plat::net::Event::Kind;
    if (e.kind == Kind::Connect) {
        if (!s.hosting) {
            Packet h;
            h.type = Type::Hello;
            h.version = OwnVersion();
            h.demoFormat = DemoFormat();
            h.code = s.options.code;
            h.slots = s.options.players;
            h.askedCom = s.askedCom;
            SendPacket(e.peer, h, true);
            s.ep->Flush();
        } else if (s.started) {
            Refuse(e.peer, "the session has begun");
        } else {
            s.connected[e.peer] = Clock::now();
        }
        return;
    }
    if (e.kind == Kind::Disconnect) {
        if (!s.hosting) {
            if (!s.hostGone) s.hostGone = true;
        } else if (!s.started) {
            s.hellos.erase(e.peer);
            s.connected.erase(e.peer);
            s.refused.erase(e.peer);
        } else if (int machine = MachineOfPeer(e.peer); machine > 0) {
            Leave(machine, s.m[machine].have);
        }
        return;
    }
    const std::string from = s.ep->PeerAddress(e.peer);
    Packet p;
    std::string why;
    if (!netpkt::Decode(e.data.data(), e.data.size(), p, why)) return Dropped(from, why);
    const bool reliableType = p.type != Type::Input;
    if (reliableType != e.reliable) return Dropped(from, "a packet on the wrong channel");
    if (s.hosting) {
        if (!s.started) {
            if (p.type != Type::Hello) return Dropped(from, "no hello first");
            if (s.hellos.count(e.peer) != 0) return Dropped(from, "a second hello");
            return TakeHello(e.peer, p);
        }
        const int machine = MachineOfPeer(e.peer);
        if (machine <= 0 || s.m[machine].left) return;
        s.m[machine].heard = Clock::now();
        if (p.type == Type::Split) {
            // Only of a frame the machine has stamped its input for.
            if (p.frame > s.m[machine].have) return Dropped(from, "a split of a frame the machine has not played");
            return MarkSplit(p.frame);
        }
        if (p.type != Type::Input) return Dropped(from, "a packet only the host sends");
        if (!CheckInput(machine, p, why)) return Dropped(from, why);
        return TakeInput(machine, p);
    }
    s.m[0].heard = Clock::now();
    switch (p.type) {
        case Type::Refuse:
            // Also after the start: the host compares the session's settings then.
            if (s.refusal.empty()) s.refusal = p.reason.empty() ? "no reason given" : p.reason;
            return;
        case Type::Start:
            if (s.started) return Dropped(from, "a second start");
            return TakeStart(p);
        case Type::Settings:
            if (!s.started || s.settingsIn) return Dropped(from, "settings out of turn");
            s.settings.gameSpeed = p.gameSpeed;
            s.settings.soundOn = p.soundOn;
            s.settings.wallRate = p.wallRate;
            s.settings.itemRate = p.itemRate;
            s.settings.startStrength = p.startStrength;
            s.settings.hardWallPattern = p.hardWallPattern;
            s.settings.kickMode = p.kickMode;
            s.settings.height = p.height;
            s.settings.wins = p.wins;
            s.settings.roundWinner = p.roundWinner;
            s.settings.roundNo = p.roundNo;
            s.settings.openCorners = p.openCorners;
            s.settings.suddenDeath = p.suddenDeath;
            s.settings.com = p.com;
            s.settingsIn = true;
            return;
        case Type::Input:
            // The start comes reliably and the input unsequenced, so a start
            // that had to be sent again lets the host's first input overtake
            // it. Nothing is lost in ignoring it: input is sent again until
            // it is acknowledged.
            if (!s.started) return;
            if (!CheckInput(0, p, why)) return Dropped(from, why);
            return TakeInput(0, p);
        case Type::Leave:
            if (!s.started || p.machine == 0 || p.machine >= s.count || p.machine == s.me)
                return Dropped(from, "a leave of a machine that cannot leave");
            return Leave(p.machine, p.frame);
        case Type::Delay:
            if (s.started) s.wanted = p.delay;
            return;
        case Type::Split:
            if (!s.started || p.frame > s.m[0].have) return Dropped(from, "a split of a frame the host has not played");
            return MarkSplit(p.frame);
        case Type::Hello: return Dropped(from, "a hello to a joining machine");
        case Type::Lobby:
            if (s.started) return Dropped(from, "the machines in, after the start");
            s.lobbyMasks = p.slotMasks;
            s.lobbyWanted = p.wanted;
            return;
    }
}

void CheckSilence() {
    Session& s = ss();
    if (!s.started) return;
    for (int i = 0; i < s.count; ++i) {
        if (i == s.me || s.m[i].left) continue;
        // A peer that never acknowledges would have everything kept for it:
        // past the bound it counts as silent.
        int64_t owed = 0;
        for (int o = 0; o < s.count; ++o)
            if (o != i && (s.hosting || o == s.me)) owed = std::max(owed, s.m[o].have - s.m[i].acked[o]);
        if (Since(s.m[i].heard) < kSilenceSeconds && owed <= kMaxBacklog) continue;
        if (s.hosting) Leave(i, s.m[i].have);
        else if (i == 0) s.hostGone = true;
    }
}

// Takes every event that is there (lock held).
void ServiceNow() {
    Session& s = ss();
    plat::net::Event e;
    while (s.ep->Service(e, 0)) Handle(e);
    CheckSilence();
}

void NetworkThread() {
    Session& s = ss();
    while (!s.stopping) {
        s.ep->WaitForData(2);
        std::lock_guard<std::mutex> g(s.lock);
        ServiceNow();
        // A frame that takes long (start-up, a slow disk) is no silence:
        // the others hear from this machine all the same.
        if (s.started && Since(s.lastSend) >= kKeepAliveSeconds) SendInputAll();
        s.changed.notify_all();
    }
}

// ---- the local keys ----

bool FilterLocalKey(const plat::KeyEvent& e) {
    Session& s = ss();
    if (s.injecting) return true;
    // A computer player's input is decided alike on every machine from the
    // shared round and given to the battle directly: no key of its sources
    // (5 to 8) is ever sent; one put in here is applied here alone.
    if (e.source > 4) return true;
    Key k{e.vk, e.down, 0};
    if (e.source != 0) {
        if (e.source > s.mySlots.size()) return false;
        k.source = s.mySlots[e.source - 1];
    }
    std::lock_guard<std::mutex> g(s.lock);
    if (!MayPress(s, s.me, k)) return false;
    if (k.down) s.ownHeld.insert({k.vk, k.source});
    else s.ownHeld.erase({k.vk, k.source});
    // In a battle the players' keys reach the others as their input alone;
    // the host's own keys (Esc, Pause, ...) go as key events always.
    if (!s.battle || (s.me == 0 && HostOnlyKey(k.vk))) s.pending.push_back(k);
    return false;
}

// This machine's players' input now, from the keys held here.
void OwnInputs(Batch& b) {
    Session& s = ss();
    for (uint8_t slot : s.mySlots) {
        const PlayerKeys& pk = kPlayerKeys[slot - 1];
        const uint8_t keys[5] = {pk.up, pk.down, pk.left, pk.right, pk.bomb};
        uint8_t bits = 0;
        for (const auto& [vk, source] : s.ownHeld)
            for (int i = 0; i < 5; ++i)
                if (vk == keys[i]) bits = static_cast<uint8_t>(bits | (1u << i));
        b.inputMask = static_cast<uint8_t>(b.inputMask | (1u << (slot - 1)));
        b.inputs[slot - 1] = bits;
    }
}

// Puts every machine's input of the frames up to now into the queue, in
// the order of the machines.
void InjectDue() {
    Session& s = ss();
    const int64_t frame = CurrentFrame();
    if (s.injected >= frame) return;
    std::vector<plat::KeyEvent> keys;
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (int64_t f = s.injected + 1; f <= frame; ++f) {
            for (int i = 0; i < s.count; ++i) {
                Machine& x = s.m[i];
                const Batch* b = x.At(f);
                if (f == frame)
                    for (int p = 0; p < 4; ++p)
                        if ((x.slots >> p) & 1) s.frameInputs[p] = b != nullptr ? b->inputs[p] : 0;
                if (x.left && f == x.lastFrame + 1) {
                    for (const auto& [vk, source] : x.held) keys.push_back({false, vk, source});
                    x.held.clear();
                    continue;
                }
                if (b == nullptr) continue;  // frames no machine has: before the delay, after a leave
                for (const Key& k : b->keys) {
                    keys.push_back({k.down, k.vk, k.source});
                    if (k.down) x.held.insert({k.vk, k.source});
                    else x.held.erase({k.vk, k.source});
                }
            }
        }
        s.injected = frame;
    }
    s.injecting = true;
    for (const plat::KeyEvent& k : keys) plat::QueueSessionKeyEvent(k);
    s.injecting = false;
}

// ---- ends ----

std::string ReportFolder() {
    const std::string save = ConfigPathsForRun().save;
    const size_t slash = save.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : save.substr(0, slash == 0 ? 1 : slash);
}

[[noreturn]] void SplitStop(int64_t frame) {
    Session& s = ss();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.splitSent) {
            Packet p;
            p.type = Type::Split;
            p.frame = static_cast<uint32_t>(frame);
            for (int i = 0; i < s.count; ++i)
                if (i != s.me && !s.m[i].left && s.m[i].peer >= 0) SendPacket(s.m[i].peer, p, true);
            s.ep->Flush();
            s.splitSent = true;
        }
    }
    const std::string dir = ReportFolder();
    MakeFolders(dir);
    const std::string stem = dir + "/split-" + std::to_string(frame) + "-player" + PlayerList(s.m[s.me].slots);
    std::string state;
    for (const auto& [f, text] : s.states)
        if (f == frame) state = text;
    std::string written;
    if (!state.empty() && ReplaceFileAtomically(stem + ".json", state)) written += " " + stem + ".json";
    if (ReplaceFileAtomically(stem + ".demo", DemoSoFar(FlipCount()))) written += " " + stem + ".demo";
    std::fprintf(stderr,
                 "pyrokit: the session has split at frame %lld: the machines no longer agree; for a report:%s\n",
                 static_cast<long long>(frame), written.empty() ? " nothing could be written" : written.c_str());
    plat::EndProgram(1);
}

// Whether every machine still in has acknowledged all this machine has
// to give it: the host's own batches and those it passes on; a joining
// machine's own to the host.
bool AllDelivered() {
    Session& s = ss();
    if (!s.hosting) return s.hostGone || s.m[0].acked[s.me] >= s.m[s.me].have;
    for (int j = 1; j < s.count; ++j) {
        if (s.m[j].left || s.m[j].peer < 0) continue;
        for (int o = 0; o < s.count; ++o)
            if (o != j && s.m[j].acked[o] < s.m[o].have) return false;
    }
    return true;
}

[[noreturn]] void HostLeft() {
    std::fprintf(stderr, "pyrokit: the host has left the session or is out of reach; it ends here, after frame %lld\n",
                 static_cast<long long>(FlipCount()));
    plat::EndProgram(1);
}

// ---- the host's choice of delay ----

// The delay the measured round trips ask for: a key must reach the farthest
// machine (through the host) within the delay, with a frame to spare.
int DelayNeeded() {
    Session& s = ss();
    uint32_t worst = 0, second = 0;
    for (int j = 1; j < s.count; ++j) {
        if (s.m[j].left) continue;
        // The median of those measured on the batches since the last look
        // (an acknowledgement waits for the machine's next send, up to a
        // frame, which the median weighs once); ENet's own figure before
        // the first (and for a machine that acknowledged nothing new).
        Machine& x = s.m[j];
        uint32_t r = s.ep->RoundTripMs(x.peer);
        if (!x.roundTrips.empty()) {
            auto mid = x.roundTrips.begin() + static_cast<std::ptrdiff_t>(x.roundTrips.size() / 2);
            std::nth_element(x.roundTrips.begin(), mid, x.roundTrips.end());
            r = static_cast<uint32_t>(std::lround(*mid));
            x.roundTrips.clear();
        }
        if (r > worst) {
            second = worst;
            worst = r;
        } else if (r > second) {
            second = r;
        }
    }
    const double oneWayMs = (worst + second) / 2.0;  // joiner to host to joiner (or host to joiner)
    return std::clamp(static_cast<int>(oneWayMs / (1000.0 / 60)) + 2, kStartDelay, netpkt::kMaxDelay);
}

// Twice a second the host looks again: the session's delay follows the
// round trips of the last window of time (app/net/delay_policy.h), and every machine
// is told of a change.
void CheckDelay() {
    Session& s = ss();
    if (!s.hosting || s.fixedDelay) return;
    const int was = s.choice.Delay();
    const int now =
        s.choice.Look(std::chrono::duration<double>(Clock::now().time_since_epoch()).count(), DelayNeeded());
    if (now == was) return;
    s.wanted = now;
    Packet p;
    p.type = Type::Delay;
    p.delay = static_cast<uint8_t>(now);
    for (int j = 1; j < s.count; ++j)
        if (!s.m[j].left) SendPacket(s.m[j].peer, p, true);
    std::fprintf(stderr, "pyrokit: input delay now %d frames\n", now);
}

// The title shows the round trip (the host's: to its farthest machine) and
// the delay, and whom a long wait is for; it is set only when its text
// changes.
void ShowTitle(uint8_t waitingFor) {
    Session& s = ss();
    uint32_t roundTrip = 0;
    for (int i = 0; i < s.count; ++i)
        if (i != s.me && !s.m[i].left && s.m[i].peer >= 0 && (s.hosting || i == 0))
            roundTrip = std::max(roundTrip, s.ep->RoundTripMs(s.m[i].peer));
    const std::string title = SessionTitle(roundTrip, s.delay, waitingFor);
    if (title == s.title) return;
    s.title = title;
    plat::SetWindowTitle(title);
}

// A wait of more than a quarter second names whom it waits for; a
// shorter one (a hitch) leaves the title alone.
void SetWaitingTitle(double waited, int64_t frame, Clock::time_point since) {
    Session& s = ss();
    if (waited <= kNamedWaitSeconds) return;
    std::vector<WaitView> view;
    for (int i = 0; i < s.count; ++i) view.push_back({s.m[i].slots, s.m[i].left, s.m[i].have, s.m[0].acked[i]});
    const bool hostSilent = !s.hosting && s.m[0].heard < since;
    ShowTitle(PlayersWaitedFor(view, s.me, s.hosting, hostSilent, frame));
}

bool FrameReady(int64_t frame) {
    Session& s = ss();
    for (int i = 0; i < s.count; ++i)
        if (s.m[i].have < std::min(frame, s.m[i].lastFrame)) return false;
    return true;
}

void TrimBatches() {
    Session& s = ss();
    for (int o = 0; o < s.count; ++o) {
        Machine& x = s.m[o];
        int64_t keep = s.injected;
        for (int j = 0; j < s.count; ++j)
            if (j != s.me && !s.m[j].left && (s.hosting || j == 0)) keep = std::min(keep, s.m[j].acked[o]);
        while (x.base <= keep && !x.batches.empty()) {
            x.batches.pop_front();
            ++x.base;
        }
    }
    while (!s.mySums.empty() && s.mySums.begin()->first + static_cast<int64_t>(kStateRing) < s.flips)
        s.mySums.erase(s.mySums.begin());
    int64_t acked = s.m[0].have;
    for (int j = 1; j < s.count; ++j)
        if (!s.m[j].left) acked = std::min(acked, s.m[j].acked[0]);
    while (!s.firstSent.empty() && s.firstSent.begin()->first < acked) s.firstSent.erase(s.firstSent.begin());
}

// A stop signal while the session is being made: nothing has started yet
// that would need closing; the program ends with the signal's status.
bool Stopped(std::string& error) {
    error = std::string("stopped by ") + plat::StopSignalName(plat::StopSignal());
    return false;
}

// ---- before the start: the session screen's look at the network ----

// The port a joining machine asks at: the one of its --join address, else --port.
uint16_t JoinPort() {
    const Session& s = ss();
    return s.options.joinPort.value_or(s.options.port);
}

// "host:port", "[v6 address]:port".
std::string JoinTarget() { return JoiningText(ss().options, JoinPort()); }

// The machines in so far, the host first, as the lobby packet and the
// session screen show them.
std::vector<uint8_t> LobbyMasks() {
    Session& s = ss();
    std::vector<uint8_t> masks{s.m[0].slots};
    for (const auto& [peer, h] : s.hellos) {
        uint8_t mask = 0;
        for (uint8_t slot : h.slots) mask = static_cast<uint8_t>(mask | (1 << (slot - 1)));
        masks.push_back(mask);
    }
    return masks;
}

// One look of the host's: new connections, hellos, closings; the machines
// in go out to every machine in whenever they change.
void LobbyHostStep(int waitMs) {
    Session& s = ss();
    // One event at a time, and none past the last machine's hello: what
    // comes after it is the started session's to answer.
    const auto full = [&s] { return static_cast<int>(s.hellos.size()) >= s.options.machines - 1; };
    plat::net::Event e;
    for (int wait = waitMs; !full() && s.ep->Service(e, wait); wait = 0) Handle(e);
    // A connection that says nothing holds no slot for long.
    for (auto it = s.connected.begin(); it != s.connected.end();) {
        if (Since(it->second) < kHelloSeconds) {
            ++it;
            continue;
        }
        std::fprintf(stderr, "pyrokit: closed the connection from %s: no hello within %.0f s\n",
                     s.ep->PeerAddress(it->first).c_str(), kHelloSeconds);
        s.ep->DropPeer(it->first);
        it = s.connected.erase(it);
    }
    for (auto it = s.refused.begin(); it != s.refused.end();) {
        if (Since(it->second) < kRefusalSeconds) {
            ++it;
            continue;
        }
        s.ep->DropPeer(it->first);
        it = s.refused.erase(it);
    }
    const std::vector<uint8_t> masks = LobbyMasks();
    if (masks == s.lobbyMasks) return;
    s.lobbyMasks = masks;
    Packet p;
    p.type = Type::Lobby;
    p.wanted = static_cast<uint8_t>(s.options.machines);
    p.slotMasks = masks;
    for (const auto& [peer, h] : s.hellos) SendPacket(peer, p, true);
    s.ep->Flush();
}

// One look of a joining machine's: the connection, the host's answer, the
// machines in, the start; a refusal or a silence past its time is the error.
void LobbyJoinStep(int waitMs) {
    Session& s = ss();
    const std::string at = JoinTarget();
    if (s.connectedToHost && Since(s.joinedAt) > kStartWaitSeconds) {
        s.lobbyError = "the host at " + at + " did not start the session within " +
                       std::to_string(int(kStartWaitSeconds / 60)) + " minutes";
        return;
    }
    plat::net::Event e;
    for (int wait = waitMs; !s.started && s.refusal.empty() && s.ep->Service(e, wait); wait = 0) {
        if (e.kind == plat::net::Event::Kind::Connect) {
            s.connectedToHost = true;
            s.joinedAt = Clock::now();
        }
        if (e.kind == plat::net::Event::Kind::Disconnect) {
            if (!s.connectedToHost) {
                s.lobbyError = "no session at " + at;
                return;
            }
            if (s.refusal.empty()) s.refusal = "the host closed the connection";
            break;
        }
        Handle(e);
    }
    if (!s.refusal.empty()) {
        s.lobbyError = "the host at " + at + " refused: " + s.refusal;
        return;
    }
    if (!s.connectedToHost && Since(s.asked) > kConnectSeconds) s.lobbyError = "no answer from " + at;
}

}  // namespace

bool InSession() { return ss().active; }

bool OpenSession(std::string& error) {
    Session& s = ss();
    RunOptions run = CurrentRunOptions();
    s.options = run.net;
    s.hosting = run.net.host;
    s.fixedDelay = run.net.inputDelay.has_value();
    if (!s.hosting && run.com) s.askedCom = SeatsText(*run.com).empty() ? "none" : SeatsText(*run.com);
    s.hostAt = JoiningText(run.net, run.net.port);
    s.delay = run.net.inputDelay.value_or(kStartDelay);
    try {
        if (s.hosting) {
            s.code = run.net.code;
            s.ep = OpenHostEndpoint(run.net, netpkt::kMaxMachines - 1 + kSparePeers, netpkt::kMaxPacketBytes, s.code);
            for (uint8_t slot : run.net.players) s.m[0].slots = static_cast<uint8_t>(s.m[0].slots | (1 << (slot - 1)));
            if (s.m[0].slots == 0) s.m[0].slots = 1;
            std::printf("pyrokit: hosting %s; waiting for %d more machine%s\n", HostingText(run.net, s.code).c_str(),
                        run.net.machines - 1, run.net.machines > 2 ? "s" : "");
            std::fflush(stdout);
            s.ownAddresses = plat::net::LocalAddresses();
        } else {
            s.ep = OpenJoinEndpoint(run.net, JoinPort(), netpkt::kMaxPacketBytes);
            s.asked = Clock::now();
        }
    } catch (const plat::Error& e) {
        error = e.what();
        return false;
    }
    return true;
}

SessionLobby SessionLobbyStep(int waitMs) {
    Session& s = ss();
    SessionLobby l;
    l.hosting = s.hosting;
    l.code = s.hosting ? s.code : s.options.code;
    l.port = s.hosting ? s.options.port : JoinPort();
    l.broker = RoomBroker(s.options);
    if (!s.ep) {
        l.phase = SessionLobby::Phase::Failed;
        l.error = "no session has been opened";
        return l;
    }
    if (s.hosting) {
        LobbyHostStep(waitMs);
        l.addresses = s.ownAddresses;
        l.wanted = s.options.machines;
        l.machines = LobbyMasks();
        l.connected = true;
        if (static_cast<int>(s.hellos.size()) >= s.options.machines - 1) l.phase = SessionLobby::Phase::Ready;
        return l;
    }
    l.host = s.options.join;
    if (!s.started && s.lobbyError.empty()) LobbyJoinStep(waitMs);
    l.connected = s.connectedToHost;
    l.wanted = s.lobbyWanted;
    l.machines = s.lobbyMasks;
    if (!s.lobbyError.empty()) {
        l.phase = SessionLobby::Phase::Failed;
        l.error = s.lobbyError;
    } else if (s.started) {
        l.phase = SessionLobby::Phase::Ready;
        l.machines.clear();
        for (int i = 0; i < s.count; ++i) l.machines.push_back(s.m[i].slots);
        l.wanted = s.count;
    }
    return l;
}

bool FinishSession(std::string& error) {
    Session& s = ss();
    RunOptions run = CurrentRunOptions();
    if (s.hosting) {
        if (static_cast<int>(s.hellos.size()) < s.options.machines - 1) {
            error = "the session is not ready to start";
            return false;
        }
        s.count = 1;
        for (const auto& [peer, h] : s.hellos) {
            Machine& x = s.m[s.count++];
            x.peer = peer;
            x.askedCom = h.askedCom;
            for (uint8_t slot : h.slots) x.slots = static_cast<uint8_t>(x.slots | (1 << (slot - 1)));
        }
        // The round trips of the connection so far choose the first delay.
        if (!s.fixedDelay) s.delay = DelayNeeded();
        s.wanted = s.delay;
        s.choice = netdelay::Choice(s.delay);
        const uint32_t seed = run.seed.value_or(static_cast<uint32_t>(std::random_device{}()));
        s.settings.seed = seed;
        s.settings.screen = run.screen.empty() ? "title" : run.screen;
        for (int j = 1; j < s.count; ++j) {
            Packet p;
            p.type = Type::Start;
            p.you = static_cast<uint8_t>(j);
            for (int i = 0; i < s.count; ++i) p.slotMasks.push_back(s.m[i].slots);
            p.delay = static_cast<uint8_t>(s.delay);
            p.seed = seed;
            p.reseeds = 0;
            p.screen = s.settings.screen;
            SendPacket(s.m[j].peer, p, true);
        }
        // A connection still to say hello is too late for this session.
        const std::map<int, Clock::time_point> late = s.connected;
        for (const auto& [peer, since] : late) Refuse(peer, "the session has begun");
        s.ep->Flush();
        s.me = 0;
        for (int slot = 1; slot <= 4; ++slot)
            if ((s.m[0].slots >> (slot - 1)) & 1) s.mySlots.push_back(static_cast<uint8_t>(slot));
        s.started = true;
    } else {
        if (!s.started) {
            error = s.lobbyError.empty() ? "the host has not started the session" : s.lobbyError;
            return false;
        }
        std::fprintf(stderr, "pyrokit: joined the session as player %s\n", PlayerList(s.m[s.me].slots).c_str());
    }
    // The session's seed and first screen hold on every machine.
    run.seed = s.settings.seed;
    run.screen = s.settings.screen;
    SetRunOptions(run);
    // This machine's pads drive its own players, in order.
    for (int slot = 1; slot <= plat::kPadSlots; ++slot) {
        if (static_cast<size_t>(slot) <= s.mySlots.size()) {
            const PlayerKeys& k = kPlayerKeys[s.mySlots[slot - 1] - 1];
            plat::SetPadBindings(slot, k.up, k.down, k.left, k.right, k.bomb);
        } else {
            plat::SetPadBindings(slot, 0, 0, 0, 0, 0);
        }
    }
    for (int i = 0; i < s.count; ++i) {
        Machine& x = s.m[i];
        x.heard = Clock::now();
        // Nobody's keys reach the frames before the first delay is over.
        for (int f = 1; f <= s.delay; ++f) x.Push(Batch{});
    }
    s.active = true;
    SetJoiningSession(!s.hosting);
    s.began = Clock::now();
    plat::SetSessionHooks(&FilterLocalKey, &InjectDue);
    s.stopping = false;
    s.thread = std::thread(&NetworkThread);
    return true;
}

bool StartSession(std::string& error) {
    if (!OpenSession(error)) return false;
    for (;;) {
        if (plat::StopSignal() != 0) return Stopped(error);
        const SessionLobby l = SessionLobbyStep(20);
        if (l.phase == SessionLobby::Phase::Failed) {
            error = l.error;
            return false;
        }
        if (l.phase == SessionLobby::Phase::Ready) return FinishSession(error);
    }
}

bool SessionShortScreen(bool requested) {
    Session& s = ss();
    if (!s.active) return requested;
    std::unique_lock<std::mutex> g(s.lock);
    if (s.hosting) {
        // The computer players are the host's (its --com or pyrokit.ini); a
        // machine told to play others cannot play this session.
        const Seats seats = StartSeats();
        const std::string ours = SeatsText(seats).empty() ? "none" : SeatsText(seats);
        for (int j = 1; j < s.count; ++j) {
            Machine& x = s.m[j];
            if (x.askedCom.empty() || x.askedCom == ours) continue;
            const std::string why =
                "the computer players differ (--com " + x.askedCom + " there, the host plays " + ours + ")";
            std::fprintf(stderr, "pyrokit: refused the machine of player %s: %s\n", PlayerList(x.slots).c_str(),
                         why.c_str());
            Packet r;
            r.type = Type::Refuse;
            r.reason = why;
            SendPacket(x.peer, r, true);
            // The refusal goes before the connection closes.
            s.ep->Disconnect(x.peer);
            s.ep->Flush();
            x.peer = -1;
            Leave(j, 0);
        }
        Packet p;
        p.type = Type::Settings;
        p.com = seats;
        p.gameSpeed = GameSpeed;
        p.soundOn = SoundOn != False;
        p.wallRate = WallRate;
        p.itemRate = ItemRate;
        p.startStrength = StartStrength;
        p.hardWallPattern = HardWallPattern;
        p.kickMode = KickMode;
        p.height = requested ? 400 : 480;
        for (int i = 0; i < 4; ++i) {
            p.wins[i] = Wins[i];
            p.roundWinner[i] = RoundWinner[i] != False;
        }
        p.roundNo = RoundNo;
        p.openCorners = OpenCorners != False;
        p.suddenDeath = SuddenDeath;
        for (int j = 1; j < s.count; ++j)
            if (!s.m[j].left) SendPacket(s.m[j].peer, p, true);
        s.ep->Flush();
        return requested;
    }
    while (!s.settingsIn) {
        if (!s.refusal.empty()) {
            std::fprintf(stderr, "pyrokit: the host at %s refused: %s\n", s.hostAt.c_str(), s.refusal.c_str());
            g.unlock();
            plat::EndProgram(1);
        }
        if (s.hostGone) {
            g.unlock();
            HostLeft();
        }
        if (const int signal = plat::StopSignal()) {
            g.unlock();
            QuitOnSignal(signal);
        }
        s.changed.wait_for(g, std::chrono::milliseconds(20));
    }
    const Packet& p = s.settings;
    GameSpeed = p.gameSpeed;
    SoundOn = p.soundOn ? True : False;
    WallRate = p.wallRate;
    ItemRate = p.itemRate;
    StartStrength = p.startStrength;
    HardWallPattern = p.hardWallPattern;
    KickMode = p.kickMode;
    for (int i = 0; i < 4; ++i) {
        Wins[i] = p.wins[i];
        RoundWinner[i] = p.roundWinner[i] ? True : False;
    }
    RoundNo = p.roundNo;
    OpenCorners = p.openCorners ? True : False;
    SuddenDeath = p.suddenDeath;
    // The host's computer players, whatever this machine's pyrokit.ini says
    // (and it is left as it is).
    RunOptions run = CurrentRunOptions();
    run.com = p.com;
    SetRunOptions(run);
    return p.height == 400;
}

void SessionAfterFlip(int64_t flips) {
    Session& s = ss();
    if (!s.active) return;
    std::unique_lock<std::mutex> g(s.lock);
    // This machine's input of the frame it stamps now, with the checksum
    // of the frame just ended. A delay that falls skips one stamp.
    s.delay = netdelay::Step(s.delay, s.wanted, !s.ownHeld.empty());
    s.highestDelay = std::max(s.highestDelay, s.delay);
    const int64_t target = flips + s.delay;
    Machine& own = s.m[s.me];
    // The round's checksum while a battle runs (the battle screen gives it).
    const std::optional<uint64_t> ours = RoundChecksumNow();
    for (int i = 0; i < s.count; ++i) {
        auto& theirs = s.theirSums[i];
        for (auto it = theirs.begin(); it != theirs.end() && it->first <= flips; it = theirs.erase(it))
            if (!ours || it->first != flips || it->second != *ours) MarkSplit(it->first);
    }
    s.flips = flips;
    if (ours) {
        s.mySums[flips] = *ours;
        s.states.emplace_back(flips, StateJson());
        while (s.states.size() > kStateRing) s.states.pop_front();
    }
    while (own.have < target) {
        Batch b;
        // A delay that rises fills the frames it skips with the players'
        // keys as they are held now.
        OwnInputs(b);
        if (own.have + 1 == target) {
            const size_t n = std::min(s.pending.size(), netpkt::kMaxEventsPerFrame);
            b.keys.assign(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
            s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
            if (ours) {
                b.hasSum = true;
                b.sumFrame = static_cast<uint32_t>(flips);
                b.sum = *ours;
            }
        }
        own.Push(std::move(b));
    }
    SendInputAll();
    if (flips % 30 == 0) CheckDelay();
    TrimBatches();
    // The next frame starts when every machine's input for it is in.
    const int64_t next = flips + 1;
    const Clock::time_point from = Clock::now();
    bool waited = false;
    while (s.splitFrame == 0 && !FrameReady(next)) {
        if (s.hostGone && !s.hosting) {
            g.unlock();
            HostLeft();
        }
        // The frame just flipped is finished: a stop signal ends the run
        // after it, as it would have without the wait.
        if (const int signal = plat::StopSignal()) {
            g.unlock();
            EndRunOnSignal(signal);
        }
        waited = true;
        if (Since(s.lastSend) >= kResendSeconds) SendInputAll();
        const double w = Since(from);
        SetWaitingTitle(w, next, from);
        s.changed.wait_for(g, std::chrono::milliseconds(4));
        // The window keeps answering: its keys are stamped as they come.
        g.unlock();
        plat::PumpEvents();
        g.lock();
    }
    if (waited) {
        const double w = Since(from);
        ++s.framesWaited;
        if (w > 1.0 / 60) ++s.framesLate;
        s.secondsWaited += w;
        s.longestWait = std::max(s.longestWait, w);
    }
    // Twice a second, and at once after a wait that named someone.
    if (flips % 30 == 1 || s.title.find('(') != std::string::npos) ShowTitle(0);
    if (s.splitFrame != 0) {
        const int64_t f = s.splitFrame;
        g.unlock();
        SplitStop(f);
    }
}

void SessionBattle(bool running) {
    Session& s = ss();
    if (!s.active) return;
    std::lock_guard<std::mutex> g(s.lock);
    s.battle = running;
}

std::array<uint8_t, 4> SessionPlayerInputs() {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    return s.frameInputs;
}

SessionFigures CurrentSessionFigures() {
    Session& s = ss();
    SessionFigures f;
    if (!s.active) return f;
    std::lock_guard<std::mutex> g(s.lock);
    f.delay = s.delay;
    f.highestDelay = s.highestDelay;
    f.framesWaited = s.framesWaited;
    f.framesLate = s.framesLate;
    f.secondsWaited = s.secondsWaited;
    f.longestWait = s.longestWait;
    f.malformed = s.malformed;
    const plat::net::Traffic t = s.ep->Totals();
    f.bytesSent = t.bytesSent;
    f.bytesReceived = t.bytesReceived;
    f.seconds = Since(s.began);
    return f;
}

void StopSession() {
    Session& s = ss();
    if (!s.ep) return;
    // A machine that ends its run keeps serving what the others still need
    // (its last batches go out unreliably, and the host passes the others'
    // on) until they have it all, or for a bounded while.
    if (s.active && s.thread.joinable()) {
        std::unique_lock<std::mutex> g(s.lock);
        const Clock::time_point from = Clock::now();
        while (s.splitFrame == 0 && !AllDelivered() && Since(from) < kLingerSeconds) {
            if (Since(s.lastSend) >= kResendSeconds) SendInputAll();
            s.changed.wait_for(g, std::chrono::milliseconds(4));
        }
    }
    if (s.thread.joinable()) {
        s.stopping = true;
        s.thread.join();
    }
    plat::SetSessionHooks(nullptr, nullptr);
    if (s.active) {
        const SessionFigures f = CurrentSessionFigures();
        std::fprintf(
            stderr,
            "pyrokit: session over after frame %lld: input delay %d (at most %d), %lld frames waited (%lld of them "
            "longer than a frame; %.3f s in all, longest %.3f s), %.0f bytes/s sent, %.0f bytes/s received, "
            "%llu malformed packets dropped\n",
            static_cast<long long>(FlipCount()), f.delay, f.highestDelay, static_cast<long long>(f.framesWaited),
            static_cast<long long>(f.framesLate), f.secondsWaited, f.longestWait,
            f.seconds > 0 ? f.bytesSent / f.seconds : 0.0, f.seconds > 0 ? f.bytesReceived / f.seconds : 0.0,
            static_cast<unsigned long long>(f.malformed));
    }
    // The others are told; what is still queued for them goes first.
    for (int i = 0; i < s.count; ++i)
        if (i != s.me && s.m[i].peer >= 0 && !s.m[i].left) s.ep->Disconnect(s.m[i].peer);
    for (auto& [peer, h] : s.hellos)
        if (!s.active) s.ep->Disconnect(peer);
    const Clock::time_point from = Clock::now();
    plat::net::Event e;
    while (Since(from) < 0.3) {
        if (!s.ep->Service(e, 10)) continue;
    }
    s.ep.reset();
    s.active = false;
    SetJoiningSession(false);
}
