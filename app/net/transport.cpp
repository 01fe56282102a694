#include "app/net/transport.h"

#include <cstdlib>
#include <random>

#include "app/settings/own_settings.h"
#include "platform/types.h"
#ifdef PYROKIT_WEBRTC
#include "platform/online.h"
#include "platform/room_code.h"
#endif

namespace {

// Eight letters and digits that do not look alike.
std::string NewJoinCode() {
    static const char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device rd;
    std::string code;
    for (int i = 0; i < 8; ++i) code += kLetters[rd() % (sizeof kLetters - 1)];
    return code;
}

#ifdef PYROKIT_WEBRTC
// Percent-encoded, as webrtcbin takes a TURN server's user and password.
std::string Escaped(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The room's options: the broker of --broker or pyrokit.ini, its STUN and
// TURN servers. The TURN server's credentials are the room creator's, from
// its environment (PYROKIT_TURN_CREDENTIALS, "USER:PASSWORD", short-lived);
// the other machines get them in the creator's message in the room, so
// they are never in a file.
plat::net::RoomOptions RoomOptionsOf(const NetOptions& net, const std::string& code) {
    // The session opens before start-up reads pyrokit.ini: its [net] is
    // read now (start-up reads the file again, as ever).
    LoadOwnSettings();
    plat::net::RoomOptions o;
    o.broker = RoomBroker(net);
    o.room = code;
    o.stun = Own().net.stun;
    o.relayOnly = net.iceRelayOnly;
    o.loopback = net.iceLoopback;
    const std::string turn = Own().net.turn;
    const char* credentials = std::getenv("PYROKIT_TURN_CREDENTIALS");
    if (net.host && !turn.empty() && credentials != nullptr && *credentials != '\0') {
        const std::string c = credentials;
        // coturn's short-lived users have a colon of their own (EXPIRY:NAME);
        // the password, base64, has none.
        const size_t colon = c.rfind(':');
        if (colon == std::string::npos)
            throw plat::Error(plat::err::InvalidParams, "PYROKIT_TURN_CREDENTIALS is not USER:PASSWORD");
        o.turn = "turn://" + Escaped(c.substr(0, colon)) + ":" + Escaped(c.substr(colon + 1)) + "@" +
                 turn.substr(turn.find("://") + 3);
    }
    return o;
}
#endif

}  // namespace

std::string RoomBroker(const NetOptions& net) {
    if (!net.room) return "";
    return net.broker.empty() ? Own().net.broker : net.broker;
}

std::unique_ptr<plat::net::Endpoint> OpenHostEndpoint(const NetOptions& net, int maxPeers, size_t maxPacketBytes,
                                                      std::string& code) {
#ifdef PYROKIT_WEBRTC
    if (net.room) {
        if (code.empty()) code = plat::room::MakeRoomCode();
        return plat::net::HostRoom(RoomOptionsOf(net, code), maxPeers, maxPacketBytes);
    }
#endif
    std::unique_ptr<plat::net::Endpoint> ep = plat::net::Listen(net.port, maxPeers, maxPacketBytes);
    if (code.empty()) code = NewJoinCode();
    return ep;
}

std::unique_ptr<plat::net::Endpoint> OpenJoinEndpoint(const NetOptions& net, uint16_t port, size_t maxPacketBytes) {
#ifdef PYROKIT_WEBRTC
    if (net.room) return plat::net::JoinRoom(RoomOptionsOf(net, net.code), maxPacketBytes);
#endif
    return plat::net::Connect(net.join, port, maxPacketBytes);
}

std::string HostingText(const NetOptions& net, const std::string& code) {
    if (net.room) return "room " + code + " on " + RoomBroker(net);
    return "on UDP port " + std::to_string(net.port) + ", join code " + code;
}

std::string JoiningText(const NetOptions& net, uint16_t port) {
    if (net.room) return "room " + net.code;
    return HostPortText(net.join, port);
}
