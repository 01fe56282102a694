// Datagrams between machines through a room: the machines meet on an MQTT
// broker (the room's players are retained messages there, and a machine
// that vanishes is cleared by its last will), and their packets travel over
// WebRTC data channels (GStreamer's webrtcbin; ICE with STUN, and TURN as
// the relay where no direct path is there). What comes out is a
// plat::net::Endpoint like ENet's: channel 0 unordered without
// retransmits, channel 1 reliable and in order, peers numbered from 0.
// Built with PYROKIT_WEBRTC; only this layer sees GStreamer and
// libmosquitto.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/net.h"

namespace plat::net {

struct RoomOptions {
    std::string broker = "mqtt://127.0.0.1:7792";  // mqtt://HOST:PORT or mqtts://HOST:PORT
    std::string room;                              // the room's code (plat::room)
    std::string stun;                              // stun://HOST:PORT, or none
    // turn://USER:PASSWORD@HOST:PORT (user and password percent-encoded),
    // or none. Short-lived credentials: nothing here is ever saved. The
    // host gives its own to the machines that join (in its presence in the
    // room); a joining machine with none of its own takes the host's.
    std::string turn;
    bool relayOnly = false;  // ICE takes only relayed candidates (through TURN)
    // ICE gathers 127.0.0.1 alone, so machines on one computer meet (no
    // stack gathers loopback otherwise); for tries and tests.
    bool loopback = false;
    int connectSeconds = 10;  // how long the broker may take to answer
};

// Opens room `options.room` on the broker and waits there for up to
// `maxPeers` machines: each Connect event is one whose data channels are
// open. Throws plat::Error when the broker cannot be reached or refuses,
// or when GStreamer's WebRTC plugins are not there.
std::unique_ptr<Endpoint> HostRoom(const RoomOptions& options, int maxPeers, size_t maxPacketBytes);
// Joins the room: peer 0 is its host, there with its Connect event once
// the channels are open, or gone with its Disconnect (the host left the
// room, refused the machine because the room is full, or ICE failed).
std::unique_ptr<Endpoint> JoinRoom(const RoomOptions& options, size_t maxPacketBytes);

}  // namespace plat::net
