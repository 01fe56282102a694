// The ENet side of platform/net.h.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/net.h"
#include "platform/net/ipv6_bridge.h"
#include "platform/types.h"

namespace plat::net {
namespace {

// Puts an ENet host behind the Endpoint interface. Listen and Connect start the library, create
// the host and pass it to an EnetEndpoint, which owns it from then on. Callers know a peer by its
// index in the host's peer table: Service turns ENet's pointer into that index, and the other
// calls turn it back through Peer. Send only queues; the data leaves with the next Service or
// Flush.
constexpr size_t kChannels = 2;  // 0 unreliable, 1 reliable

// Initialises ENet once per process, even with several threads calling. A failure is remembered,
// so later calls throw as well without another try.
void StartEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    if (!ok) throw Error(err::Generic, "the network library cannot be started (enet_initialize)");
}

class EnetEndpoint final : public Endpoint {
public:
    explicit EnetEndpoint(ENetHost* host) : host_(host) {}
    ~EnetEndpoint() override {
        // Peers still connected are told at once; nothing waits here.
        for (size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& p = host_->peers[i];
            if (p.state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&p, 0);
        }
        enet_host_destroy(host_);
        bridge_.reset();  // after ENet: its last datagrams cross first
    }

    // IPv6 peers come to ENet over the bridge; it goes after ENet.
    void SetBridge(std::unique_ptr<detail::Ipv6Bridge> bridge) { bridge_ = std::move(bridge); }

    bool Service(Event& out, int timeoutMs) override {
        out = Event{};
        ENetEvent e;
        const int r = enet_host_service(host_, &e, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
        if (r <= 0) return false;
        out.peer = static_cast<int>(e.peer - host_->peers);
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT: out.kind = Event::Kind::Connect; break;
            case ENET_EVENT_TYPE_DISCONNECT: out.kind = Event::Kind::Disconnect; break;
            case ENET_EVENT_TYPE_RECEIVE:
                out.kind = Event::Kind::Receive;
                out.reliable = e.channelID == 1;
                out.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                enet_packet_destroy(e.packet);
                break;
            default: return false;
        }
        return true;
    }

    void Send(int peer, const uint8_t* data, size_t size, bool reliable) override {
        ENetPeer* p = Peer(peer);
        // Data for an unknown peer, or one still connecting or closing, is dropped without notice;
        // wait for the Connect event before sending.
        if (p == nullptr || p->state != ENET_PEER_STATE_CONNECTED) return;
        ENetPacket* packet =
            enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (packet == nullptr) return;
        // ENet takes over the packet only when the send succeeds; after a failure it is still ours
        // to destroy.
        if (enet_peer_send(p, reliable ? 1 : 0, packet) != 0) enet_packet_destroy(packet);
    }

    // Uses nothing of the host but its socket and leaves the peers and queues alone. The outcome
    // is not reported, so the caller finds out through Service whether anything came.
    void WaitForData(int timeoutMs) override {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(host_->socket, &condition, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
    }

    void Flush() override { enet_host_flush(host_); }

    void Disconnect(int peer) override {
        if (ENetPeer* p = Peer(peer)) enet_peer_disconnect_later(p, 0);
    }

    // ENet raises no Disconnect event on this side after an immediate disconnect, so the caller
    // must do its own tidying up. Disconnect, by contrast, ends with that event.
    void DropPeer(int peer) override {
        if (ENetPeer* p = Peer(peer)) enet_peer_disconnect_now(p, 0);
    }

    uint32_t RoundTripMs(int peer) const override {
        const ENetPeer* p = Peer(peer);
        return p == nullptr ? 0 : p->roundTripTime;
    }

    std::string PeerAddress(int peer) const override {
        const ENetPeer* p = Peer(peer);
        if (p == nullptr) return "?";
        if (bridge_ && p->address.host == htonl(INADDR_LOOPBACK)) {
            const std::string behind = bridge_->PeerBehind(p->address.port);
            if (!behind.empty()) return behind;
        }
        char ip[64] = "?";
        enet_address_get_host_ip(&p->address, ip, sizeof ip);
        return std::string(ip) + ":" + std::to_string(p->address.port);
    }

    Traffic Totals() const override {
        // ENet keeps totals of the host's own sockets: whole datagrams.
        Traffic t;
        t.bytesSent = host_->totalSentData;
        t.bytesReceived = host_->totalReceivedData;
        t.packetsSent = host_->totalSentPackets;
        t.packetsReceived = host_->totalReceivedPackets;
        return t;
    }

private:
    // Null for an index outside the table. A valid index may still name a slot without a
    // connection, which is why Send checks the state too.
    ENetPeer* Peer(int peer) const {
        if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return nullptr;
        return &host_->peers[peer];
    }

    ENetHost* host_;
    std::unique_ptr<detail::Ipv6Bridge> bridge_;
};

}  // namespace

// ENet's own limits are 32 MiB a packet and as much waiting per peer.
void LimitPackets(ENetHost* host, size_t maxPacketBytes) {
    host->maximumPacketSize = maxPacketBytes;
    host->maximumWaitingData = 4 * maxPacketBytes;
}

std::unique_ptr<Endpoint> Listen(uint16_t port, int maxPeers, size_t maxPacketBytes) {
    StartEnet();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, static_cast<size_t>(maxPeers), kChannels, 0, 0);
    if (host == nullptr)
        throw Error(err::Generic, "UDP port " + std::to_string(port) + " cannot be listened on (in use?)");
    LimitPackets(host, maxPacketBytes);
    auto ep = std::make_unique<EnetEndpoint>(host);
    // IPv6 beside it, on the same port number.
    std::string note;
    ep->SetBridge(detail::Ipv6Bridge::Listen(port, port, note));
    if (!note.empty()) std::fprintf(stderr, "pyrokit: %s\n", note.c_str());
    return ep;
}

std::unique_ptr<Endpoint> Connect(const std::string& hostName, uint16_t port, size_t maxPacketBytes) {
    StartEnet();
    // The system's first answer for the name, IPv4 or IPv6, as its own
    // order of preference has it; an address stands for itself.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        throw Error(err::Generic, "the host name \"" + hostName + "\" cannot be resolved");
    sockaddr_storage target{};
    std::memcpy(&target, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof target));
    ::freeaddrinfo(found);

    ENetAddress address{};
    std::unique_ptr<detail::Ipv6Bridge> bridge;
    ENetHost* host = nullptr;
    if (target.ss_family == AF_INET6) {
        // ENet on loopback, the bridge between it and the host's IPv6 address.
        auto& to = reinterpret_cast<sockaddr_in6&>(target);
        to.sin6_port = htons(port);
        ENetAddress self{};
        self.host = htonl(INADDR_LOOPBACK);
        self.port = 0;
        host = enet_host_create(&self, 1, kChannels, 0, 0);
        if (host == nullptr) throw Error(err::Generic, "no UDP socket for connecting (enet_host_create)");
        ENetAddress bound{};
        if (enet_socket_get_address(host->socket, &bound) != 0) {
            enet_host_destroy(host);
            throw Error(err::Generic, "no UDP socket for connecting (enet_socket_get_address)");
        }
        try {
            bridge = detail::Ipv6Bridge::Connect(to, bound.port);
        } catch (...) {
            enet_host_destroy(host);
            throw;
        }
        address.host = htonl(INADDR_LOOPBACK);
        address.port = bridge->LocalPort();
    } else {
        address.host = reinterpret_cast<const sockaddr_in&>(target).sin_addr.s_addr;
        address.port = port;
        host = enet_host_create(nullptr, 1, kChannels, 0, 0);
        if (host == nullptr) throw Error(err::Generic, "no UDP socket for connecting (enet_host_create)");
    }
    LimitPackets(host, maxPacketBytes);
    if (enet_host_connect(host, &address, kChannels, 0) == nullptr) {
        enet_host_destroy(host);
        throw Error(err::Generic, "cannot connect to " + hostName + ":" + std::to_string(port));
    }
    auto ep = std::make_unique<EnetEndpoint>(host);
    ep->SetBridge(std::move(bridge));
    return ep;
}

}  // namespace plat::net
