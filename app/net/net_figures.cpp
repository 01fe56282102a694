// The session's figures, the window title during play, and the report a
// split leaves.
#include <algorithm>
#include <cstdio>

#include "app/net/netplay.h"
#include "app/net/netwait.h"
#include "app/net/session_state.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/start/config.h"
#include "platform/signals.h"

namespace netsession {

// The title shows the round trip (the host's: to its farthest machine) and
// the delay, and whom a long wait is for; it is set only when its text
// changes.
void ShowTitle(uint8_t waitingFor) {
    Session& s = ss();
    // A joining machine looks at machine 0 alone; the host takes the largest over the machines
    // that have a peer and have not left, so 40 and 95 ms give 95. With nobody to measure it stays
    // 0.
    uint32_t roundTrip = 0;
    for (int i = 0; i < s.count; ++i)
        if (i != s.me && !s.m[i].left && s.m[i].peer >= 0 && (s.hosting || i == 0))
            roundTrip = std::max(roundTrip, s.ep->RoundTripMs(s.m[i].peer));
    const std::string title = SessionTitle(roundTrip, s.delay, waitingFor);
    if (title == s.title) return;
    s.title = title;
    plat::SetWindowTitle(title);
}

// A wait of more than a quarter second names whom it waits for; a
// shorter one (a hitch) leaves the title alone.
void SetWaitingTitle(double waited, int64_t frame, Clock::time_point since) {
    Session& s = ss();
    if (waited <= kNamedWaitSeconds) return;
    std::vector<WaitView> view;
    // On a joining machine, `m[0].acked[i]` is the last frame of machine i that the host has said
    // it holds.
    for (int i = 0; i < s.count; ++i) view.push_back({s.m[i].slots, s.m[i].left, s.m[i].have, s.m[0].acked[i]});
    // `heard` is stamped as the host's packets are handled, so an older stamp means none has been
    // taken in since the wait began.
    const bool hostSilent = !s.hosting && s.m[0].heard < since;
    ShowTitle(PlayersWaitedFor(view, s.me, s.hosting, hostSilent, frame));
}

// ---- ends ----

std::string ReportFolder() {
    const std::string save = ConfigPathsForRun().save;
    const size_t slash = save.find_last_of('/');
    // "a/b/save" gives "a/b" and a bare "save" gives "."; for "/save" the slash itself is kept,
    // since cutting at position 0 would leave an empty folder name.
    return slash == std::string::npos ? std::string(".") : save.substr(0, slash == 0 ? 1 : slash);
}

[[noreturn]] void SplitStop(int64_t frame) {
    Session& s = ss();
    {
        // The lock covers the sending only and is let go before the files are written.
        std::lock_guard<std::mutex> g(s.lock);
        // Each machine is told of the split once, however the stop is reached.
        if (!s.splitSent) {
            Packet p;
            p.type = Type::Split;
            p.frame = static_cast<uint32_t>(frame);
            for (int i = 0; i < s.count; ++i)
                if (i != s.me && !s.m[i].left && s.m[i].peer >= 0) SendPacket(s.m[i].peer, p, true);
            // Flushed here because the program ends below, and no later send would push the packet
            // out.
            s.ep->Flush();
            s.splitSent = true;
        }
    }
    const std::string dir = ReportFolder();
    MakeFolders(dir);
    // Frame and players are both in the name, so reports of several machines can share a folder:
    // slots 0b0101 at frame 1200 give "split-1200-player1, 3".
    const std::string stem = dir + "/split-" + std::to_string(frame) + "-player" + PlayerList(s.m[s.me].slots);
    std::string state;
    // The state may no longer be kept for this frame; `state` then stays empty and only the demo
    // is written.
    for (const auto& [f, text] : s.states)
        if (f == frame) state = text;
    // Every name is added with a space before it, which is why the message has none after its
    // colon.
    std::string written;
    if (!state.empty() && ReplaceFileAtomically(stem + ".json", state)) written += " " + stem + ".json";
    if (ReplaceFileAtomically(stem + ".demo", DemoSoFar(FlipCount()))) written += " " + stem + ".demo";
    std::fprintf(stderr,
                 "pyrokit: the session has split at frame %lld: the machines no longer agree; for a report:%s\n",
                 static_cast<long long>(frame), written.empty() ? " nothing could be written" : written.c_str());
    plat::EndProgram(1);
}

void PrintSessionFigures() {
    // This call takes the session's lock itself, so the caller must not hold it.
    const SessionFigures f = CurrentSessionFigures();
    std::fprintf(
        stderr,
        "pyrokit: session over after frame %lld: input delay %d (at most %d), %lld frames waited (%lld of them "
        "longer than a frame; %.3f s in all, longest %.3f s), %.0f bytes/s sent, %.0f bytes/s received, "
        "%llu malformed packets dropped\n",
        static_cast<long long>(FlipCount()), f.delay, f.highestDelay, static_cast<long long>(f.framesWaited),
        static_cast<long long>(f.framesLate), f.secondsWaited, f.longestWait,
        f.seconds > 0 ? f.bytesSent / f.seconds : 0.0, f.seconds > 0 ? f.bytesReceived / f.seconds : 0.0,
        static_cast<unsigned long long>(f.malformed));
    const Session& s = ss();
    // The rates are guarded against a session with no presses or no paced time; 6 gaps in 120 s
    // print as 3.0 a minute.
    std::fprintf(stderr,
                 "pyrokit: key to own screen in a battle %.1f ms on the mean, %.1f ms at most (%lld presses); %lld "
                 "frames at %.1f a second, %lld gaps between flips over 25 ms (%.1f a minute)\n",
                 s.presses > 0 ? s.pressMs / static_cast<double>(s.presses) : 0.0, s.longestPressMs,
                 static_cast<long long>(s.presses), static_cast<long long>(s.paced),
                 s.pacedSeconds > 0 ? static_cast<double>(s.paced) / s.pacedSeconds : 0.0,
                 static_cast<long long>(s.hitches),
                 s.pacedSeconds > 0 ? static_cast<double>(s.hitches) * 60 / s.pacedSeconds : 0.0);
    // Counted in battle frames rather than clock time: 30 frames stepped again over 600 battle
    // frames make 30 * 60 / 600 = 3.0 a second.
    if (ss().rollback > 0)
        std::fprintf(stderr,
                     "pyrokit: rollback window %d, local delay %d: %lld corrections, %lld frames stepped again "
                     "(%.1f a second of battle at 60 frames a second), longest %d; a corrected frame spent %.3f ms on "
                     "it (median), "
                     "%.3f ms at most\n",
                     ss().rollback, ss().localDelay, static_cast<long long>(f.rollbacks),
                     static_cast<long long>(f.framesRolledBack),
                     s.battleFrames > 0 ? static_cast<double>(f.framesRolledBack) * 60 / s.battleFrames : 0.0,
                     f.longestRollback, f.medianRollbackMs, f.longestRollbackMs);
}

}  // namespace netsession

using namespace netsession;

SessionFigures CurrentSessionFigures() {
    Session& s = ss();
    SessionFigures f;
    // Without an active session the figures keep their defaults, and neither the lock nor the
    // endpoint is touched.
    if (!s.active) return f;
    std::lock_guard<std::mutex> g(s.lock);
    f.delay = s.delay;
    f.highestDelay = s.highestDelay;
    f.framesWaited = s.framesWaited;
    f.framesLate = s.framesLate;
    f.secondsWaited = s.secondsWaited;
    f.longestWait = s.longestWait;
    f.malformed = s.malformed;
    const plat::net::Traffic t = s.ep->Totals();
    f.bytesSent = t.bytesSent;
    f.bytesReceived = t.bytesReceived;
    f.seconds = Since(s.began);
    f.rollbacks = s.rollbacks;
    f.framesRolledBack = s.framesRolledBack;
    f.longestRollback = s.longestRollback;
    f.battleSeconds = s.battleSeconds;
    // With no samples `mid` would be the end iterator, which must not be read.
    if (!s.rollbackMs.empty()) {
        // A copy, because nth_element reorders what it works on.
        std::vector<double> ms = s.rollbackMs;
        // For an even count this is the upper of the two middle values: 1, 2, 3, 9 give index 2,
        // so 3.
        auto mid = ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2);
        std::nth_element(ms.begin(), mid, ms.end());
        f.medianRollbackMs = *mid;
        f.longestRollbackMs = *std::max_element(ms.begin(), ms.end());
    }
    return f;
}
