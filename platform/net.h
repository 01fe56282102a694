// Datagrams between machines over UDP (ENet underneath): a host that
// listens for a few peers, or one that connects to such a host. Packets go
// on channel 0 unreliably (and unsequenced) or on channel 1 reliably and in
// order. Peers are numbered from 0 in the order of the host's peer table.
// Only this layer sees ENet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::net {

struct Event {
    enum class Kind { None, Connect, Receive, Disconnect };
    Kind kind = Kind::None;
    int peer = -1;
    bool reliable = false;      // with Receive: it came on the reliable channel
    std::vector<uint8_t> data;  // with Receive
};

struct Traffic {
    uint64_t bytesSent = 0;  // ENet's datagrams, its own headers in, UDP and IP headers not
    uint64_t bytesReceived = 0;
    uint64_t packetsSent = 0;
    uint64_t packetsReceived = 0;
};

class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Waits up to `timeoutMs` for the next event (0: only what is there).
    virtual bool Service(Event& out, int timeoutMs) = 0;
    virtual void Send(int peer, const uint8_t* data, size_t size, bool reliable) = 0;
    // Waits up to `timeoutMs` for a datagram to arrive, without taking it:
    // the one call that may run while another thread uses the endpoint.
    virtual void WaitForData(int timeoutMs) = 0;
    // Sends what is queued now rather than at the next Service.
    virtual void Flush() = 0;
    // Asks the peer to close, after what is queued for it has gone.
    virtual void Disconnect(int peer) = 0;
    // Forgets the peer at once; it is told, once, without waiting.
    virtual void DropPeer(int peer) = 0;
    // The mean round trip ENet measured for the peer, in milliseconds.
    virtual uint32_t RoundTripMs(int peer) const = 0;
    // The peer's address as "a.b.c.d:port".
    virtual std::string PeerAddress(int peer) const = 0;
    virtual Traffic Totals() const = 0;
};

// Listens on `port` of every address for up to `maxPeers` peers. Throws
// plat::Error when the port cannot be had.
// Packets larger than `maxPacketBytes` are refused as they come, before
// any of them is kept.
std::unique_ptr<Endpoint> Listen(uint16_t port, int maxPeers, size_t maxPacketBytes);
// Starts connecting to `hostName`:`port`; the connection is there with the
// Connect event of peer 0 (or refused with its Disconnect). Throws
// plat::Error when the name cannot be resolved.
std::unique_ptr<Endpoint> Connect(const std::string& hostName, uint16_t port, size_t maxPacketBytes);

// This machine's own addresses that another machine may reach it at: the
// IPv4 ones, then the IPv6 ones of global or unique-local scope, loopback
// and link-local left out; each once, in the order the system lists them.
std::vector<std::string> LocalAddresses();

}  // namespace plat::net
