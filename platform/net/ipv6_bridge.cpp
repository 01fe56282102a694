#include "platform/net/ipv6_bridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/types.h"

namespace plat::net::detail {
namespace {

using Clock = std::chrono::steady_clock;

// The most IPv6 peers a host keeps a loopback socket for: its machines and
// the connections its front door takes beside them. A peer's socket may be
// given to a new one once it has been quiet this long: a live ENet
// connection sends at least twice a second.
constexpr size_t kMaxRelays = 16;
constexpr auto kIdleBeforeReuse = std::chrono::seconds(2);
constexpr size_t kDatagramBytes = 65536;

std::string Errno(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A UDP socket on 127.0.0.1 (a port of the system's choosing) that talks
// only to 127.0.0.1:`enetPort`. -1 when none can be had.
int LoopbackSocket(uint16_t enetPort, uint16_t& localPort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in self = Loopback(0), enet = Loopback(enetPort);
    socklen_t n = sizeof self;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&enet), sizeof enet) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) != 0) {
        ::close(fd);
        return -1;
    }
    NonBlocking(fd);
    localPort = ntohs(self.sin_port);
    return fd;
}

bool SamePeer(const sockaddr_in6& a, const sockaddr_in6& b) {
    return a.sin6_port == b.sin6_port && a.sin6_scope_id == b.sin6_scope_id &&
           std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
}

struct Relay {
    int fd = -1;
    uint16_t localPort = 0;
    sockaddr_in6 peer{};
    Clock::time_point used{};
};

class Bridge final : public Ipv6Bridge {
public:
    // `v6` is the IPv6 socket; `connected`: a joining side's, which talks to
    // its one peer and has its one relay from the start.
    Bridge(int v6, uint16_t enetPort, bool connected) : v6_(v6), enetPort_(enetPort), connected_(connected) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            const std::string why = Errno("pipe2");
            ::close(v6_);
            throw Error(err::Generic, "the IPv6 bridge cannot be started (" + why + ")");
        }
    }
    ~Bridge() override {
        if (thread_.joinable()) {
            const char stop = 1;
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (Relay& r : relays_) ::close(r.fd);
        ::close(v6_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }

    // The joining side's one relay, to its one peer.
    void AddRelay(int fd, uint16_t localPort, const sockaddr_in6& peer) {
        relays_.push_back({fd, localPort, peer, Clock::now()});
    }

    uint16_t LocalPort() const override {
        std::lock_guard<std::mutex> g(lock_);
        return relays_.empty() ? 0 : relays_.front().localPort;
    }

    std::string PeerBehind(uint16_t loopbackPort) const override {
        std::lock_guard<std::mutex> g(lock_);
        for (const Relay& r : relays_)
            if (r.localPort == loopbackPort) return Ipv6Text(r.peer);
        return {};
    }

private:
    void Run() {
        std::vector<uint8_t> buffer(kDatagramBytes);
        for (;;) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {v6_, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> g(lock_);
                for (const Relay& r : relays_) fds.push_back({r.fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) return;
            // At the stop every socket is read once more: ENet's last words
            // to its peers go out before the bridge ends.
            const bool stopping = fds[0].revents != 0;
            if (stopping || fds[1].revents != 0) FromPeers(buffer);
            for (size_t i = 2; i < fds.size(); ++i)
                if (stopping || fds[i].revents != 0) FromEnet(fds[i].fd, buffer);
            if (stopping) return;
        }
    }

    // Datagrams from IPv6 peers, each to the ENet host through its relay.
    void FromPeers(std::vector<uint8_t>& buffer) {
        for (;;) {
            sockaddr_in6 from{};
            socklen_t n = sizeof from;
            const ssize_t got =
                ::recvfrom(v6_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0) return;
            std::lock_guard<std::mutex> g(lock_);
            Relay* r = connected_ ? (relays_.empty() ? nullptr : &relays_.front()) : RelayFor(from);
            if (r == nullptr) continue;  // every relay in use: the datagram is let go, as a full host's would be
            r->used = Clock::now();
            (void)::send(r->fd, buffer.data(), static_cast<size_t>(got), MSG_DONTWAIT);
        }
    }

    // Datagrams of the ENet host to one relay's peer, out over IPv6.
    void FromEnet(int fd, std::vector<uint8_t>& buffer) {
        for (;;) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0) return;
            std::lock_guard<std::mutex> g(lock_);
            for (Relay& r : relays_) {
                if (r.fd != fd) continue;
                r.used = Clock::now();
                if (connected_) (void)::send(v6_, buffer.data(), static_cast<size_t>(got), MSG_DONTWAIT);
                else
                    (void)::sendto(v6_, buffer.data(), static_cast<size_t>(got), MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr*>(&r.peer), sizeof r.peer);
            }
        }
    }

    // The peer's relay, made for it when it is new (lock held). A full
    // table gives the longest quiet relay to the new peer once it has been
    // quiet long enough; null when none has.
    Relay* RelayFor(const sockaddr_in6& peer) {
        for (Relay& r : relays_)
            if (SamePeer(r.peer, peer)) return &r;
        uint16_t localPort = 0;
        if (relays_.size() >= kMaxRelays) {
            Relay* oldest = &relays_.front();
            for (Relay& r : relays_)
                if (r.used < oldest->used) oldest = &r;
            if (Clock::now() - oldest->used < kIdleBeforeReuse) return nullptr;
            const int fd = LoopbackSocket(enetPort_, localPort);
            if (fd < 0) return nullptr;
            ::close(oldest->fd);
            *oldest = {fd, localPort, peer, Clock::now()};
            return oldest;
        }
        const int fd = LoopbackSocket(enetPort_, localPort);
        if (fd < 0) return nullptr;
        relays_.push_back({fd, localPort, peer, Clock::now()});
        return &relays_.back();
    }

    int v6_;
    uint16_t enetPort_;
    bool connected_;
    int wake_[2] = {-1, -1};
    mutable std::mutex lock_;
    std::vector<Relay> relays_;
    std::thread thread_;
};

}  // namespace

std::string Ipv6Text(const sockaddr_in6& a) {
    char text[INET6_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(a.sin6_port));
}

std::unique_ptr<Ipv6Bridge> Ipv6Bridge::Listen(uint16_t port, uint16_t enetPort, std::string& note) {
    note.clear();
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        note = "no IPv6 on this machine (" + Errno("socket") + "); IPv4 only";
        return nullptr;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        const int e = errno;
        const std::string why = Errno("bind");
        ::close(fd);
        if (e == EADDRNOTAVAIL || e == EAFNOSUPPORT) {
            note = "no IPv6 on this machine (" + why + "); IPv4 only";
            return nullptr;
        }
        throw Error(err::Generic,
                    "UDP port " + std::to_string(port) + " cannot be listened on over IPv6 (" + why + ")");
    }
    NonBlocking(fd);
    auto b = std::make_unique<Bridge>(fd, enetPort, false);
    b->Start();
    return b;
}

std::unique_ptr<Ipv6Bridge> Ipv6Bridge::Connect(const sockaddr_in6& to, uint16_t enetPort) {
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Error(err::Generic, "no IPv6 UDP socket (" + Errno("socket") + ")");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        const std::string why = Errno("connect");
        ::close(fd);
        throw Error(err::Generic, "cannot reach " + Ipv6Text(to) + " (" + why + ")");
    }
    NonBlocking(fd);
    auto b = std::make_unique<Bridge>(fd, enetPort, true);
    uint16_t localPort = 0;
    const int relay = LoopbackSocket(enetPort, localPort);
    if (relay < 0) throw Error(err::Generic, "no loopback UDP socket for the IPv6 bridge (" + Errno("socket") + ")");
    b->AddRelay(relay, localPort, to);
    b->Start();
    return b;
}

}  // namespace plat::net::detail
