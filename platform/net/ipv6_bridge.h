// ENet 1.3 speaks IPv4 only: its address is one 32-bit host and a port.
// IPv6 reaches it through this bridge. Each IPv6 peer's datagrams are handed
// to the ENet host on loopback from a UDP socket of that peer's own
// (127.0.0.1, a port of the system's choosing), and what ENet sends to that
// socket goes out to the peer over IPv6. A datagram crosses as it came, one
// for one: ENet's protocol, its reliability, its round trips and its
// counts are those of the datagrams themselves, and the peer is told apart
// by the loopback port ENet sees it at.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

namespace plat::net::detail {

class Ipv6Bridge {
public:
    // The host's side: listens on every IPv6 address's `port` (IPv6 only: IPv4 is
    // ENet's own) for the ENet host listening on `enetPort` of 127.0.0.1.
    // Null, with `note` saying why, when this machine has no IPv6; throws
    // plat::Error when the port cannot be had.
    static std::unique_ptr<Ipv6Bridge> Listen(uint16_t port, uint16_t enetPort, std::string& note);
    // The joining side: the datagrams of the ENet host bound to `enetPort`
    // of 127.0.0.1 go to `to`; ENet connects to 127.0.0.1:LocalPort().
    // Throws plat::Error when no socket can be had.
    static std::unique_ptr<Ipv6Bridge> Connect(const sockaddr_in6& to, uint16_t enetPort);

    virtual ~Ipv6Bridge() = default;
    // Where the ENet host sends to reach the joining side's peer.
    virtual uint16_t LocalPort() const = 0;
    // The IPv6 peer behind the loopback port ENet sees it at, as
    // "[address]:port"; empty when that port is not one of the bridge's.
    virtual std::string PeerBehind(uint16_t loopbackPort) const = 0;
};

// "[address]:port" of an IPv6 socket address.
std::string Ipv6Text(const sockaddr_in6& a);

}  // namespace plat::net::detail
