// The emulated timer channel 2 and speaker gate: what each write does, the
// wave it makes, and a whole effect recorded to WAV on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "platform/audio_buffer.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/speaker_chip.h"
#include "platform/speaker_stream.h"
#include "tests/sound_support.h"

namespace {

using plat::SpeakerChip;
using soundtest::SoundRun;

struct PortWriteBytes {
    uint16_t port;
    uint16_t value;
};

// Writes as SetIO_Integer makes them: the low byte to the port, the high
// byte to the next one.
void Write16(SpeakerChip& chip, uint16_t port, uint16_t value) {
    chip.Write(port, uint8_t(value));
    chip.Write(uint16_t(port + 1), uint8_t(value >> 8));
}

void Tone(SpeakerChip& chip, uint16_t divisor) {
    Write16(chip, 0x43, 0xB6);
    Write16(chip, 0x61, 0xFC);
    Write16(chip, 0x42, divisor % 256);
    Write16(chip, 0x42, divisor / 256);
    Write16(chip, 0x61, 3);
}

double MeasuredHz(SpeakerChip& chip, int samples) {
    std::vector<int16_t> s(samples);
    chip.Render(s.data(), s.size());
    int rises = 0;
    for (size_t i = 1; i < s.size(); ++i) rises += s[i - 1] < 0 && s[i] >= 0;
    return double(rises) * plat::kSpeakerRate / samples;
}

TEST(SpeakerChip, TheToneWritesLoadChannelTwoAndOpenTheGate) {
    SpeakerChip chip;
    Tone(chip, 2706);
    EXPECT_EQ(chip.Divisor(), 2706u);
    EXPECT_TRUE(chip.Sounding());
    // A second of it: 1193182 / 2706 = 440.9 Hz.
    EXPECT_NEAR(MeasuredHz(chip, plat::kSpeakerRate), 440.9, 1.0);

    // A 0 on port 0x43 latches channel 0 and leaves channel 2 alone, as do
    // writes to the ports beside it.
    chip.Write(0x43, 0x00);
    chip.Write(0x44, 0x00);
    chip.Write(0x62, 0x00);
    chip.Write(0x43, 0x80);  // latching channel 2's count
    EXPECT_EQ(chip.Divisor(), 2706u);
    EXPECT_TRUE(chip.Sounding());

    Write16(chip, 0x61, 0xFC);
    EXPECT_FALSE(chip.Sounding());
    std::vector<int16_t> s(480);
    chip.Render(s.data(), s.size());
    EXPECT_EQ(std::count(s.begin(), s.end(), 0), 480);
}

TEST(SpeakerChip, CountsFollowTheLatchOrderOfTheControlWord) {
    struct Case {
        uint8_t control;
        std::vector<uint8_t> bytes;  // to port 0x42
        uint32_t divisor;
    };
    const Case cases[] = {
        {0xB6, {0x92, 0x0A}, 2706},   // low then high
        {0x96, {0xC8}, 200},          // low byte only
        {0xA6, {0x0A}, 2560},         // high byte only
        {0xB6, {0x00, 0x00}, 65536},  // a count of 0 is the longest
    };
    for (const Case& c : cases) {
        SpeakerChip chip;
        chip.Write(0x43, c.control);
        for (uint8_t b : c.bytes) chip.Write(0x42, b);
        chip.Write(0x61, 3);
        EXPECT_EQ(chip.Divisor(), c.divisor) << std::hex << int(c.control);
        EXPECT_TRUE(chip.Sounding());
    }
    // Half a count leaves the chip waiting for the rest.
    SpeakerChip chip;
    chip.Write(0x43, 0xB6);
    chip.Write(0x42, 0x92);
    chip.Write(0x61, 3);
    EXPECT_FALSE(chip.Sounding());
}

TEST_F(SoundRun, ADeathRecordedToWavHasEachNoteAtItsPitchAndLength) {
    apptest::TempDir dir;
    const std::string path = dir / "death.wav";
    std::string error;
    ASSERT_TRUE(plat::RecordSpeaker(path, error)) << error;
    plat::StartSpeaker(false, error);
    StartSoundEffect(6);
    RunFrames(40);
    ASSERT_TRUE(plat::StopSpeaker(error)) << error;

    const soundtest::Wav wav = soundtest::ReadWav(path);
    ASSERT_EQ(wav.rate, 48000u);
    ASSERT_EQ(wav.channels, 1);
    ASSERT_EQ(wav.bits, 16);
    // Forty frames of the virtual clock, to the sample.
    ASSERT_EQ(wav.samples.size(), 40u * 800u);

    const double hz[] = {494, 440, 392, 349, 330, 294, 262};
    const std::vector<soundtest::Note> notes = soundtest::FindNotes(wav);
    ASSERT_EQ(notes.size(), 7u);
    const double frameSeconds = 1.0 / 60;
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(notes[k].hz, hz[k], hz[k] * 0.01) << "note " << k;
        EXPECT_NEAR(notes[k].length, 0.050, frameSeconds) << "note " << k;
        EXPECT_NEAR(notes[k].start, 0.050 * double(k + 1), frameSeconds) << "note " << k;
    }
}

// A window's yields come together once a frame, at any moment of it, and
// not always as many; the ticks they handle late are heard at the moments
// they were due, so a detonation's 90 ms notes are 4320 samples long
// although 90 ms is no whole number of frames.
TEST_F(SoundRun, TicksHandledLateAreHeardAtTheMomentsTheyWereDue) {
    apptest::TempDir dir;
    const std::string path = dir / "bang.wav";
    std::string error;
    ASSERT_TRUE(plat::RecordSpeaker(path, error)) << error;
    plat::StartSpeaker(false, error);
    StartSoundEffect(1);
    static const plat::Surface back = plat::MakeSurface(8, 8);
    static const plat::Palette palette;
    const int yields[] = {5, 1, 3, 2, 1, 5, 4, 1};
    constexpr int kFrames = 24;
    for (int f = 0; f < kFrames; ++f) {
        for (int y = 0; y < yields[f % 8]; ++y) plat::DoEvents();
        plat::Present(back, palette);
        ++frame;
    }
    ASSERT_TRUE(plat::StopSpeaker(error)) << error;
    // The ticks were handled in the yields of frames 6, 11 and 17.
    ASSERT_EQ(writes.size(), 11u);
    EXPECT_EQ(writes[0].frame, 6);
    EXPECT_EQ(writes[5].frame, 11);
    EXPECT_EQ(writes[10].frame, 17);

    // The same tones written at exactly 90, 180 and 270 ms.
    SpeakerChip want;
    std::vector<int16_t> expected(kFrames * 800);
    const struct {
        size_t at;
        int hz;
    } tones[] = {{4320, 262}, {8640, 392}, {12960, 0}};
    size_t done = 0;
    for (const auto& t : tones) {
        want.Render(expected.data() + done, t.at - done);
        done = t.at;
        if (t.hz == 0) Write16(want, 0x61, 0xFC);
        else Tone(want, uint16_t(ToneDivisor(int16_t(t.hz))));
    }
    want.Render(expected.data() + done, expected.size() - done);
    const soundtest::Wav wav = soundtest::ReadWav(path);
    ASSERT_EQ(wav.samples.size(), expected.size());
    const auto differ = std::mismatch(wav.samples.begin(), wav.samples.end(), expected.begin());
    EXPECT_EQ(differ.first, wav.samples.end()) << "first differs at sample " << (differ.first - wav.samples.begin());
}

// The sound card's stream in the place of SDL's device, fed from the
// virtual clock: its callback is called once a frame, after the flip.
class ClockedCard final : public plat::detail::AudioOut {
public:
    explicit ClockedCard(std::shared_ptr<plat::detail::SpeakerStream> stream) : stream_(std::move(stream)) {}
    void Write(uint16_t port, uint8_t value, double earlier) override {
        stream_->Write(plat::ClockSeconds(), port, value, earlier);
    }
    void Plan(double interval, std::vector<plat::SpeakerPlanStep> steps) override {
        stream_->Plan(plat::ClockSeconds(), interval, std::move(steps));
    }
    bool TicksPlanned() const override { return true; }
    void SetAmplitude(int16_t amplitude) override { stream_->SetAmplitude(amplitude); }
    plat::SpeakerLatency Latency() const override { return stream_->Latency(); }

private:
    std::shared_ptr<plat::detail::SpeakerStream> stream_;
};

TEST_F(SoundRun, OnTheSoundCardLateTicksPlayExactlyAtTheirMomentsOnTheStreamsSamples) {
    // Effects started before a frame's yields (frame numbers), and the
    // yields of each frame: the ticks are handled up to two frames late.
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> starts;
        int frames;
    };
    const Case cases[] = {
        {"a detonation", {{0, 1}}, 24},
        {"a death cut short by an item", {{2, 6}, {13, 3}}, 40},
        {"two items, the second right after the first note", {{1, 2}, {5, 5}}, 30},
    };
    // Frames without a yield hand their due ticks on to the next frame.
    const int yields[] = {5, 0, 3, 0, 1, 5, 0, 1};
    static const plat::Surface back = plat::MakeSurface(8, 8);
    static const plat::Palette palette;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writes.clear();
        frame = 0;
        auto stream = std::make_shared<plat::detail::SpeakerStream>(
            512, SpeakerChip::AmplitudeForVolume(plat::kDefaultVolume), false, true);
        plat::detail::UseSpeakerCard(std::make_unique<ClockedCard>(stream));
        std::string error;
        plat::StartSpeaker(true, error);
        ASSERT_TRUE(error.empty()) << error;
        std::vector<int16_t> got(size_t(c.frames) * 800);
        for (int f = 0; f < c.frames; ++f) {
            for (const auto& [at, effect] : c.starts)
                if (at == f) StartSoundEffect(effect);
            for (int y = 0; y < yields[f % 8]; ++y) plat::DoEvents();
            plat::Present(back, palette);
            ++frame;
            stream->Fill(plat::ClockSeconds(), got.data() + 800 * size_t(f), 800);
        }
        ASSERT_TRUE(plat::StopSpeaker(error)) << error;
        Timer1.SetEnabled(false);

        // The game's own writes, tone by tone, each put at the exact sample
        // of its tick: the k-th tone after an effect's start at k intervals.
        // The first start sounds at the stream's first tone, later ones a
        // whole number of frames on.
        const auto first = std::find_if(got.begin(), got.end(), [](int16_t v) { return v != 0; });
        ASSERT_NE(first, got.end()) << "nothing sounded";
        const int interval0 = c.starts[0].second == 1 ? 4320 : 2400;
        const int64_t base = (first - got.begin()) - interval0;
        struct Step {
            int64_t at;
            std::vector<PortWriteBytes> bytes;
        };
        std::vector<Step> steps;
        size_t w = 0;
        bool late = false;
        for (size_t e = 0; e < c.starts.size(); ++e) {
            const auto [startFrame, effect] = c.starts[e];
            const int interval = effect == 1 ? 4320 : 2400;
            const int endFrame = e + 1 < c.starts.size() ? c.starts[e + 1].first : c.frames;
            for (int k = 1; w < writes.size() && writes[w].frame < endFrame; ++k) {
                Step step{base + int64_t(startFrame - c.starts[0].first) * 800 + int64_t(k) * interval, {}};
                // The tick's moment, and the frame whose yields handled it.
                late |= (writes[w].frame - startFrame) * 800 > k * interval;
                const size_t n = writes[w].port == 0x43 ? 5 : 1;
                for (size_t i = 0; i < n && w < writes.size(); ++i, ++w)
                    step.bytes.push_back({writes[w].port, writes[w].value});
                steps.push_back(step);
            }
        }
        EXPECT_TRUE(late) << "no tick was handled late";
        SpeakerChip want;
        std::vector<int16_t> expected(got.size());
        size_t done = 0;
        for (const Step& step : steps) {
            ASSERT_GE(step.at, int64_t(done));
            want.Render(expected.data() + done, size_t(step.at) - done);
            done = size_t(step.at);
            for (const auto& b : step.bytes) Write16(want, b.port, b.value);
        }
        want.Render(expected.data() + done, expected.size() - done);
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
        EXPECT_EQ(differ.first, got.end()) << "first differs at sample " << (differ.first - got.begin());
    }
}

// A tone's writes byte by byte, as a plan's step holds them.
plat::SpeakerPlanStep ToneStep(int hz) {
    std::vector<std::pair<uint16_t, uint16_t>> w16;
    if (hz == 0) {
        w16 = {{0x61, 0xFC}};
    } else {
        const uint16_t d = uint16_t(ToneDivisor(int16_t(hz)));
        w16 = {{0x43, 0xB6}, {0x61, 0xFC}, {0x42, uint16_t(d % 256)}, {0x42, uint16_t(d / 256)}, {0x61, 3}};
    }
    plat::SpeakerPlanStep step;
    for (const auto& [port, value] : w16) {
        step.push_back({port, uint8_t(value)});
        step.push_back({uint16_t(port + 1), uint8_t(value >> 8)});
    }
    return step;
}

TEST(SpeakerStream, WithTheFilterTunesRiseAndFallOverAMillisecondAndNotesChangeWithoutASliver) {
    // Notes whose change would leave a sliver of the old wave if each
    // started high afresh; then the silence.
    const int16_t amplitude = SpeakerChip::AmplitudeForVolume(plat::kDefaultVolume);
    for (const auto& [a, b] : {std::pair{524, 588}, {784, 698}, {494, 440}, {330, 294}}) {
        SCOPED_TRACE(testing::Message() << a << " Hz then " << b << " Hz");
        for (bool filter : {true, false}) {
            plat::detail::SpeakerStream stream(512, amplitude, filter, true);
            stream.Plan(0, 0.05, {ToneStep(a), ToneStep(b), ToneStep(0)});
            std::vector<int16_t> s(800 * 12);
            for (size_t f = 0; f < 12; ++f) stream.Fill(double(f + 1) / 60, s.data() + 800 * f, 800);
            const size_t start = size_t(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin());
            ASSERT_LT(start, s.size());
            const size_t change = start + 2400, stop = start + 4800;
            // The half-cycles around the change: none shorter than the
            // shorter note's half period (less a sample for the filter).
            size_t shortest = s.size(), last = 0;
            for (size_t i = change - 200; i < change + 200; ++i) {
                if ((s[i - 1] < 0) != (s[i] < 0)) {
                    if (last != 0) shortest = std::min(shortest, i - last);
                    last = i;
                }
            }
            const double half = 24000.0 / std::max(a, b);
            double tail = 0;
            for (size_t i = stop + 16; i < stop + 40; ++i) tail = std::max(tail, std::fabs(double(s[i])));
            if (filter) {
                EXPECT_LT(std::abs(s[start]), amplitude / 10) << "no rise";
                EXPECT_GE(double(shortest), half - 1.5) << "a sliver at the change";
                EXPECT_GT(tail, amplitude / 8.0) << "no fall";
                EXPECT_EQ(s[stop + 60], 0);
            } else {
                // The exact square wave: high at once, and cut at once.
                EXPECT_EQ(s[start], amplitude);
                EXPECT_EQ(tail, 0);
            }
        }
    }
}

// The share of a rendered tone's energy that lies away from its own
// harmonics: the part of the square wave's high harmonics folded back
// below the sample rate, in dB. A Hann window over 2^16 samples.
double FoldedBackDb(const std::vector<int16_t>& samples, double hz) {
    const size_t n = 1u << 16;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    const double binHz = double(plat::kSpeakerRate) / double(n);
    double harmonic = 0, folded = 0;
    for (size_t b = 1; b < n / 2; ++b) {
        const double f = double(b) * binHz;
        const double k = std::round(f / hz);
        const double energy = std::norm(x[b]);
        (k >= 1 && std::fabs(f - k * hz) <= 4 * binHz ? harmonic : folded) += energy;
    }
    return 10 * std::log10(folded / (harmonic + folded));
}

TEST(SpeakerChip, TheBandLimitedWaveFoldsBackFarLessAndKeepsItsPitchAndLevel) {
    // Tones across the effects' range: 440 Hz, 1.2 kHz, 3.3 kHz.
    for (uint16_t divisor : {2706, 1000, 360}) {
        SCOPED_TRACE(divisor);
        const double hz = double(plat::kTimerClock) / divisor;
        SpeakerChip plain, weighed;
        weighed.SetBandLimited(true);
        Tone(plain, divisor);
        Tone(weighed, divisor);
        std::vector<int16_t> a(1u << 16), b(1u << 16);
        plain.Render(a.data(), a.size());
        weighed.Render(b.data(), b.size());
        const double before = FoldedBackDb(a, hz), after = FoldedBackDb(b, hz);
        EXPECT_LT(after, before - 15) << before << " dB before, " << after << " dB after";
        // The same tone: its pitch, and its loudness within a few percent.
        SpeakerChip again;
        again.SetBandLimited(true);
        Tone(again, divisor);
        EXPECT_NEAR(MeasuredHz(again, plat::kSpeakerRate), hz, 1.0);
        double ea = 0, eb = 0;
        for (size_t i = 0; i < a.size(); ++i) ea += double(a[i]) * a[i], eb += double(b[i]) * b[i];
        EXPECT_NEAR(eb / ea, 1.0, 0.08);
    }
}

TEST(SpeakerChip, TheVolumeSetsTheAmplitudeAsItsSquare) {
    const std::pair<int, int> cases[] = {{0, 0},     {1, 2},       {10, 164}, {25, 1024},
                                         {50, 4096}, {100, 16384}, {-3, 0},   {250, 16384}};
    for (auto [volume, amplitude] : cases)
        EXPECT_EQ(SpeakerChip::AmplitudeForVolume(volume), amplitude) << "volume " << volume;
    EXPECT_EQ(SpeakerChip().Amplitude(), SpeakerChip::AmplitudeForVolume(plat::kDefaultVolume));
}

// The recording follows the volume: the default plays the tunes' notes at
// about -18 LUFS (each held half a second, as loud as a burst of them is
// heard), each doubling of the volume adds 12 dB, and 0 is silence while the
// game writes its ports and keeps SoundOn as it was.
TEST_F(SoundRun, TheVolumeScalesTheRecordingAndTheDefaultIsAbout18Lufs) {
    struct Heard {
        int volume;
        double lufs;
        size_t writes;
    };
    std::vector<Heard> heard;
    for (int volume : {plat::kDefaultVolume, 100, 25, 0}) {
        apptest::TempDir dir;
        std::string error;
        writes.clear();
        plat::SetSpeakerVolume(volume);
        ASSERT_TRUE(plat::RecordSpeaker(dir / "v.wav", error)) << error;
        plat::StartSpeaker(false, error);
        for (int hz : {262, 392, 524, 588, 660, 698, 784, 494, 440, 349, 330, 294}) {
            SpeakerTone(int16_t(hz));
            RunFrames(30);
        }
        SpeakerTone(0);
        RunFrames(30);
        ASSERT_TRUE(plat::StopSpeaker(error)) << error;
        const soundtest::Wav wav = soundtest::ReadWav(dir / "v.wav");
        ASSERT_EQ(wav.samples.size(), 13u * 30u * 800u);
        heard.push_back({volume, soundtest::Loudness(wav.samples), writes.size()});
    }
    plat::SetSpeakerVolume(plat::kDefaultVolume);
    EXPECT_NEAR(heard[0].lufs, -18.0, 0.75);
    EXPECT_NEAR(heard[1].lufs - heard[0].lufs, 12.04, 0.05);
    EXPECT_NEAR(heard[2].lufs - heard[0].lufs, -12.04, 0.05);
    EXPECT_EQ(heard[3].lufs, -INFINITY);
    for (const Heard& h : heard) EXPECT_EQ(h.writes, heard[0].writes) << "volume " << h.volume;
    EXPECT_EQ(SoundOn, True);
}

// The cone's low pass: a held level comes through whole, an edge is eased
// over a few samples, and the wave's top harmonics lose most of their
// strength while its fundamental keeps nearly all.
TEST(ConeFilter, EasesTheEdgesAndKeepsTheTone) {
    plat::ConeFilter cone;
    std::vector<int16_t> step(16, 4096);
    cone.Process(step.data(), step.size());
    // Two poles: 30 % of the way at once, 75 % after three, 99 % after
    // eight.
    EXPECT_EQ(step[0], 1213);
    EXPECT_NEAR(step[2], 3074, 1);
    EXPECT_GT(step[7], 4050);
    EXPECT_EQ(step.back(), 4096);
    // RMS kept at a 440 Hz square and at a 12 kHz one.
    auto kept = [](double hz) {
        SpeakerChip chip;
        Tone(chip, uint16_t(std::lround(plat::kTimerClock / hz)));
        std::vector<int16_t> s(48000);
        chip.Render(s.data(), s.size());
        double before = 0, after = 0;
        for (int16_t v : s) before += double(v) * v;
        plat::ConeFilter c;
        c.Process(s.data(), s.size());
        for (int16_t v : s) after += double(v) * v;
        return std::sqrt(after / before);
    };
    EXPECT_GT(kept(440), 0.9);
    EXPECT_LT(kept(12000), 0.6);
}

// The sound card's block: 512 samples unless one is asked for. An underrun
// (a callback so late the device ran dry) that breaks into a note doubles a
// chosen block, up to 1024, and the lead grows with it, one block and a
// tick's lateness ahead; one in the silence between tunes changes nothing.
TEST(AudioBufferChoice, AHeardUnderrunGrowsAChosenBlockAndTheLeadWithIt) {
    using plat::detail::AudioBufferChoice;
    AudioBufferChoice chosen(0, plat::kSpeakerRate);
    auto lead = [](int block) { return block / 48000.0 + plat::kSpeakerTickAllowance + 0.0015; };
    ASSERT_EQ(chosen.Block(), 512);
    EXPECT_NEAR(chosen.Lead(), lead(512), 1e-12);
    const double block = 512 / 48000.0;
    double t = 1000;
    // A busy desktop's callbacks wander by up to 1.5 ms and sometimes come
    // two at once; a device clock 100 ppm slow drifts. None is an underrun.
    for (int i = 0; i < 3000; ++i) {
        t += block * 1.0001 + ((i % 7) - 3) * 0.0005;
        if (i % 50 == 0) {
            ASSERT_FALSE(chosen.Callback(t, 512, true)) << i;
            t += 0.0001;
        }
        ASSERT_FALSE(chosen.Callback(t, 512, i % 3 == 0)) << i;
        if (i % 50 == 0) t += block;
    }
    EXPECT_EQ(chosen.Underruns(), 0);
    // A stall of 30 ms, more than the device could hold, in the silence.
    t += block + 0.030;
    EXPECT_TRUE(chosen.Callback(t, 512, false));
    EXPECT_EQ(chosen.Underruns(), 1);
    EXPECT_FALSE(chosen.WantsToGrow());
    EXPECT_EQ(chosen.Block(), 512);
    // The same during a note.
    t += 2 * block + 0.030;
    EXPECT_TRUE(chosen.Callback(t, 512, true));
    EXPECT_EQ(chosen.HeardUnderruns(), 1);
    ASSERT_TRUE(chosen.WantsToGrow());
    ASSERT_TRUE(chosen.Grow());
    EXPECT_EQ(chosen.Block(), 1024);
    EXPECT_NEAR(chosen.Lead(), lead(1024), 1e-12);
    EXPECT_FALSE(chosen.WantsToGrow());
    // The device opened anew starts the watch again; 1024 is as far as it
    // grows (a larger block would put the sound too far behind the picture).
    t += 0.3;
    EXPECT_FALSE(chosen.Callback(t, 1024, true));
    t += 2 * block + 0.025;
    EXPECT_TRUE(chosen.Callback(t, 1024, true));
    EXPECT_FALSE(chosen.WantsToGrow());
    EXPECT_FALSE(chosen.Grow());
    EXPECT_EQ(chosen.Block(), 1024);

    // A sound server that ran dry for one of its blocks between two timely
    // callbacks: every callback after comes 2.7 ms later than before, none
    // late enough to have starved the device by itself.
    AudioBufferChoice server(0, plat::kSpeakerRate);
    t = 50;
    int found = 0;
    for (int i = 0; i < 600; ++i) {
        t += block + ((i % 5) - 2) * 0.0004;
        if (i == 300) t += 0.00267;
        found += server.Callback(t, 512, true);
        if (i == 299) {
            EXPECT_EQ(server.Underruns(), 0);
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(server.HeardUnderruns(), 1);
    EXPECT_TRUE(server.WantsToGrow());

    // An asked size stays whatever happens.
    AudioBufferChoice asked(256, plat::kSpeakerRate);
    EXPECT_EQ(asked.Block(), 256);
    EXPECT_FALSE(asked.Callback(1, 256, true));
    EXPECT_TRUE(asked.Callback(1.1, 256, true));  // a whole block and more late
    EXPECT_FALSE(asked.WantsToGrow());
    EXPECT_FALSE(asked.Grow());
    EXPECT_EQ(asked.Block(), 256);
    EXPECT_NEAR(asked.Lead(), lead(256), 1e-12);
}

}  // namespace
