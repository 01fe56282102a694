// The sound card's block size and the playback's lead, and the watch for
// underruns that makes the block grow. Only platform/ uses it (the SDL
// audio output); it knows nothing of SDL, so it is tested on made-up
// callback times.
#pragma once

#include <array>
#include <cstdint>

namespace plat::detail {

class AudioBufferChoice {
public:
    // A desktop sound server starves blocks of 256 samples (5.3 ms) when
    // every core is busy; 512 (10.7 ms) nearly always holds, and keeps the
    // way from a port write to the sink about 40 ms at most.
    static constexpr int32_t kFirstBlock = 512;
    static constexpr int32_t kLargestGrownBlock = 1024;

    // `asked` samples a block, or 0 to choose (kFirstBlock, grown after an
    // underrun up to kLargestGrownBlock). An asked size is kept.
    AudioBufferChoice(int32_t asked, int32_t rate);

    int32_t Block() const { return block_; }
    // How far the playback trails the speaker's timeline, in seconds: one
    // block (a write must be there before the block that holds it is
    // made), the lateness a tick may have (none when the ticks come as
    // plans, ahead of their moments), and a margin for the callback.
    double Lead(bool ticksPlanned = false) const;

    // One callback for `samples` at `now` (steady seconds), `sounding`
    // when the speaker was sounding as the block before ran out. True when
    // it came so late that the device must have run dry since the one
    // before, or when the stream has fallen behind the time passed for
    // good (a sound server that ran dry between two timely callbacks: from
    // then on every callback comes that much later than the samples handed
    // over say): an underrun, heard when it broke into a note.
    bool Callback(double now, int32_t samples, bool sounding);
    // Since the block last grew.
    int64_t Underruns() const { return underruns_; }
    int64_t HeardUnderruns() const { return heard_; }

    // A chosen block grows after an underrun that was heard (one in the
    // silence between tunes costs nothing, and a larger block puts the
    // sound further behind the picture), up to kLargestGrownBlock.
    bool WantsToGrow() const { return automatic_ && heard_ > 0 && block_ < kLargestGrownBlock; }
    // The next, larger block, or false when the size stays (it was asked
    // for, or is the largest already). The watch starts again with the
    // device's next callback.
    bool Grow();

private:
    bool automatic_;
    int32_t rate_;
    int32_t block_;
    bool started_ = false;
    double last_ = 0;
    // Audio handed over minus time gone by since: what the device still
    // holds if it played on without a stop, in seconds.
    double ahead_ = 0;
    int64_t underruns_ = 0;
    int64_t heard_ = 0;
    // The stream's lag: time passed since the first callback less the
    // audio handed over before this one. Its median over a quarter of a
    // second stays put while the stream plays on, whatever single
    // callbacks do; a dropout raises it for good.
    bool ServerGap(double now, double block, bool sounding);
    double first_ = 0;
    double handed_ = 0;
    std::array<double, 64> lags_{};
    int lagCount_ = 0;
    double windowStart_ = 0;
    bool windowSounding_ = false;
    bool hasBaseline_ = false;
    double baseline_ = 0;
    bool raised_ = false;  // the last window was above the baseline
    bool raisedSounding_ = false;
};

}  // namespace plat::detail
