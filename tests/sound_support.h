// Helpers for the sound tests: a headless display whose frames are run
// like the battle's (five yields, then a flip), the port writes seen, and
// WAV files read back and taken apart into notes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/media/portio.h"
#include "app/media/sound.h"
#include "app/settings/settings.h"
#include "platform/display.h"
#include "platform/speaker.h"
#include "platform/window.h"
#include "tests/app_support.h"

namespace soundtest {

struct PortWrite {
    int frame;
    uint16_t port;
    uint16_t value;
    bool operator==(const PortWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const PortWrite& w) {
    return o << "{frame " << w.frame << ", port 0x" << std::hex << w.port << ", 0x" << w.value << std::dec << "}";
}

// A headless run at sixty frames a second, with SoundOn as asked, every
// port write recorded with its frame.
class SoundRun : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetWindowSystem();
        plat::DisplayOptions o;
        o.headless = true;
        o.clockStart = 0;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(8, 8);
        ResetPortIO();
        Timer1.SetEnabled(false);
        Timer1.SetInterval(50);
        SoundEffect = 0;
        SoundTick = 0;
        savedSound_ = SoundOn;
        SoundOn = True;
        SetPortWriteObserver([this](uint16_t port, uint16_t value) { writes.push_back({frame, port, value}); });
    }
    void TearDown() override {
        std::string ignored;
        plat::StopSpeaker(ignored);
        Timer1.SetEnabled(false);
        ResetPortIO();
        SoundOn = savedSound_;
        plat::CloseDisplay();
        plat::ResetWindowSystem();
    }
    // Runs frames as the battle does: five yields, then a flip.
    void RunFrames(int n) {
        static const plat::Surface back = plat::MakeSurface(8, 8);
        static const plat::Palette palette;
        for (int i = 0; i < n; ++i) {
            for (int y = 0; y < 5; ++y) plat::DoEvents();
            plat::Present(back, palette);
            ++frame;
        }
    }

    int frame = 0;
    std::vector<PortWrite> writes;

private:
    VBool savedSound_ = False;
};

// The writes of one tone of divisor d (or of silence, d < 0), at a frame.
inline std::vector<PortWrite> ToneWrites(int frame, int d) {
    if (d < 0) return {{frame, 0x61, 0xFC}};
    return {{frame, 0x43, 0xB6},
            {frame, 0x61, 0xFC},
            {frame, 0x42, uint16_t(d % 256)},
            {frame, 0x42, uint16_t(d / 256)},
            {frame, 0x61, 3}};
}

// A mono 16-bit WAV file's rate and samples.
struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

inline Wav ReadWav(const std::string& path) {
    const std::string b = apptest::ReadFile(path);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    Wav w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0 || b.compare(36, 4, "data") != 0)
        return w;
    w.channels = u16(22);
    w.rate = u32(24);
    w.bits = u16(34);
    const uint32_t bytes = u32(40);
    if (u32(4) != 36 + bytes || b.size() != 44 + size_t(bytes)) return w;
    w.samples.resize(bytes / 2);
    for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(u16(44 + 2 * i));
    return w;
}

// A stretch of one steady square wave found in the samples.
struct Note {
    double start;  // seconds
    double length;
    double hz;
};

// Splits the samples into notes by the spacing of their rising zero
// crossings; a note ends where the next begins or where the sound stops.
inline std::vector<Note> FindNotes(const Wav& w) {
    std::vector<double> rises;
    size_t lastSound = 0;
    for (size_t i = 1; i < w.samples.size(); ++i) {
        const int a = w.samples[i - 1], b = w.samples[i];
        if (b != 0) lastSound = i;
        if (a < 0 && b >= 0) rises.push_back((double(i - 1) + double(-a) / double(b - a)) / w.rate);
    }
    // A note runs while the spacing stays within 2 % of its first one; the
    // spacing across a change of note belongs to neither.
    std::vector<Note> notes;
    size_t s = 0;
    while (s + 1 < rises.size()) {
        const double period = rises[s + 1] - rises[s];
        size_t e = s + 1;
        while (e + 1 < rises.size() && std::fabs((rises[e + 1] - rises[e]) - period) <= 0.02 * period) ++e;
        if (e - s >= 3) notes.push_back({rises[s], 0, double(e - s) / (rises[e] - rises[s])});
        s = e + 1;
    }
    for (size_t k = 0; k < notes.size(); ++k)
        notes[k].length = (k + 1 < notes.size() ? notes[k + 1].start : double(lastSound + 1) / w.rate) - notes[k].start;
    return notes;
}

// Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks
// a quarter apart, the absolute gate at -70 and the relative one 10 below),
// of 48 kHz mono samples taken as a fraction of full scale.
inline double Loudness(const std::vector<int16_t>& samples) {
    // The two K-weighting filters at 48 kHz: the head's high shelf, then
    // the high pass.
    const double b1[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double a1[3] = {1.0, -1.69065929318241, 0.73248077421585};
    const double b2[3] = {1.0, -2.0, 1.0};
    const double a2[3] = {1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> k(samples.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i] / 32768.0;
        const double y = b1[0] * x + b1[1] * x1 + b1[2] * x2 - a1[1] * y1 - a1[2] * y2;
        const double z = b2[0] * y + b2[1] * y1 + b2[2] * y2 - a2[1] * z1 - a2[2] * z2;
        x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
        k[i] = z * z;
    }
    const size_t block = 19200, step = 4800;
    std::vector<double> power;
    for (size_t at = 0; at + block <= k.size(); at += step) {
        double sum = 0;
        for (size_t i = at; i < at + block; ++i) sum += k[i];
        power.push_back(sum / block);
    }
    auto lufs = [](double p) { return -0.691 + 10 * std::log10(p); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double p : power)
            if (p > 0 && lufs(p) > gate) sum += p, ++n;
        return n > 0 ? sum / n : 0.0;
    };
    const double absolute = gatedMean(-70);
    if (absolute <= 0) return -INFINITY;
    const double gated = gatedMean(lufs(absolute) - 10);
    return lufs(gated);
}

}  // namespace soundtest
