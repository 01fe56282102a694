// The data channels' side of platform/online.h: one webrtcbin for each
// peer, set up through the room's messages.
//
// Everything that changes a peer's state runs on the endpoint's own GLib
// loop (its thread and context): room messages, webrtcbin's answers, the
// channels opening and closing. The session's thread only takes events
// from the queue and sends on channels it finds under the lock. The joining
// machine makes the offer, with its three channels created before its
// webrtcbin plays, and makes it from the loop, never inside webrtcbin's
// negotiation-needed handler (made there, the offer hung now and then).
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/flat_json.h"
#include "platform/online.h"
#include "platform/online/room_client.h"
#include "platform/room_code.h"
#include "platform/types.h"

namespace plat::net {
namespace {

using Clock = std::chrono::steady_clock;

// The channels of each peer, in the order the joining machine makes them.
enum Channel { kUnreliable = 0, kReliable = 1, kClock = 2, kChannels = 3 };
constexpr const char* kChannelLabels[kChannels] = {"unreliable", "reliable", "clock"};
constexpr int kClockMs = 500;  // how often each side times a round trip on the clock channel

void StartGstreamer() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* e = nullptr;
        if (!gst_init_check(nullptr, nullptr, &e)) {
            failure = std::string("GStreamer cannot be started: ") + (e != nullptr ? e->message : "?");
            if (e != nullptr) g_error_free(e);
            return;
        }
        for (const char* name : {"webrtcbin", "nicesrc", "sctpenc", "dtlsenc"}) {
            GstElementFactory* f = gst_element_factory_find(name);
            if (f == nullptr) {
                failure = std::string("GStreamer's element ") + name +
                          " is not there (gstreamer1.0-plugins-bad and gstreamer1.0-nice)";
                return;
            }
            gst_object_unref(f);
        }
    });
    if (!failure.empty()) throw Error(err::Generic, failure);
}

class Online;
struct Link;

// What a channel's callbacks are given: its peer and which channel it is.
struct Tag {
    Link* link = nullptr;
    int which = 0;
};

struct Link {
    Online* owner = nullptr;
    int index = 0;
    std::string remote;  // the other machine's player name in the room
    GstElement* pipe = nullptr;
    GstElement* webrtc = nullptr;
    GstWebRTCDataChannel* channel[kChannels] = {};
    bool open[kChannels] = {};
    bool connected = false;  // its Connect event has gone out
    bool gone = false;       // closed; its Disconnect (if it was connected) has gone out
    std::atomic<uint32_t> roundTripMs{0};
    guint busWatch = 0;
    Tag tags[kChannels];
    // What came before the channels were all open, for after the Connect.
    std::vector<Event> early;
};

class Online final : public Endpoint {
public:
    Online(const RoomOptions& o, bool hosting, int maxPeers, size_t maxPacketBytes)
        : options_(o), hosting_(hosting), maxPeers_(maxPeers), maxPacket_(maxPacketBytes) {
        StartGstreamer();
        std::string why;
        if (!room::ParseRoomCode(o.room, &why)) throw Error(err::InvalidParams, "room \"" + o.room + "\": " + why);
        me_ = room::MakeWord(12);
        ctx_ = g_main_context_new();
        loop_ = g_main_loop_new(ctx_, FALSE);
        loopThread_ = std::thread([this] {
            g_main_context_push_thread_default(ctx_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(ctx_);
        });
        try {
            room_ = std::make_unique<room::Client>(o.broker, o.room, me_, o.connectSeconds,
                                                   [this](const room::RoomMessage& m) { FromRoom(m); });
        } catch (...) {
            StopLoop();
            throw;
        }
        {
            // What came while the client was being made, now that it is here.
            std::lock_guard<std::mutex> g(roomLock_);
            roomReady_ = true;
            for (room::RoomMessage& m : roomEarly_) Post([this, m] { OnRoom(m); });
            roomEarly_.clear();
        }
        FlatJson presence;
        presence.Set("role", std::string(hosting ? "host" : "guest"));
        // The room's creator hands its TURN server's short-lived
        // credentials to the machines that join.
        if (hosting && !o.turn.empty()) presence.Set("turn", o.turn);
        room_->Announce(presence.Write());
        Post([this] { StartClock(); });
    }

    ~Online() override {
        // The pipelines stop on the loop's thread, so that nothing of a
        // peer changes while they do; the loop keeps running for them.
        // Only then does the machine leave the room: until its webrtcbins
        // have stopped they may still hand over candidates to send.
        stopping_ = true;
        std::promise<void> done;
        Post([this, &done] {
            for (auto& l : links_) Close(*l, false);
            done.set_value();
        });
        done.get_future().wait();
        if (room_) room_->Leave();
        StopLoop();
        for (auto& l : links_) Free(*l);
        for (auto& l : retired_) Free(*l);
    }

    // On libmosquitto's thread.
    void FromRoom(const room::RoomMessage& m) {
        std::lock_guard<std::mutex> g(roomLock_);
        if (!roomReady_) roomEarly_.push_back(m);
        else Post([this, m] { OnRoom(m); });
    }

    bool Service(Event& out, int timeoutMs) override {
        out = Event{};
        std::unique_lock<std::mutex> g(lock_);
        if (events_.empty() && timeoutMs > 0)
            changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !events_.empty(); });
        if (events_.empty()) return false;
        out = std::move(events_.front());
        events_.pop_front();
        return true;
    }

    void Send(int peer, const uint8_t* data, size_t size, bool reliable) override {
        if (size > maxPacket_) return;
        GstWebRTCDataChannel* ch = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            Link* l = LinkOf(peer);
            if (l == nullptr || !l->connected || l->gone) return;
            ch = l->channel[reliable ? kReliable : kUnreliable];
            if (ch == nullptr) return;
            g_object_ref(ch);
            traffic_.bytesSent += size;
            ++traffic_.packetsSent;
        }
        GBytes* bytes = g_bytes_new(data, size);
        gst_webrtc_data_channel_send_data_full(ch, bytes, nullptr);
        g_bytes_unref(bytes);
        g_object_unref(ch);
    }

    void WaitForData(int timeoutMs) override {
        std::unique_lock<std::mutex> g(lock_);
        if (timeoutMs > 0) changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !events_.empty(); });
    }

    void Flush() override {}  // a data channel sends at once

    void Disconnect(int peer) override {
        Post([this, peer] {
            std::vector<GstWebRTCDataChannel*> closing;
            {
                std::lock_guard<std::mutex> g(lock_);
                if (Link* l = LinkOf(peer); l != nullptr && !l->gone)
                    for (GstWebRTCDataChannel* ch : l->channel)
                        if (ch != nullptr) closing.push_back(GST_WEBRTC_DATA_CHANNEL(g_object_ref(ch)));
            }
            for (GstWebRTCDataChannel* ch : closing) {
                gst_webrtc_data_channel_close(ch);
                g_object_unref(ch);
            }
        });
    }

    void DropPeer(int peer) override {
        Link* l = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            l = LinkOf(peer);
            if (l == nullptr || l->gone) return;
            l->connected = false;  // told nothing more: ENet's DropPeer has no event of its own
        }
        Post([this, l] { Close(*l, false); });
    }

    uint32_t RoundTripMs(int peer) const override {
        std::lock_guard<std::mutex> g(lock_);
        const Link* l = const_cast<Online*>(this)->LinkOf(peer);
        return l == nullptr ? 0 : l->roundTripMs.load();
    }

    std::string PeerAddress(int peer) const override {
        std::lock_guard<std::mutex> g(lock_);
        const Link* l = const_cast<Online*>(this)->LinkOf(peer);
        return l == nullptr ? "?" : "player " + l->remote + " of room " + options_.room;
    }

    Traffic Totals() const override {
        std::lock_guard<std::mutex> g(lock_);
        return traffic_;
    }

    // ---- on the loop's thread from here on ----

    // From any thread. Once the loop has stopped, what comes (a late
    // callback of GStreamer's) is dropped.
    void Post(std::function<void()> f) {
        std::lock_guard<std::mutex> g(postLock_);
        if (ctx_ == nullptr) return;
        GSource* s = g_idle_source_new();
        g_source_set_callback(
            s,
            [](gpointer d) -> gboolean {
                (*static_cast<std::function<void()>*>(d))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(f)), [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
        g_source_attach(s, ctx_);
        g_source_unref(s);
    }

    void Push(Event e) {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(std::move(e));
        changed_.notify_all();
    }

    void OnRoom(const room::RoomMessage& m) {
        if (stopping_) return;
        if (m.kind == room::RoomMessage::Kind::Presence) {
            if (m.player == me_) return;
            if (m.payload.empty()) {
                // The player left, or vanished and its will said so.
                for (auto& l : links_)
                    if (l->remote == m.player && !l->gone) Close(*l, true);
                return;
            }
            const std::optional<FlatJson> p = FlatJson::Read(m.payload, nullptr);
            if (!p) return;
            if (!hosting_ && p->Text("role") == "host" && links_.empty()) {
                if (const std::optional<std::string> turn = p->Text("turn"); turn && options_.turn.empty())
                    hostsTurn_ = *turn;
                Offer(m.player);
            }
            return;
        }
        const std::optional<FlatJson> p = FlatJson::Read(m.payload, nullptr);
        if (!p) return;
        const std::optional<std::string> from = p->Text("from"), type = p->Text("type");
        if (!from || !type) return;
        Link* l = nullptr;
        for (auto& each : links_)
            if (each->remote == *from && !each->gone) l = each.get();
        if (*type == "offer" && hosting_ && l == nullptr) {
            if (const std::optional<std::string> sdp = p->Text("sdp")) Answer(*from, *sdp);
        } else if (*type == "answer" && !hosting_ && l != nullptr) {
            if (const std::optional<std::string> sdp = p->Text("sdp")) TakeAnswer(*l, *sdp);
        } else if (*type == "candidate" && l != nullptr) {
            const std::optional<std::string> c = p->Text("candidate");
            const std::optional<int64_t> mline = p->Number("mline");
            if (c && !c->empty() && mline && *mline >= 0 && *mline < 64)
                g_signal_emit_by_name(l->webrtc, "add-ice-candidate", static_cast<guint>(*mline), c->c_str());
        } else if (*type == "full" && !hosting_ && l != nullptr) {
            Close(*l, true);
        }
    }

    void Say(const Link& l, FlatJson message) {
        message.Set("from", me_);
        room_->SendTo(l.remote, message.Write());
    }

    // A new peer's webrtcbin, playing; null when it cannot be made.
    Link* NewLink(const std::string& remote) {
        int index = -1;
        for (size_t i = 0; i < links_.size(); ++i)
            if (links_[i]->gone) index = index < 0 ? static_cast<int>(i) : index;
        if (index < 0 && static_cast<int>(links_.size()) >= maxPeers_) return nullptr;
        auto link = std::make_unique<Link>();
        link->owner = this;
        link->remote = remote;
        link->pipe = gst_pipeline_new(nullptr);
        link->webrtc = gst_element_factory_make("webrtcbin", nullptr);
        if (link->pipe == nullptr || link->webrtc == nullptr) {
            if (link->pipe != nullptr) gst_object_unref(link->pipe);
            if (link->webrtc != nullptr) gst_object_unref(link->webrtc);
            return nullptr;
        }
        gst_bin_add(GST_BIN(link->pipe), link->webrtc);
        g_object_set(link->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
        if (!options_.stun.empty()) g_object_set(link->webrtc, "stun-server", options_.stun.c_str(), nullptr);
        const std::string& turn = options_.turn.empty() ? hostsTurn_ : options_.turn;
        if (!turn.empty()) g_object_set(link->webrtc, "turn-server", turn.c_str(), nullptr);
        if (options_.relayOnly)
            g_object_set(link->webrtc, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
        if (options_.loopback) {
            GObject* agent = nullptr;
            g_object_get(link->webrtc, "ice-agent", &agent, nullptr);
            if (agent != nullptr) {
                gboolean added = FALSE;
                g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
                g_object_unref(agent);
            }
        }
        Link* l = link.get();
        g_signal_connect(l->webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* c, Link* self) {
                             FlatJson m;
                             m.Set("type", std::string("candidate"));
                             m.Set("mline", static_cast<int64_t>(mline));
                             m.Set("candidate", std::string(c != nullptr ? c : ""));
                             self->owner->Say(*self, std::move(m));
                         }),
                         l);
        g_signal_connect(
            l->webrtc, "on-data-channel",
            G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* ch, Link* self) { self->owner->Adopt(*self, ch); }), l);
        g_signal_connect(l->webrtc, "notify::connection-state", G_CALLBACK(+[](GstElement* w, gpointer, Link* self) {
                             GstWebRTCPeerConnectionState state{};
                             g_object_get(w, "connection-state", &state, nullptr);
                             if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED)
                                 self->owner->Post([self] { self->owner->Close(*self, true); });
                         }),
                         l);
        GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(l->pipe));
        // On the loop's thread, whose own context the watch goes to.
        l->busWatch = gst_bus_add_watch(
            bus,
            [](GstBus*, GstMessage* msg, gpointer self) -> gboolean {
                Link* watched = static_cast<Link*>(self);
                if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) watched->owner->Close(*watched, true);
                return G_SOURCE_CONTINUE;
            },
            l);
        gst_object_unref(bus);
        if (index < 0) {
            index = static_cast<int>(links_.size());
            link->index = index;
            std::lock_guard<std::mutex> g(lock_);
            links_.push_back(std::move(link));
        } else {
            link->index = index;
            std::unique_ptr<Link> old;
            std::lock_guard<std::mutex> g(lock_);
            old = std::move(links_[static_cast<size_t>(index)]);
            links_[static_cast<size_t>(index)] = std::move(link);
            retired_.push_back(std::move(old));  // freed with the endpoint: callbacks may still name it
        }
        return l;
    }

    void Watch(Link& l, int which, GstWebRTCDataChannel* ch) {
        l.channel[which] = ch;
        l.tags[which] = Tag{&l, which};
        Tag* tag = &l.tags[which];
        g_signal_connect(ch, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, Tag* t) {
                             t->link->owner->Post([t] { t->link->owner->Opened(*t->link, t->which); });
                         }),
                         tag);
        g_signal_connect(ch, "on-close", G_CALLBACK(+[](GstWebRTCDataChannel*, Tag* t) {
                             t->link->owner->Post([t] { t->link->owner->Close(*t->link, true); });
                         }),
                         tag);
        g_signal_connect(ch, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel* c, GBytes* b, Tag* t) {
                             t->link->owner->Received(*t->link, t->which, c, b);
                         }),
                         tag);
    }

    void Offer(const std::string& host) {
        Link* l = NewLink(host);
        if (l == nullptr) {
            Push(Event{Event::Kind::Disconnect, 0, false, {}});
            return;
        }
        // webrtcbin takes channels once it is ready, and not yet playing.
        if (gst_element_set_state(l->pipe, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            Close(*l, true);
            return;
        }
        for (int i = 0; i < kChannels; ++i) {
            GstStructure* init =
                i == kReliable ? gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr)
                               : gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, FALSE,
                                                   "max-retransmits", G_TYPE_INT, 0, nullptr);
            GstWebRTCDataChannel* ch = nullptr;
            g_signal_emit_by_name(l->webrtc, "create-data-channel", kChannelLabels[i], init, &ch);
            gst_structure_free(init);
            if (ch == nullptr) {
                Close(*l, true);
                return;
            }
            Watch(*l, i, ch);
        }
        if (gst_element_set_state(l->pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            Close(*l, true);
            return;
        }
        // The channels are there before it plays; the offer comes from
        // the loop, once it plays.
        Post([this, l] { MakeOffer(*l); });
    }

    void MakeOffer(Link& l) {
        if (l.gone || offered_) return;
        offered_ = true;
        GstPromise* p = gst_promise_new_with_change_func(
            [](GstPromise* promise, gpointer d) {
                Link* self = static_cast<Link*>(d);
                self->owner->Post([self, promise] { self->owner->Described(*self, promise, "offer"); });
            },
            &l, nullptr);
        g_signal_emit_by_name(l.webrtc, "create-offer", nullptr, p);
    }

    // The offer or answer webrtcbin made: out to the other machine, then
    // ours (so no candidate of ours can reach it before it).
    void Described(Link& l, GstPromise* promise, const char* kind) {
        GstWebRTCSessionDescription* desc = nullptr;
        if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
            const GstStructure* reply = gst_promise_get_reply(promise);
            if (reply != nullptr) gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
        }
        gst_promise_unref(promise);
        if (desc == nullptr || l.gone) {
            if (desc != nullptr) gst_webrtc_session_description_free(desc);
            Close(l, true);
            return;
        }
        gchar* text = gst_sdp_message_as_text(desc->sdp);
        FlatJson m;
        m.Set("type", std::string(kind));
        m.Set("sdp", std::string(text));
        g_free(text);
        Say(l, std::move(m));
        g_signal_emit_by_name(l.webrtc, "set-local-description", desc, nullptr);
        gst_webrtc_session_description_free(desc);
    }

    bool SetRemote(Link& l, const std::string& sdp, GstWebRTCSDPType type, GstPromise* promise) {
        GstSDPMessage* msg = nullptr;
        if (gst_sdp_message_new_from_text(sdp.c_str(), &msg) != GST_SDP_OK || msg == nullptr) return false;
        GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(type, msg);
        g_signal_emit_by_name(l.webrtc, "set-remote-description", desc, promise);
        gst_webrtc_session_description_free(desc);
        return true;
    }

    void Answer(const std::string& guest, const std::string& sdp) {
        Link* l = NewLink(guest);
        if (l == nullptr) {
            FlatJson m;
            m.Set("type", std::string("full"));
            m.Set("from", me_);
            room_->SendTo(guest, m.Write());
            return;
        }
        if (gst_element_set_state(l->pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            Close(*l, true);
            return;
        }
        GstPromise* p = gst_promise_new_with_change_func(
            [](GstPromise* promise, gpointer d) {
                gst_promise_unref(promise);
                Link* self = static_cast<Link*>(d);
                self->owner->Post([self] {
                    if (self->gone) return;
                    GstPromise* answered = gst_promise_new_with_change_func(
                        [](GstPromise* a, gpointer s) {
                            Link* me = static_cast<Link*>(s);
                            me->owner->Post([me, a] { me->owner->Described(*me, a, "answer"); });
                        },
                        self, nullptr);
                    g_signal_emit_by_name(self->webrtc, "create-answer", nullptr, answered);
                });
            },
            l, nullptr);
        if (!SetRemote(*l, sdp, GST_WEBRTC_SDP_TYPE_OFFER, p)) {
            gst_promise_unref(p);
            Close(*l, true);
        }
    }

    void TakeAnswer(Link& l, const std::string& sdp) {
        if (!SetRemote(l, sdp, GST_WEBRTC_SDP_TYPE_ANSWER, nullptr)) Close(l, true);
    }

    // A channel the joining machine made, as it arrives at the host: on
    // webrtcbin's thread, so that its first message finds it watched.
    void Adopt(Link& l, GstWebRTCDataChannel* ch) {
        gchar* label = nullptr;
        g_object_get(ch, "label", &label, nullptr);
        int which = -1;
        for (int i = 0; i < kChannels; ++i)
            if (label != nullptr && g_strcmp0(label, kChannelLabels[i]) == 0) which = i;
        g_free(label);
        if (which < 0) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (l.gone || l.channel[which] != nullptr) return;
            Watch(l, which, GST_WEBRTC_DATA_CHANNEL(g_object_ref(ch)));
        }
        Post([this, &l, ch, which] {
            GstWebRTCDataChannelState state{};
            g_object_get(ch, "ready-state", &state, nullptr);
            if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) Opened(l, which);
        });
    }

    void Opened(Link& l, int which) {
        if (l.gone) return;
        l.open[which] = true;
        for (bool o : l.open)
            if (!o) return;
        std::lock_guard<std::mutex> g(lock_);
        if (l.connected) return;
        l.connected = true;
        events_.push_back(Event{Event::Kind::Connect, l.index, false, {}});
        for (Event& e : l.early) {
            traffic_.bytesReceived += e.data.size();
            ++traffic_.packetsReceived;
            events_.push_back(std::move(e));
        }
        l.early.clear();
        changed_.notify_all();
    }

    // On whichever thread the channel delivers on.
    void Received(Link& l, int which, GstWebRTCDataChannel* ch, GBytes* b) {
        if (b == nullptr || stopping_) return;
        gsize size = 0;
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(b, &size));
        if (which == kClock) {
            Clocked(l, ch, data, size);
            return;
        }
        if (size > maxPacket_) return;
        Event e{Event::Kind::Receive, l.index, which == kReliable, {}};
        if (size > 0) e.data.assign(data, data + size);
        std::lock_guard<std::mutex> g(lock_);
        if (l.gone) return;
        if (!l.connected) {
            // The other side's channels opened before ours were all seen
            // open here: kept for after the Connect, in order.
            if (l.early.size() < 256) l.early.push_back(std::move(e));
            return;
        }
        traffic_.bytesReceived += size;
        ++traffic_.packetsReceived;
        events_.push_back(std::move(e));
        changed_.notify_all();
    }

    // The clock channel: 'p' and a time is a question, answered at once
    // with 'q' and the same time; the answer gives the round trip.
    void Clocked(Link& l, GstWebRTCDataChannel* ch, const uint8_t* data, size_t size) {
        if (size != 9) return;
        if (data[0] == 'p') {
            uint8_t answer[9];
            std::copy(data, data + 9, answer);
            answer[0] = 'q';
            GBytes* bytes = g_bytes_new(answer, sizeof answer);
            gst_webrtc_data_channel_send_data_full(ch, bytes, nullptr);
            g_bytes_unref(bytes);
        } else if (data[0] == 'q') {
            uint64_t sent = 0;
            for (int i = 1; i < 9; ++i) sent = (sent << 8) | data[i];
            const uint64_t now = NowUs();
            if (now < sent) return;
            const uint32_t ms = static_cast<uint32_t>((now - sent + 500) / 1000);
            const uint32_t before = l.roundTripMs.load();
            l.roundTripMs = before == 0 ? ms : (3 * before + ms + 2) / 4;
        }
    }

    static uint64_t NowUs() {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
    }

    void StartClock() {
        GSource* s = g_timeout_source_new(kClockMs);
        g_source_set_callback(
            s,
            [](gpointer d) -> gboolean {
                static_cast<Online*>(d)->Tick();
                return G_SOURCE_CONTINUE;
            },
            this, nullptr);
        g_source_attach(s, ctx_);
        g_source_unref(s);
    }

    void Tick() {
        if (stopping_) return;
        const uint64_t now = NowUs();
        uint8_t ask[9] = {'p'};
        for (int i = 0; i < 8; ++i) ask[1 + i] = static_cast<uint8_t>(now >> (56 - 8 * i));
        std::vector<GstWebRTCDataChannel*> clocks;
        {
            std::lock_guard<std::mutex> g(lock_);
            for (auto& l : links_)
                if (l->connected && !l->gone && l->channel[kClock] != nullptr)
                    clocks.push_back(GST_WEBRTC_DATA_CHANNEL(g_object_ref(l->channel[kClock])));
        }
        for (GstWebRTCDataChannel* ch : clocks) {
            GBytes* bytes = g_bytes_new(ask, sizeof ask);
            gst_webrtc_data_channel_send_data_full(ch, bytes, nullptr);
            g_bytes_unref(bytes);
            g_object_unref(ch);
        }
    }

    // Ends a peer: its pipeline stops (on the loop's thread, where nothing
    // of webrtcbin waits); `tell` sends its Disconnect when it was in.
    void Close(Link& l, bool tell) {
        if (l.gone) return;
        bool wasIn = false;
        {
            std::lock_guard<std::mutex> g(lock_);
            l.gone = true;
            wasIn = l.connected;
            l.connected = false;
        }
        if (tell && (wasIn || !hosting_)) Push(Event{Event::Kind::Disconnect, l.index, false, {}});
        // No channel is added once the link is gone, so they stand still here.
        for (int i = 0; i < kChannels; ++i)
            if (l.channel[i] != nullptr) g_signal_handlers_disconnect_by_data(l.channel[i], &l.tags[i]);
        g_signal_handlers_disconnect_by_data(l.webrtc, &l);
        Quieten(l);
        if (l.pipe != nullptr) gst_element_set_state(l.pipe, GST_STATE_NULL);
        if (l.busWatch != 0) {
            if (GSource* s = g_main_context_find_source_by_id(ctx_, l.busWatch)) g_source_destroy(s);
            l.busWatch = 0;
        }
    }

    // Before a peer's pipeline stops. GStreamer 1.22's sctpdec takes its
    // source pads away as it leaves PAUSED; webrtcbin answers a pad taken
    // away by resetting that stream, and the reset makes the pad again on
    // another thread, where its task starts and then runs on without its
    // element and crashes on it (seen in the tests' cores: the task's loop
    // locking a null sctpdec while the loop's thread stops the decoder's
    // tasks). So the channels close first, the other machine answering
    // each, which takes the decoder's pads away while it plays; the
    // pipeline stops once none is left, or after a second when the other
    // machine is no longer there to answer.
    static void Quieten(Link& l) {
        GstElement* dec = nullptr;
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(l.webrtc));
        GValue item = G_VALUE_INIT;
        bool more = true;
        while (more && dec == nullptr) {
            switch (gst_iterator_next(it, &item)) {
                case GST_ITERATOR_OK: {
                    GstElement* e = GST_ELEMENT(g_value_get_object(&item));
                    GstElementFactory* f = gst_element_get_factory(e);
                    if (f != nullptr && g_strcmp0(GST_OBJECT_NAME(f), "sctpdec") == 0)
                        dec = GST_ELEMENT(gst_object_ref(e));
                    g_value_reset(&item);
                    break;
                }
                case GST_ITERATOR_RESYNC: gst_iterator_resync(it); break;
                default: more = false; break;
            }
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        if (dec == nullptr) return;  // no association yet
        for (GstWebRTCDataChannel* ch : l.channel)
            if (ch != nullptr) gst_webrtc_data_channel_close(ch);
        for (int waited = 0; waited < 200; ++waited) {
            GST_OBJECT_LOCK(dec);
            const guint16 pads = dec->numsrcpads;
            GST_OBJECT_UNLOCK(dec);
            if (pads == 0) break;
            g_usleep(5000);
        }
        gst_object_unref(dec);
    }

    // After the loop has stopped: nothing can name the link any more.
    static void Free(Link& l) {
        for (GstWebRTCDataChannel*& ch : l.channel)
            if (ch != nullptr) {
                g_object_unref(ch);
                ch = nullptr;
            }
        if (l.pipe != nullptr) {
            gst_element_set_state(l.pipe, GST_STATE_NULL);
            gst_object_unref(l.pipe);
            l.pipe = nullptr;
        }
    }

    void StopLoop() {
        if (loop_ == nullptr) return;
        Post([this] { g_main_loop_quit(loop_); });
        loopThread_.join();
        g_main_loop_unref(loop_);
        loop_ = nullptr;
        // What is still queued on the context (its callbacks' data) goes with it.
        GMainContext* ctx = nullptr;
        {
            std::lock_guard<std::mutex> g(postLock_);
            std::swap(ctx, ctx_);
        }
        g_main_context_unref(ctx);
    }

    Link* LinkOf(int peer) {
        if (peer < 0 || static_cast<size_t>(peer) >= links_.size()) return nullptr;
        return links_[static_cast<size_t>(peer)].get();
    }

    RoomOptions options_;
    bool hosting_;
    int maxPeers_;
    size_t maxPacket_;
    std::string me_;
    std::mutex postLock_;  // ctx_ against a Post from another thread as the loop stops
    GMainContext* ctx_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread loopThread_;
    std::unique_ptr<room::Client> room_;
    std::mutex roomLock_;
    bool roomReady_ = false;
    std::vector<room::RoomMessage> roomEarly_;
    std::atomic<bool> stopping_{false};
    bool offered_ = false;
    std::string hostsTurn_;  // a joining machine's: the TURN server the host's presence gave

    mutable std::mutex lock_;  // what the session's thread reads: events, links, totals
    std::condition_variable changed_;
    std::deque<Event> events_;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<std::unique_ptr<Link>> retired_;
    Traffic traffic_;
};

}  // namespace

std::unique_ptr<Endpoint> HostRoom(const RoomOptions& options, int maxPeers, size_t maxPacketBytes) {
    return std::make_unique<Online>(options, true, maxPeers, maxPacketBytes);
}

std::unique_ptr<Endpoint> JoinRoom(const RoomOptions& options, size_t maxPacketBytes) {
    return std::make_unique<Online>(options, false, 1, maxPacketBytes);
}

}  // namespace plat::net
