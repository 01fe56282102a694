// Frame pacing for displays that give no usable vertical blank.
#pragma once

#include <cstdint>

namespace plat::detail {

// Holds a steady rate of frames per second. Deadlines are counted from an
// origin (origin + n / fps) rather than added up, so rounding never makes
// the rate drift. A frame that comes a little late keeps the cadence; one
// that comes more than a whole period late (a stall: a dragged window, a
// debugger) starts a fresh cadence instead of racing through the missed
// frames in a burst.
class Pacer {
public:
    explicit Pacer(int fps) { SetRate(fps); }

    void SetRate(int fps) {
        period_ = 1.0 / (fps > 0 ? fps : 60);
        started_ = false;
    }
    double Period() const { return period_; }

    // `now` in seconds on a steady clock. Returns when this frame is to be
    // shown: at `now` or later; the caller sleeps until then.
    double Deadline(double now) {
        double due = origin_ + static_cast<double>(count_) * period_;
        if (!started_ || now - due > period_) {
            started_ = true;
            origin_ = now;
            count_ = 0;
            due = now;
        }
        ++count_;
        return due > now ? due : now;
    }

private:
    double period_ = 1.0 / 60;
    bool started_ = false;
    double origin_ = 0;
    int64_t count_ = 0;
};

}  // namespace plat::detail
