// The session's transport thread: it only receives and passes packets on
// (the protocol's Handle), lets go of machines gone silent, and keeps the
// others hearing from this machine while its frames pause.
#include <algorithm>

#include "app/net/session_state.h"

namespace netsession {

void CheckSilence() {
    Session& s = ss();
    if (!s.started) return;
    for (int i = 0; i < s.count; ++i) {
        if (i == s.me || s.m[i].left) continue;
        // A peer that never acknowledges would have everything kept for it:
        // past the bound it counts as silent.
        int64_t owed = 0;
        for (int o = 0; o < s.count; ++o)
            if (o != i && (s.hosting || o == s.me)) owed = std::max(owed, s.m[o].have - s.m[i].acked[o]);
        if (Since(s.m[i].heard) < kSilenceSeconds && owed <= kMaxBacklog) continue;
        if (s.hosting) Leave(i, s.m[i].have);
        else if (i == 0) s.hostGone = true;
    }
}

// Takes every event that is there (lock held).
void ServiceNow() {
    Session& s = ss();
    plat::net::Event e;
    while (s.ep->Service(e, 0)) Handle(e);
    CheckSilence();
}

void NetworkThread() {
    Session& s = ss();
    while (!s.stopping) {
        s.ep->WaitForData(2);
        std::lock_guard<std::mutex> g(s.lock);
        ServiceNow();
        // A frame that takes long (start-up, a slow disk) is no silence:
        // the others hear from this machine all the same.
        if (s.started && Since(s.lastSend) >= kKeepAliveSeconds) SendInputAll();
        s.changed.notify_all();
    }
}

}  // namespace netsession
