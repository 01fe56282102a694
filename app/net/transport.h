// Where a session's packets travel: over UDP with ENet (--host, --join), or
// through a room on a broker over WebRTC data channels (--room). Both give
// a plat::net::Endpoint, and the session runs on either without knowing
// which: this is the one place that chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/start/options.h"
#include "platform/net.h"

// The host's endpoint, for up to `maxPeers` machines. `code` is the
// session's join code: when it is empty one is made here (through a room,
// the room's new code, which is also what the other machines join with).
// Throws plat::Error when the port, the broker or the room cannot be had.
std::unique_ptr<plat::net::Endpoint> OpenHostEndpoint(const NetOptions& net, int maxPeers, size_t maxPacketBytes,
                                                      std::string& code);
// A joining machine's: the host is peer 0, there with its Connect event.
// `port` is the UDP port asked at (not used through a room).
std::unique_ptr<plat::net::Endpoint> OpenJoinEndpoint(const NetOptions& net, uint16_t port, size_t maxPacketBytes);

// Where the host waits, for its first line: "on UDP port 7791, join code
// K7QMX2PA", or "room HXRTPZ on mqtt://127.0.0.1:7792".
std::string HostingText(const NetOptions& net, const std::string& code);
// Where a joining machine looks for the host, for its messages:
// "host:7791", or "room HXRTPZ".
std::string JoiningText(const NetOptions& net, uint16_t port);
// The broker's address when the session goes through a room; empty on UDP.
std::string RoomBroker(const NetOptions& net);
