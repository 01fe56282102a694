// A desktop machine in a room that sends back every packet it is sent, on
// the channel it came on: the other side of the page's checks of play
// through rooms (tests/web/online.test.mjs).
//   pyrokit_room_echo --broker URL --room CODE (--host | --join) [--seconds N]
// Its ICE gathers loopback alone. It prints "connected PEER" and "gone
// PEER" as they happen, and ends when its first peer has gone, or after N
// seconds (default 60) with status 1.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/online.h"
#include "platform/types.h"

int main(int argc, char** argv) {
    plat::net::RoomOptions o;
    o.loopback = true;
    bool host = false, join = false;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--broker" && more) o.broker = argv[++i];
        else if (a == "--room" && more) o.room = argv[++i];
        else if (a == "--seconds" && more) seconds = std::atoi(argv[++i]);
        else if (a == "--host") host = true;
        else if (a == "--join") join = true;
        else {
            std::fprintf(stderr, "pyrokit_room_echo: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (host == join || o.room.empty() || seconds < 1) {
        std::fprintf(stderr, "usage: pyrokit_room_echo --broker URL --room CODE (--host | --join) [--seconds N]\n");
        return 2;
    }
    try {
        auto ep = host ? plat::net::HostRoom(o, 3, 32 * 1024) : plat::net::JoinRoom(o, 32 * 1024);
        std::printf("in room %s\n", o.room.c_str());
        std::fflush(stdout);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        plat::net::Event e;
        while (std::chrono::steady_clock::now() < end) {
            if (!ep->Service(e, 10)) continue;
            switch (e.kind) {
                case plat::net::Event::Kind::Connect:
                    std::printf("connected %d\n", e.peer);
                    std::fflush(stdout);
                    break;
                case plat::net::Event::Kind::Receive: ep->Send(e.peer, e.data.data(), e.data.size(), e.reliable); break;
                case plat::net::Event::Kind::Disconnect:
                    std::printf("gone %d\n", e.peer);
                    std::fflush(stdout);
                    return 0;
                default: break;
            }
        }
        std::fprintf(stderr, "pyrokit_room_echo: no peer came and went within %d s\n", seconds);
        return 1;
    } catch (const plat::Error& err) {
        std::fprintf(stderr, "pyrokit_room_echo: %s\n", err.what());
        return 1;
    }
}
