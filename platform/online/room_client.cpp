// The room's side of platform/online.h: libmosquitto.
#include "platform/online/room_client.h"

#include <mosquitto.h>

#include <chrono>
#include <cstring>

#include "platform/types.h"

namespace plat::room {
namespace {

constexpr int kKeepAliveSeconds = 5;        // the broker sends the will 1.5 times this after silence
constexpr size_t kMaxMessageBytes = 65536;  // a room message larger than this is dropped as it comes

void StartMosquitto() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

struct BrokerAddress {
    std::string host;
    int port = 0;
    bool tls = false;
};

BrokerAddress ParseBroker(const std::string& url) {
    BrokerAddress a;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
        a.port = 1883;
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        a.port = 8883;
        a.tls = true;
    } else {
        throw Error(err::InvalidParams, "the broker \"" + url + "\" is not mqtt://HOST:PORT or mqtts://HOST:PORT");
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) throw Error(err::InvalidParams, "the broker \"" + url + "\" has no ']'");
        a.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') throw Error(err::InvalidParams, "the broker \"" + url + "\" is malformed");
            port = rest.substr(close + 2);
        }
    } else {
        const size_t colon = rest.rfind(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos) port = rest.substr(colon + 1);
    }
    if (a.host.empty() || a.host.find_first_of("/@?# ") != std::string::npos)
        throw Error(err::InvalidParams, "the broker \"" + url + "\" names no host");
    if (!port.empty()) {
        int p = 0;
        for (char c : port) {
            if (c < '0' || c > '9' || p > 65535) {
                p = 0;
                break;
            }
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) throw Error(err::InvalidParams, "the broker \"" + url + "\" has no port 1 to 65535");
        a.port = p;
    }
    return a;
}

}  // namespace

std::string Client::Topic(const std::string& code, const std::string& what) {
    return "pyrokit/rooms/" + code + "/" + what;
}

Client::Client(const std::string& broker, const std::string& code, const std::string& id, int seconds,
               std::function<void(const RoomMessage&)> onMessage)
    : code_(code), id_(id), onMessage_(std::move(onMessage)) {
    StartMosquitto();
    const BrokerAddress a = ParseBroker(broker);
    mosq_ = mosquitto_new(("pyrokit-" + id).c_str(), true, this);
    if (mosq_ == nullptr) throw Error(err::OutOfMemory, "no MQTT client (mosquitto_new)");
    auto fail = [&](const std::string& what) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        throw Error(err::Generic, "the room broker " + broker + " " + what);
    };
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    const std::string presence = Topic(code_, "players/" + id_);
    if (mosquitto_will_set(mosq_, presence.c_str(), 0, nullptr, 1, true) != MOSQ_ERR_SUCCESS)
        fail("takes no last will (mosquitto_will_set)");
    if (a.tls && mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS)
        fail("cannot be reached with TLS (mosquitto_tls_set)");
    mosquitto_connect_callback_set(mosq_,
                                   [](mosquitto*, void* self, int rc) { static_cast<Client*>(self)->OnConnect(rc); });
    mosquitto_subscribe_callback_set(
        mosq_, [](mosquitto*, void* self, int, int, const int*) { static_cast<Client*>(self)->OnSubscribe(); });
    mosquitto_message_callback_set(
        mosq_, [](mosquitto*, void* self, const mosquitto_message* m) { static_cast<Client*>(self)->OnMessage(m); });
    mosquitto_disconnect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
        if (rc != 0) static_cast<Client*>(self)->dropped_ = true;
    });
    const int rc = mosquitto_connect(mosq_, a.host.c_str(), a.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        fail("cannot be reached (" + std::string(rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc)) +
             ")");
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) fail("cannot be served (mosquitto_loop_start)");
    std::unique_lock<std::mutex> g(lock_);
    const bool answered = changed_.wait_for(g, std::chrono::seconds(seconds), [&] {
        return (connectResult_ == 0 && subscribed_ >= 2) || connectResult_ > 0;
    });
    const int result = connectResult_;
    g.unlock();
    if (!answered || result != 0) {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        fail(!answered ? "did not answer within " + std::to_string(seconds) + " s"
                       : "refused the connection (" + std::string(mosquitto_connack_string(result)) + ")");
    }
}

Client::~Client() { Leave(); }

void Client::OnConnect(int rc) {
    std::lock_guard<std::mutex> g(lock_);
    connectResult_ = rc;
    if (rc == 0) {
        // Again after a lost connection: the session is clean, so the
        // subscriptions go again (the presence comes back with the next
        // Announce the owner makes).
        subscribed_ = 0;
        mosquitto_subscribe(mosq_, nullptr, Topic(code_, "players/+").c_str(), 1);
        mosquitto_subscribe(mosq_, nullptr, Topic(code_, "to/" + id_).c_str(), 1);
    }
    changed_.notify_all();
}

void Client::OnSubscribe() {
    std::lock_guard<std::mutex> g(lock_);
    ++subscribed_;
    changed_.notify_all();
}

void Client::OnMessage(const mosquitto_message* m) {
    if (m == nullptr || m->topic == nullptr || static_cast<size_t>(m->payloadlen) > kMaxMessageBytes) return;
    const std::string topic = m->topic;
    const std::string players = Topic(code_, "players/");
    RoomMessage r;
    if (topic.rfind(players, 0) == 0) {
        r.kind = RoomMessage::Kind::Presence;
        r.player = topic.substr(players.size());
        if (r.player.empty() || r.player.find('/') != std::string::npos) return;
    } else if (topic == Topic(code_, "to/" + id_)) {
        r.kind = RoomMessage::Kind::Direct;
    } else {
        return;
    }
    if (m->payloadlen > 0) r.payload.assign(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen));
    onMessage_(r);
}

void Client::Publish(const std::string& topic, const std::string& payload, bool retain) {
    // Any thread may publish (webrtcbin's gives the ICE candidates), also
    // while another leaves: the client is not freed under a publish.
    std::lock_guard<std::mutex> g(publishLock_);
    if (mosq_ == nullptr || closed_) return;
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
}

void Client::Announce(const std::string& presence) { Publish(Topic(code_, "players/" + id_), presence, true); }

void Client::SendTo(const std::string& player, const std::string& payload) {
    Publish(Topic(code_, "to/" + player), payload, false);
}

void Client::Leave() {
    {
        std::unique_lock<std::mutex> g(publishLock_);
        if (mosq_ == nullptr) return;
        if (!closed_) {
            // The cleared presence goes out before the disconnect, in order.
            g.unlock();
            Publish(Topic(code_, "players/" + id_), "", true);
            g.lock();
            closed_ = true;
            mosquitto_disconnect(mosq_);
        }
    }
    // Nothing publishes once closed_ is set, so the client is ours alone.
    mosquitto_loop_stop(mosq_, false);
    std::lock_guard<std::mutex> g(publishLock_);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

void Client::Vanish() {
    {
        std::lock_guard<std::mutex> g(publishLock_);
        if (mosq_ == nullptr) return;
        closed_ = true;
    }
    mosquitto_loop_stop(mosq_, true);
    std::lock_guard<std::mutex> g(publishLock_);
    mosquitto_destroy(mosq_);  // closes the socket without a word
    mosq_ = nullptr;
}

}  // namespace plat::room
