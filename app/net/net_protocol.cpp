// The session's protocol: what a machine may send, the packets it sends,
// and what it does with each packet it receives, before the start (hellos,
// refusals, the machines in) and after it (input, leaving, splits).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/net/netwait.h"
#include "app/net/session_state.h"
#include "app/net/transport.h"
#include "app/record/demo.h"
#include "app/settings/player_keys.h"
#include "app/start/config.h"

namespace netsession {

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
    if (frame > s.sumsUpTo) {
        s.theirSums[origin][frame] = sum;
        return;
    }
    if (frame + static_cast<int64_t>(kStateRing) < s.flips) return;  // too old to tell
    auto mine = s.mySums.find(frame);
    if (mine == s.mySums.end() || mine->second != sum) MarkSplit(frame);
}

void CompareKeptSums(int64_t upTo) {
    Session& s = ss();
    for (int i = 0; i < s.count; ++i) {
        auto& theirs = s.theirSums[i];
        for (auto it = theirs.begin(); it != theirs.end() && it->first <= upTo; it = theirs.erase(it)) {
            auto mine = s.mySums.find(it->first);
            if (mine == s.mySums.end() || mine->second != it->second) MarkSplit(it->first);
        }
    }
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
            // The host gives the input of the players no machine plays: its
            // computer players, in a battle that rolls back.
            uint8_t mayGive = s.m[sec.origin].slots;
            if (sec.origin == 0) {
                mayGive = 0x0F;
                for (int i = 1; i < s.count; ++i) mayGive = static_cast<uint8_t>(mayGive & ~s.m[i].slots);
            }
            if ((b.inputMask & ~mayGive) != 0)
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
    s.rollback = p.rollback;
    s.localDelay = p.localDelay;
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

}  // namespace netsession
