#include "app/net/delay_policy.h"

#include <algorithm>

namespace netdelay {

int Choice::Look(double seconds, int need) {
    while (!seen_.empty() && seen_.front().seconds < seconds - kWindowSeconds) seen_.pop_front();
    seen_.push_back({seconds, need});
    more_ = need > delay_ ? more_ + 1 : 0;
    if (more_ >= 2) {
        delay_ = need;
        more_ = 0;
        // What came before the rise asked for less: the window starts again.
        seen_.clear();
        return delay_;
    }
    // A window is full once its first look is a whole window old, give or
    // take the time between two looks.
    const bool full = seconds - seen_.front().seconds >= kWindowSeconds * 0.75;
    int most = 0;
    for (const Seen& s : seen_) most = std::max(most, s.need);
    if (full && most < delay_) --delay_;
    return delay_;
}

int Step(int current, int wanted, bool keyHeld) {
    if (wanted > current) return wanted;
    if (wanted < current && !keyHeld) return current - 1;
    return current;
}

}  // namespace netdelay
