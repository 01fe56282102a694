// The input delay of a network session: the host's choice from the round
// trips it measures over a window of time, and each machine's way to it.
#pragma once

#include <deque>

namespace netdelay {

// Seconds of looks the host weighs before it lets the delay fall.
constexpr double kWindowSeconds = 2.0;

// The host's choice. Each look gives the delay the round trips ask for now
// (`need`, at `seconds` on a steady clock); `Look` answers the session's
// delay from then on. Two looks in a row that ask for more raise it to what
// the second asked for; when every look of the last kWindowSeconds (a full
// window of them) asks for less, it falls by one frame.
class Choice {
public:
    explicit Choice(int delay) : delay_(delay) {}
    int Delay() const { return delay_; }
    int Look(double seconds, int need);

private:
    struct Seen {
        double seconds;
        int need;
    };
    int delay_;
    int more_ = 0;  // looks in a row that asked for more
    std::deque<Seen> seen_;
};

// A machine's step towards the session's delay `wanted` at a flip: up at
// once, down one frame at a time and only while none of its players' keys
// is held (so no held key's step is cut short by a frame).
int Step(int current, int wanted, bool keyHeld);

}  // namespace netdelay
