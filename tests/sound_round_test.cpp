// The speaker in a real round of the real program, headless: a bomb blows,
// player 1 walks onto the item the blast left and then dies in the blast of
// its next bomb. The trace holds each effect's port writes at their ticks;
// the WAV holds each note at its pitch, moment and length.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "sound_support.h"

namespace {

using namespace apptest;

// Seed 11's arena; the script says what player 1 does.
const std::string kScript = std::string(PYROKIT_FIXTURES) + "/sound-round-keys.txt";
constexpr int kFrames = 700;

struct Tone {
    int frame;
    int divisor;  // 0 for silence
};
// An effect started, and the tones the trace shows after it.
struct Effect {
    int frame;
    int number;
    std::vector<Tone> tones;
};

// The trace's sound lines, with the tones their port writes make. A tone
// is the five writes of one frame; a silence the one write.
std::vector<Effect> EffectsInTrace(const std::string& trace, std::string& fault) {
    std::vector<Effect> out;
    std::istringstream in(trace);
    std::string line;
    std::vector<std::pair<int, std::pair<unsigned, unsigned>>> writes;
    auto flush = [&] {
        for (size_t i = 0; i < writes.size();) {
            const int f = writes[i].first;
            auto at = [&](size_t k, unsigned port, unsigned value) {
                return i + k < writes.size() && writes[i + k].first == f &&
                       writes[i + k].second == std::pair{port, value};
            };
            if (out.empty()) fault = "a port write before any sound line";
            if (out.empty()) return;
            if (at(0, 0x61, 0xFC)) {
                out.back().tones.push_back({f, 0});
                i += 1;
            } else if (at(0, 0x43, 0xB6) && at(1, 0x61, 0xFC) && i + 3 < writes.size() && at(4, 0x61, 3) &&
                       writes[i + 2].second.first == 0x42 && writes[i + 3].second.first == 0x42) {
                out.back().tones.push_back(
                    {f, int(writes[i + 2].second.second) + 256 * int(writes[i + 3].second.second)});
                i += 5;
            } else {
                fault = "port writes that are no tone, frame " + std::to_string(f);
                return;
            }
        }
        writes.clear();
    };
    while (std::getline(in, line)) {
        std::istringstream l(line);
        int frame = 0;
        std::string what;
        l >> frame >> what;
        if (what == "port") {
            std::string port, value;
            l >> port >> value;
            writes.push_back({frame, {std::stoul(port, nullptr, 16), std::stoul(value, nullptr, 16)}});
        } else if (what == "sound") {
            flush();
            int n = 0;
            l >> n;
            out.push_back({frame, n, {}});
        }
    }
    flush();
    return out;
}

TEST(SoundRound, ADetonationAnItemAndADeathAreWrittenAndRecordedNoteByNote) {
    if (!fs::exists(GameExecutable())) GTEST_SKIP() << "the program is not built";
    TempDir dir;
    const RunResult r =
        RunGame({"--headless", "--screen", "battle", "--seed", "11", "--frames", std::to_string(kFrames), "--input",
                 kScript, "--trace", "trace.txt", "--wav", "out.wav", "--state", std::to_string(kFrames) + ":end.json"},
                dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = ReadFile(dir / "trace.txt");
    const Json end = ParseJson(ReadFile(dir / "end.json"));
    EXPECT_TRUE(end["battle"]["Man"][size_t{0}]["Dead"].boolean()) << "player 1 is alive";

    // The bang of a bomb's own fuse comes after its first blast step, so the
    // second one starts in the frame of the blast and the death a frame
    // later, when the front reaches the corner, and cuts it off at once.
    struct Expected {
        int number;
        int interval;  // ms
        std::vector<double> hz;
    };
    const Expected expected[] = {
        {1, 90, {262, 392}},
        {2, 50, {524, 588, 660}},
        {1, 90, {}},
        {6, 50, {494, 440, 392, 349, 330, 294, 262}},
    };
    std::string fault;
    const std::vector<Effect> effects = EffectsInTrace(trace, fault);
    ASSERT_TRUE(fault.empty()) << fault << "\n" << trace;
    ASSERT_EQ(effects.size(), std::size(expected)) << trace;
    EXPECT_EQ(effects[3].frame, effects[2].frame + 1);

    // What the WAV must hold, note by note.
    struct Heard {
        double hz;
        double due;      // seconds of the virtual clock: its tick was due then
        double written;  // the moment of its writes' frame
        bool last;       // of its effect
    };
    const double frame = 1.0 / 60;
    std::vector<Heard> heard;
    for (size_t e = 0; e < effects.size(); ++e) {
        const Effect& got = effects[e];
        const Expected& want = expected[e];
        SCOPED_TRACE(testing::Message() << "effect " << want.number << " of frame " << got.frame);
        EXPECT_EQ(got.number, want.number);
        // Each note and then the silence, at the timer's ticks: the k-th
        // tick in the first frame whose clock has reached k intervals.
        ASSERT_EQ(got.tones.size(), want.hz.empty() ? 0 : want.hz.size() + 1);
        for (size_t k = 0; k < got.tones.size(); ++k) {
            const int ticks = static_cast<int>(k + 1) * want.interval * 60;
            EXPECT_EQ(got.tones[k].frame, got.frame + (ticks + 999) / 1000) << "tone " << k;
            if (k == want.hz.size()) {
                EXPECT_EQ(got.tones[k].divisor, 0) << "no silence after the last note";
                continue;
            }
            ASSERT_GT(got.tones[k].divisor, 0);
            EXPECT_NEAR(1193182.0 / got.tones[k].divisor, want.hz[k], want.hz[k] * 0.01) << "tone " << k;
            // The frame's clock (the yields of frame F come after F - 1 flips).
            const double due = (got.frame - 1) * frame + double(k + 1) * want.interval / 1000.0;
            heard.push_back({want.hz[k], due, (got.tones[k].frame - 1) * frame, k + 1 == want.hz.size()});
        }
    }

    // The recording, on the virtual clock: each note is heard from the
    // moment its tick was due, which is at most a frame before its writes
    // (a yield handles the tick late, never early), so each lasts its
    // interval exactly however the ticks fall between the frames. A note
    // is found at the first rising edge of its wave, within one period of
    // its start; the last note of an effect runs on into the silence,
    // which the finder does not tell from the next effect.
    const soundtest::Wav wav = soundtest::ReadWav(dir / "out.wav");
    ASSERT_EQ(wav.rate, 48000u);
    ASSERT_EQ(wav.samples.size(), size_t{kFrames} * 800u);
    const std::vector<soundtest::Note> notes = soundtest::FindNotes(wav);
    ASSERT_EQ(notes.size(), heard.size());
    const double sample = 1.0 / wav.rate;
    for (size_t k = 0; k < notes.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "note " << k << " of the recording");
        EXPECT_NEAR(notes[k].hz, heard[k].hz, heard[k].hz * 0.01);
        EXPECT_LE(heard[k].due, heard[k].written + 1e-9);
        EXPECT_GT(heard[k].due, heard[k].written - frame);
        EXPECT_GT(notes[k].start, heard[k].due - sample);  // the edge is found between two samples
        EXPECT_LT(notes[k].start, heard[k].due + 1.0 / heard[k].hz + sample);
        if (!heard[k].last) {
            EXPECT_NEAR(notes[k].length, heard[k + 1].due - heard[k].due,
                        1.0 / heard[k].hz + 1.0 / heard[k + 1].hz + 2 * sample);
        }
    }
}

}  // namespace
