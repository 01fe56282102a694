// Play through rooms, on loopback: two machines meet in a room on the
// broker that tools/room-server starts (Debian's mosquitto) and exchange
// datagrams over WebRTC data channels, directly and through coturn as the
// only path; a full room refuses, a machine that leaves or vanishes is
// seen gone.
#ifdef PYROKIT_WEBRTC
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../room_servers.h"
#include "platform/online.h"
#include "platform/online/room_client.h"
#include "platform/room_code.h"
#include "platform/types.h"

namespace {

using plat::net::Endpoint;
using plat::net::Event;
using Clock = std::chrono::steady_clock;

// The limit handed to each HostRoom and JoinRoom call here; it has to stay above the 20000-byte
// packet that ExchangeOnBothChannels sends on the reliable channel.
constexpr size_t kMaxPacket = 32 * 1024;

// The path climbs two levels from the fixtures directory, so moving either that directory or the
// script keeps the servers from starting.
std::string Script() { return std::string(PYROKIT_FIXTURES) + "/../../tools/room-server"; }

// A macro and not a function, since GTEST_SKIP and ASSERT_TRUE return from the function they stand
// in: inside a helper they would leave the helper, and the test would run on without servers. The
// skip is looked at first, so a skipped start is not reported as a failure.
#define NEED_SERVERS(servers)                                   \
    do {                                                        \
        if ((servers).skipped) GTEST_SKIP() << (servers).Why(); \
        ASSERT_TRUE((servers).up) << (servers).Why();           \
    } while (0)

// Serves every endpoint until `done` says so or `seconds` have gone;
// each event goes to `seen` with the endpoint's number.
bool Pump(const std::vector<Endpoint*>& eps, const std::function<void(size_t, const Event&)>& seen,
          const std::function<bool()>& done, int seconds) {
    // The deadline is looked at between rounds; a round that has begun still drains each endpoint.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        for (size_t i = 0; i < eps.size(); ++i) {
            // The timeout of 0 keeps an idle endpoint from holding up the others. The inner loop
            // reuses e, so a handler that wants to keep an event has to copy it, as the push_back
            // into got does.
            Event e;
            while (eps[i]->Service(e, 0)) seen(i, e);
        }
        // Waits on the first endpoint alone, so the wait is kept short and the others get their
        // turn soon; eps must not be empty.
        eps[0]->WaitForData(5);
    }
    // Asked once more, because the last round may have brought the awaited event after the check
    // at the top of the loop.
    return done();
}

// Leaves turn and relayOnly as RoomOptions sets them; the TURN test fills those in itself.
plat::net::RoomOptions Options(const roomtest::RoomServers& s, const std::string& room) {
    plat::net::RoomOptions o;
    o.broker = s.Broker();
    o.room = room;
    o.loopback = true;
    return o;
}

// Byte i is (from * 31 + n * 7 + i) mod 256, so the receiving side can rebuild the expected packet
// from sender, number and size. Packet(1, 2, 3) is 45, 46, 47.
std::vector<uint8_t> Packet(int from, int n, size_t size) {
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(from * 31 + n * 7 + static_cast<int>(i));
    return p;
}

// Host and guest connect, then each sends 40 packets on each channel
// (sizes up to 1200 bytes, one of 20000 on the reliable one); every
// reliable one comes, in order, intact and marked so; every unreliable one
// that comes is one that was sent on it, intact, once.
void ExchangeOnBothChannels(plat::net::RoomOptions host, plat::net::RoomOptions guest) {
    auto h = plat::net::HostRoom(host, 3, kMaxPacket);
    auto g = plat::net::JoinRoom(guest, kMaxPacket);
    int connects[2] = {0, 0};
    int hostPeer = -1;
    std::vector<Event> got[2];
    // Serves until the guest leaves on purpose; before that, a Disconnect on either side is a
    // failure. hostPeer is the number by which the host knows the guest, needed for Send and
    // RoundTripMs below.
    auto seen = [&](size_t i, const Event& e) {
        if (e.kind == Event::Kind::Connect) {
            ++connects[i];
            if (i == 0) hostPeer = e.peer;
        } else if (e.kind == Event::Kind::Receive) {
            got[i].push_back(e);
        } else if (e.kind == Event::Kind::Disconnect) {
            ADD_FAILURE() << "machine " << i << " lost its peer " << e.peer;
        }
    };
    // Stops here if the two never met, since hostPeer would not be usable. The assertion leaves
    // this helper and not the test that called it.
    ASSERT_TRUE(Pump(
        {h.get(), g.get()}, seen, [&] { return connects[0] == 1 && connects[1] == 1; }, 60))
        << "connects: host " << connects[0] << ", guest " << connects[1];
    EXPECT_EQ(hostPeer, 0);

    constexpr int kEach = 40;
    // Small sizes run from 1 to 1200: n = 12 gives 1 + 1164 = 1165, n = 13 wraps to 1 + 61 = 62.
    // As 97 and 1200 share no factor, the 40 unreliable sizes all differ, so a packet can match
    // one n at most.
    auto sizeOf = [](int n, bool reliable) -> size_t {
        return reliable && n == 17 ? 20000 : static_cast<size_t>(1 + (n * 97) % 1200);
    };
    // Nothing is pumped between these sends, so the endpoints have to take the whole burst of 80
    // packets each.
    for (int n = 0; n < kEach; ++n)
        for (bool reliable : {false, true}) {
            // Reliable packets are numbered from 1000. The shift of 7 * 1000 is 88 mod 256, so a
            // packet that turns up on the wrong channel fails its comparison even where both
            // channels use the same size for n.
            const std::vector<uint8_t> fromGuest = Packet(1, n + (reliable ? 1000 : 0), sizeOf(n, reliable));
            const std::vector<uint8_t> fromHost = Packet(0, n + (reliable ? 1000 : 0), sizeOf(n, reliable));
            g->Send(0, fromGuest.data(), fromGuest.size(), reliable);
            h->Send(hostPeer, fromHost.data(), fromHost.size(), reliable);
        }
    auto reliableCount = [&](size_t i) {
        int c = 0;
        for (const Event& e : got[i]) c += e.reliable ? 1 : 0;
        return c;
    };
    // Expects rather than asserts, so that after a timeout the loop below still runs and shows how
    // far each machine got.
    EXPECT_TRUE(Pump(
        {h.get(), g.get()}, seen, [&] { return reliableCount(0) == kEach && reliableCount(1) == kEach; }, 20));
    // The condition never holds, so this serves for the full second and its result is ignored.
    Pump(
        {h.get(), g.get()}, seen, [] { return false; }, 1);  // the unreliable ones that are late

    for (size_t i = 0; i < 2; ++i) {
        // What machine i holds was sent by the other one, and Packet needs the sender's number.
        const int from = i == 0 ? 1 : 0;
        int nextReliable = 0;
        std::vector<int> unreliableSeen(kEach, 0);
        for (const Event& e : got[i]) {
            if (e.reliable) {
                ASSERT_LT(nextReliable, kEach);
                // Comparing with the next number due checks order and content together: after a
                // lost or swapped packet the comparison fails.
                EXPECT_EQ(e.data, Packet(from, nextReliable + 1000, sizeOf(nextReliable, true)))
                    << "machine " << i << ", reliable packet " << nextReliable;
                ++nextReliable;
                continue;
            }
            int match = -1;
            for (int n = 0; n < kEach; ++n)
                if (e.data == Packet(from, n, sizeOf(n, false))) match = n;
            // Asserted, because -1 cast to size_t would index far outside unreliableSeen.
            ASSERT_GE(match, 0) << "machine " << i << " got an unreliable packet nobody sent";
            ++unreliableSeen[static_cast<size_t>(match)];
        }
        EXPECT_EQ(nextReliable, kEach) << "machine " << i;
        int unreliable = 0;
        for (int c : unreliableSeen) {
            EXPECT_LE(c, 1) << "machine " << i << " got an unreliable packet twice";
            unreliable += c;
        }
        // Loopback loses nothing in practice; the channel may, by design.
        EXPECT_GT(unreliable, kEach / 2) << "machine " << i;
    }
    // Each packet an endpoint counts as received must also have come out of Service as a Receive
    // event.
    EXPECT_EQ(h->Totals().packetsReceived, got[0].size());
    EXPECT_EQ(g->Totals().packetsReceived, got[1].size());
    // 2 * 40 = 80: what passes on the clock channel must stay out of this count.
    EXPECT_EQ(g->Totals().packetsSent, 2u * kEach);

    // The clock channel has timed the round trip by now (twice a second).
    Pump(
        {h.get(), g.get()}, seen, [&] { return h->RoundTripMs(hostPeer) > 0 || g->RoundTripMs(0) > 0; }, 3);
    EXPECT_NE(g->PeerAddress(0).find(host.room), std::string::npos) << g->PeerAddress(0);

    // The guest goes; the host hears of it.
    bool hostLost = false;
    // Destroying the endpoint is how the guest leaves. From here g is null and must not be given
    // to Pump, and seen can no longer serve, as it takes a Disconnect for a failure.
    g.reset();
    auto afterLeave = [&](size_t, const Event& e) {
        if (e.kind == Event::Kind::Disconnect && e.peer == hostPeer) hostLost = true;
    };
    EXPECT_TRUE(Pump(
        {h.get()}, afterLeave, [&] { return hostLost; }, 15));
}

TEST(OnlineRoom, TwoMachinesExchangeDatagramsOnBothChannels) {
    roomtest::RoomServers servers(Script());
    NEED_SERVERS(servers);
    const std::string room = plat::room::MakeRoomCode();
    ExchangeOnBothChannels(Options(servers, room), Options(servers, room));
}

TEST(OnlineRoom, TwoMachinesExchangeDatagramsThroughTurnAlone) {
    roomtest::RoomServers servers(Script());
    NEED_SERVERS(servers);
    const std::string room = plat::room::MakeRoomCode();
    plat::net::RoomOptions host = Options(servers, room), guest = Options(servers, room);
    host.turn = servers.Turn("host");
    guest.turn = servers.Turn("guest");
    // Without a TURN address the relay-only machines would have no path, and the cause would be
    // hidden behind a connect timeout.
    ASSERT_FALSE(host.turn.empty());
    // With relay candidates alone allowed on both sides, connecting at all already needs coturn;
    // the log confirms it.
    host.relayOnly = guest.relayOnly = true;
    ExchangeOnBothChannels(host, guest);
    // Both went through relays of coturn's: its log has each allocation.
    const std::string log = servers.Log("turnserver.log");
    size_t allocations = 0;
    for (size_t at = log.find("ALLOCATE processed, success"); at != std::string::npos;
         at = log.find("ALLOCATE processed, success", at + 1))
        ++allocations;
    // One allocation for each machine is the least; more are fine. On failure the last 3000
    // characters of the log are shown.
    EXPECT_GE(allocations, 2u) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

TEST(OnlineRoom, AFullRoomRefusesTheNextMachine) {
    // Declared before the endpoints, so it is destroyed after them and the broker is still up
    // while they leave.
    roomtest::RoomServers servers(Script());
    NEED_SERVERS(servers);
    const std::string room = plat::room::MakeRoomCode();
    // Room for one guest, which the first machine takes.
    auto h = plat::net::HostRoom(Options(servers, room), 1, kMaxPacket);
    auto first = plat::net::JoinRoom(Options(servers, room), kMaxPacket);
    int connects = 0;
    auto seen = [&](size_t i, const Event& e) {
        if (i == 1 && e.kind == Event::Kind::Connect) ++connects;
    };
    // The first machine has to be in before the second is created, or either of them could get the
    // one place.
    ASSERT_TRUE(Pump(
        {h.get(), first.get()}, seen, [&] { return connects == 1; }, 60));
    auto second = plat::net::JoinRoom(Options(servers, room), kMaxPacket);
    bool refused = false, firstLost = false;
    // Numbers follow the order of Pump's list: 0 the host, 1 the first guest, 2 the refused one. A
    // refusal shows as a Disconnect with no Connect before it.
    auto later = [&](size_t i, const Event& e) {
        if (i == 2 && e.kind == Event::Kind::Connect) ADD_FAILURE() << "a machine got into a full room";
        if (i == 2 && e.kind == Event::Kind::Disconnect) refused = true;
        if (i == 1 && e.kind == Event::Kind::Disconnect) firstLost = true;
    };
    EXPECT_TRUE(Pump(
        {h.get(), first.get(), second.get()}, later, [&] { return refused; }, 15));
    EXPECT_FALSE(firstLost);
}

TEST(OnlineRoom, AJoiningMachineLosesAHostThatLeaves) {
    roomtest::RoomServers servers(Script());
    NEED_SERVERS(servers);
    const std::string room = plat::room::MakeRoomCode();
    auto h = plat::net::HostRoom(Options(servers, room), 3, kMaxPacket);
    auto g = plat::net::JoinRoom(Options(servers, room), kMaxPacket);
    bool in = false, lost = false;
    // The guest is endpoint 0 of each Pump.
    auto seen = [&](size_t i, const Event& e) {
        if (i == 0 && e.kind == Event::Kind::Connect) in = true;
        if (i == 0 && e.kind == Event::Kind::Disconnect) lost = true;
    };
    ASSERT_TRUE(Pump(
        {g.get(), h.get()}, seen, [&] { return in; }, 60));
    // Drops the host's endpoint; the next Pump leaves it out, and the guest is still number 0, so
    // seen works for both.
    h.reset();
    EXPECT_TRUE(Pump(
        {g.get()}, seen, [&] { return lost; }, 15));
}

// The room's presence: retained, so a machine that comes later sees who is
// there; cleared by the player's leaving, and by the broker with the
// player's last will when it vanishes without a word.
TEST(OnlineRoom, PresenceIsRetainedAndClearedByLeavingOrByTheWill) {
    roomtest::RoomServers servers(Script());
    NEED_SERVERS(servers);
    const std::string room = plat::room::MakeRoomCode();
    // Guards heard, which the watcher's handler fills while the test reads it. Both are declared
    // before watcher, so they outlive it.
    std::mutex lock;
    std::vector<plat::room::RoomMessage> heard;
    plat::room::Client leaves(servers.Broker(), room, "LEAVES", 5, [](const plat::room::RoomMessage&) {});
    plat::room::Client vanishes(servers.Broker(), room, "VANISHES", 5, [](const plat::room::RoomMessage&) {});
    leaves.Announce(R"({"role":"guest"})");
    vanishes.Announce(R"({"role":"guest"})");
    // Gives both announcements time to reach the broker before the watcher exists; what it then
    // hears of them must have been retained.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    plat::room::Client watcher(servers.Broker(), room, "WATCHER", 5, [&](const plat::room::RoomMessage& m) {
        std::lock_guard<std::mutex> g(lock);
        heard.push_back(m);
    });
    // The latest presence heard of a player. No value means nothing was heard yet, which differs
    // from an empty payload, the sign of a cleared presence.
    auto presence = [&](const std::string& who) -> std::optional<std::string> {
        std::lock_guard<std::mutex> g(lock);
        std::optional<std::string> last;
        for (const auto& m : heard)
            if (m.kind == plat::room::RoomMessage::Kind::Presence && m.player == who) last = m.payload;
        return last;
    };
    auto waitFor = [&](const std::string& who, const std::string& payload) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && presence(who) != payload)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return presence(who) == std::optional<std::string>(payload);
    };
    EXPECT_TRUE(waitFor("LEAVES", R"({"role":"guest"})"));
    EXPECT_TRUE(waitFor("VANISHES", R"({"role":"guest"})"));
    // The watcher has already heard the guest payload, so the empty one it waits for next can only
    // come from the leaving.
    leaves.Leave();
    EXPECT_TRUE(waitFor("LEAVES", ""));
    vanishes.Vanish();
    EXPECT_TRUE(waitFor("VANISHES", ""));

    // A message to one player reaches that player alone.
    plat::room::Client other(servers.Broker(), room, "OTHER", 5, [&](const plat::room::RoomMessage& m) {
        // Presence messages may come here too and are let pass; a direct one fails the test, even
        // though OTHER is its sender.
        if (m.kind == plat::room::RoomMessage::Kind::Direct) ADD_FAILURE() << "OTHER got WATCHER's message";
    });
    other.SendTo("WATCHER", "for the watcher");
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Searches all that was heard, since presence messages may lie before or after the direct one.
    auto direct = [&] {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& m : heard)
            if (m.kind == plat::room::RoomMessage::Kind::Direct && m.payload == "for the watcher") return true;
        return false;
    };
    while (Clock::now() < end && !direct()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(direct());
}

// One options object goes through three bad states in turn. Each call must throw plat::Error, so
// ADD_FAILURE is reached when it returns normally, and the text is checked to tell the causes
// apart.
TEST(OnlineRoom, ABrokerThatIsNotThereOrABadCodeIsAClearError) {
    plat::net::RoomOptions o;
    o.loopback = true;
    o.room = "HXRTPZ";
    // A port that was just found free, so nothing should be listening there.
    o.broker = "mqtt://127.0.0.1:" + std::to_string(roomtest::FreePort());
    try {
        plat::net::HostRoom(o, 1, kMaxPacket);
        ADD_FAILURE() << "a room on no broker";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be reached"), std::string::npos) << e.what();
    }
    o.broker = "http://127.0.0.1:1";
    try {
        plat::net::JoinRoom(o, kMaxPacket);
        ADD_FAILURE() << "a room on an http address";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("is not mqtt://"), std::string::npos) << e.what();
    }
    // The earlier code with its R replaced by 0. The broker is still the http address, so the code
    // has to be checked before the broker for this message to appear.
    o.room = "HX0TPZ";
    try {
        plat::net::JoinRoom(o, kMaxPacket);
        ADD_FAILURE() << "a room with a bad code";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("not \"0\""), std::string::npos) << e.what();
    }
}

}  // namespace
#endif  // PYROKIT_WEBRTC
