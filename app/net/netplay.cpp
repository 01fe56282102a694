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
#include "app/net/session_state.h"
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

namespace netsession {

Session& ss() {
    static Session s;
    return s;
}

}  // namespace netsession

using namespace netsession;

namespace {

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
    if (k.down && s.battle && !HostOnlyKey(k.vk)) s.pressed.push_back(Clock::now());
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
        // A battle that rolls back takes the host's key events of its frames
        // as their input (SessionInputOf): none of them reaches the queue.
        if (s.rollbackBattle) {
            s.injected = frame;
            return;
        }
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

// The last frame every machine's input is in for (a machine that has left
// has given all it will).
int64_t ConfirmedFrame() {
    Session& s = ss();
    int64_t c = INT64_MAX;
    for (int i = 0; i < s.count; ++i) {
        const Machine& x = s.m[i];
        if (x.left && x.have >= x.lastFrame) continue;
        c = std::min(c, x.have);
    }
    return c == INT64_MAX ? s.m[s.me].have : c;
}

// Waits while `waiting()` holds for the frame `next`, the others served and
// the window answering; ends the program when the host has left or on a
// stop signal. Counted into the figures.
template <typename Waiting>
void WaitWhile(std::unique_lock<std::mutex>& g, int64_t next, Waiting waiting) {
    Session& s = ss();
    const Clock::time_point from = Clock::now();
    bool waited = false;
    while (s.splitFrame == 0 && waiting()) {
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
        // A battle that rolls back reads the frames after the last it took
        // as confirmed, and the last batch of each machine it predicts from.
        if (s.rollbackBattle) keep = std::min(keep, s.battleTaken - 1);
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

}  // namespace

bool InSession() { return ss().active; }

bool OpenSession(std::string& error) {
    Session& s = ss();
    RunOptions run = CurrentRunOptions();
    s.options = run.net;
    s.hosting = run.net.host;
    // With a rollback, --input-delay is the battle's local delay, and the
    // lockstep of the other screens follows the round trip.
    s.rollback = run.net.rollback;
    if (s.rollback > 0) {
        s.localDelay = run.net.inputDelay.value_or(1);
        run.net.inputDelay.reset();
    }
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
            p.rollback = static_cast<uint8_t>(s.rollback);
            p.localDelay = static_cast<uint8_t>(s.localDelay);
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
    SetGameSpeed(p.gameSpeed);
    SetSoundOn(p.soundOn ? True : False);
    SetWallRate(p.wallRate);
    SetItemRate(p.itemRate);
    SetStartStrength(p.startStrength);
    SetHardWallPattern(p.hardWallPattern);
    SetKickMode(p.kickMode);
    for (int i = 0; i < 4; ++i) {
        Wins[i] = p.wins[i];
        RoundWinner[i] = p.roundWinner[i] ? True : False;
    }
    RoundNo = p.roundNo;
    SetOpenCorners(p.openCorners ? True : False);
    SetSuddenDeath(p.suddenDeath);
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
    // A battle that rolls back stamps its own players' input for the frame
    // after the local delay, whatever the lockstep's delay.
    const int64_t target = s.rollbackBattle ? flips + 1 + s.localDelay : flips + s.delay;
    Machine& own = s.m[s.me];
    s.flips = flips;
    const Clock::time_point now = Clock::now();
    if (s.lastFlip != Clock::time_point{}) {
        const double gap = std::chrono::duration<double>(now - s.lastFlip).count();
        ++s.paced;
        s.pacedSeconds += gap;
        if (gap > 0.025) ++s.hitches;
    }
    s.lastFlip = now;
    while (!s.pressShown.empty() && s.pressShown.front().first <= flips) {
        const double ms = std::chrono::duration<double, std::milli>(now - s.pressShown.front().second).count();
        ++s.presses;
        s.pressMs += ms;
        s.longestPressMs = std::max(s.longestPressMs, ms);
        s.pressShown.pop_front();
    }
    // The round's checksum while a battle runs (the battle screen gives it);
    // a battle that rolls back gives those of its confirmed frames instead.
    std::optional<uint64_t> ours;
    if (!s.rollbackBattle) {
        ours = RoundChecksumNow();
        if (ours) {
            s.mySums[flips] = *ours;
            s.states.emplace_back(flips, StateJson());
            while (s.states.size() > kStateRing) s.states.pop_front();
        } else {
            s.mySums.erase(flips);
        }
        s.sumsUpTo = flips;
        CompareKeptSums(flips);
    } else if (s.hasSumToSend) {
        ours = s.sumToSend;
    }
    // The host's computer players decide once, here, for the frame stamped.
    std::array<uint8_t, 4> com{};
    uint8_t comMask = 0;
    if (s.rollbackBattle && s.hosting && s.comDecider != nullptr && own.have < target) com = s.comDecider(comMask);
    for (const Clock::time_point t : s.pressed) s.pressShown.push_back({own.have + 1, t});
    s.pressed.clear();
    while (own.have < target) {
        Batch b;
        // A delay that rises fills the frames it skips with the players'
        // keys as they are held now.
        OwnInputs(b);
        for (int p = 0; p < 4; ++p)
            if ((comMask >> p) & 1) {
                b.inputMask = static_cast<uint8_t>(b.inputMask | (1u << p));
                b.inputs[p] = com[p];
            }
        if (own.have + 1 == target) {
            const size_t n = std::min(s.pending.size(), netpkt::kMaxEventsPerFrame);
            b.keys.assign(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
            s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(n));
            if (ours) {
                b.hasSum = true;
                b.sumFrame = static_cast<uint32_t>(s.rollbackBattle ? s.sumToSendFrame : flips);
                b.sum = *ours;
                if (s.rollbackBattle) s.hasSumToSend = false;
            }
        }
        own.Push(std::move(b));
    }
    SendInputAll();
    if (flips % 30 == 0) CheckDelay();
    TrimBatches();
    // The next frame starts when every machine's input for it is in; in a
    // battle that rolls back, when it is no more than the window past the
    // last frame every machine's input is in for.
    const int64_t next = flips + 1;
    if (s.rollbackBattle) WaitWhile(g, next, [&] { return next > ConfirmedFrame() + s.rollback; });
    else WaitWhile(g, next, [&] { return !FrameReady(next); });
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
    s.rollbackBattle = running && s.rollback > 0;
    // Every frame before the battle's first was played in lockstep.
    if (s.rollbackBattle) {
        s.battleTaken = s.flips;
        s.hasSumToSend = false;
    }
}

int SessionRollback() {
    Session& s = ss();
    return s.active ? s.rollback : 0;
}

SessionFrameInput SessionInputOf(int64_t frame) {
    Session& s = ss();
    SessionFrameInput in;
    std::lock_guard<std::mutex> g(s.lock);
    in.confirmed = true;
    for (int i = 0; i < s.count; ++i) {
        const Machine& x = s.m[i];
        const Batch* b = x.At(frame);
        const bool gone = x.left && frame > x.lastFrame;
        if (b == nullptr && !gone) {
            // Not in yet: the machine's players hold what they held last.
            in.confirmed = false;
            b = x.At(x.have);
        }
        uint8_t gives = x.slots;
        if (i == 0 && b != nullptr) gives = static_cast<uint8_t>(gives | b->inputMask);
        for (int p = 0; p < 4; ++p)
            if ((gives >> p) & 1) in.players[p] = b != nullptr && !gone ? b->inputs[p] : 0;
        if (i == 0 && b != nullptr && x.At(frame) != nullptr)
            for (const Key& k : b->keys) in.hostKeys.push_back({k.vk, k.down});
    }
    return in;
}

int64_t SessionConfirmedFrame() {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    return ConfirmedFrame();
}

void SessionConfirmed(int64_t frame, uint64_t sum, std::string state) {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    s.battleTaken = std::max(s.battleTaken, frame);
    s.mySums[frame] = sum;
    s.states.emplace_back(frame, std::move(state));
    while (s.states.size() > kStateRing) s.states.pop_front();
    s.sumsUpTo = std::max(s.sumsUpTo, frame);
    CompareKeptSums(frame);
    s.hasSumToSend = true;
    s.sumToSendFrame = frame;
    s.sumToSend = sum;
}

void SessionWaitConfirmed(int64_t frame) {
    Session& s = ss();
    if (!s.active) return;
    std::unique_lock<std::mutex> g(s.lock);
    WaitWhile(g, frame, [&] { return ConfirmedFrame() < frame; });
    if (s.splitFrame != 0) {
        const int64_t f = s.splitFrame;
        g.unlock();
        SplitStop(f);
    }
}

void SessionBattleEnding() {
    Session& s = ss();
    if (!s.active) return;
    std::lock_guard<std::mutex> g(s.lock);
    s.rollbackBattle = false;
}

void SetSessionComDecider(std::array<uint8_t, 4> (*decide)(uint8_t& mask)) {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    s.comDecider = decide;
}

void SessionRolledBack(int frames, double seconds) {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    ++s.rollbacks;
    s.framesRolledBack += frames;
    s.longestRollback = std::max(s.longestRollback, frames);
    if (s.rollbackMs.size() < 1000000) s.rollbackMs.push_back(seconds * 1000);
}

void SessionBattleFrame(double seconds) {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    s.battleSeconds += seconds;
    ++s.battleFrames;
}

std::array<uint8_t, 4> SessionPlayerInputs() {
    Session& s = ss();
    std::lock_guard<std::mutex> g(s.lock);
    return s.frameInputs;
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
    if (s.active) PrintSessionFigures();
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
