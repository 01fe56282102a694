// A machine's presence in a room on an MQTT broker (libmosquitto), and the
// room's messages to it. Topics, under pyrokit/rooms/CODE/:
//   players/ID   retained: the player's presence, a FlatJson; cleared (an
//                empty retained message) when it leaves, and by its last
//                will when it vanishes without leaving
//   to/ID        what other players send this one (connection set-up)
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

struct mosquitto;
struct mosquitto_message;

namespace plat::room {

struct RoomMessage {
    enum class Kind { Presence, Direct };
    Kind kind = Kind::Direct;
    std::string player;   // Presence: whose; Direct: empty
    std::string payload;  // Presence: empty when the player has gone
};

class Client {
public:
    // Connects to `broker` (mqtt://HOST:PORT, mqtts://HOST:PORT) as player
    // `id` of room `code`, with a last will that clears its presence, and
    // subscribes to the room's players and to its own messages; returns once
    // the broker has taken both. `onMessage` is called on libmosquitto's
    // thread. Throws plat::Error when the broker cannot be reached in
    // `seconds`, refuses, or the address is not one of these.
    Client(const std::string& broker, const std::string& code, const std::string& id, int seconds,
           std::function<void(const RoomMessage&)> onMessage);
    ~Client();  // leaves the room (Leave) if it has not
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Announce(const std::string& presence);  // retained
    void SendTo(const std::string& player, const std::string& payload);
    // Clears the presence and disconnects, so the will is not sent.
    void Leave();
    // Closes the connection as a crash would: no leaving, so the broker
    // sends the will. For the tests of a vanished player.
    void Vanish();

    const std::string& Id() const { return id_; }
    static std::string Topic(const std::string& code, const std::string& what);

private:
    void Publish(const std::string& topic, const std::string& payload, bool retain);
    void OnConnect(int rc);
    void OnSubscribe();
    void OnMessage(const mosquitto_message* m);

    mosquitto* mosq_ = nullptr;
    std::string code_, id_;
    std::function<void(const RoomMessage&)> onMessage_;
    std::mutex lock_;
    std::condition_variable changed_;
    int connectResult_ = -1;  // CONNACK's code, -1 before it
    int subscribed_ = 0;
    std::mutex publishLock_;  // mosq_ and closed_ against a publish from another thread
    bool closed_ = false;
    std::atomic<bool> dropped_{false};  // the connection was lost after it was made
};

}  // namespace plat::room
