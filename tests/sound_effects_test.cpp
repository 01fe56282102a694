// The speaker effects as port writes: SpeakerTone's arithmetic and order,
// the effect table on Timer1, and silence when the sound is off.
#include <gtest/gtest.h>

#include <csignal>

#include "app/record/automation.h"
#include "app/start/startup.h"
#include "tests/sound_support.h"

namespace {

using soundtest::PortWrite;
using soundtest::SoundRun;
using soundtest::ToneWrites;

struct DivisorCase {
    int16_t hz;
    int16_t divisor;
    // Words, not bytes, because a negative divisor gives negative halves: -28348 leaves the
    // remainder -188, written as 0xFF44, and its quotient by 256 rounds down to -111, written as
    // 0xFF91.
    uint16_t low, high;  // the two values written to port 0x42
};

// 440 and 262 Hz are the usual cases; 20704 Hz lands on a half (54.5) and
// 32 Hz wraps the 16-bit product and lands on a half below zero.
const DivisorCase kDivisors[] = {
    {440, 2706, 146, 10},
    {262, 4540, 188, 17},
    {20704, 54, 54, 0},
    {32, -28348, 0xFF44, 0xFF91},
};

TEST_F(SoundRun, ToneWritesItsDivisorLowByteThenHighByte) {
    for (const DivisorCase& c : kDivisors) {
        EXPECT_EQ(ToneDivisor(c.hz), c.divisor) << c.hz << " Hz";
        writes.clear();
        SpeakerTone(c.hz);
        const std::vector<PortWrite> expected{
            {0, 0x43, 0xB6}, {0, 0x61, 0xFC}, {0, 0x42, c.low}, {0, 0x42, c.high}, {0, 0x61, 3}};
        EXPECT_EQ(writes, expected) << c.hz << " Hz";
    }
    writes.clear();
    SpeakerTone(0);
    EXPECT_EQ(writes, ToneWrites(0, -1));
}

struct EffectCase {
    uint8_t effect;
    int frames;                  // of one tick: 50 ms is 3 frames, 90 ms 5.4
    std::vector<int16_t> notes;  // then silence
};

TEST_F(SoundRun, EachEffectPlaysItsNotesOnTheTimerThenStops) {
    const EffectCase cases[] = {
        {1, 0, {262, 392}},      {2, 3, {524, 588, 660}}, {3, 3, {784, 698, 660}},
        {4, 3, {524, 784, 524}}, {5, 3, {660, 524, 784}}, {6, 3, {494, 440, 392, 349, 330, 294, 262}},
    };
    for (const EffectCase& c : cases) {
        writes.clear();
        const int start = frame;
        StartSoundEffect(c.effect);
        EXPECT_EQ(Timer1.Interval(), c.effect == 1 ? 90 : 50);
        EXPECT_TRUE(Timer1.Enabled());
        RunFrames(60);
        EXPECT_FALSE(Timer1.Enabled()) << "effect " << int(c.effect);
        std::vector<PortWrite> expected;
        for (size_t k = 0; k <= c.notes.size(); ++k) {
            // 90 ms ticks fall on the first frame at or after k x 5.4.
            const int due = c.effect == 1 ? int(std::ceil((k + 1) * 5.4 - 1e-9)) : int(k + 1) * c.frames;
            const auto tone = ToneWrites(start + due, k < c.notes.size() ? ToneDivisor(c.notes[k]) : -1);
            expected.insert(expected.end(), tone.begin(), tone.end());
        }
        EXPECT_EQ(writes, expected) << "effect " << int(c.effect);
    }
}

TEST_F(SoundRun, ANewEffectTakesOverAfterTheNoteNowPlaying) {
    StartSoundEffect(6);
    RunFrames(7);  // 494 Hz at frame 3, 440 Hz at frame 6
    writes.clear();
    StartSoundEffect(2);
    RunFrames(20);
    std::vector<PortWrite> expected;
    const int16_t notes[] = {524, 588, 660, 0};
    for (int k = 0; k < 4; ++k) {
        // The new effect restarts the interval at frame 7, so its ticks fall on 10, 13, 16 and 19,
        // not on the old effect's 9. Nothing is written before 10, so the 440 Hz note holds until
        // then.
        const auto tone = ToneWrites(7 + 3 * (k + 1), notes[k] != 0 ? ToneDivisor(notes[k]) : -1);
        expected.insert(expected.end(), tone.begin(), tone.end());
    }
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(SoundEffect, 2);
}

TEST_F(SoundRun, NothingIsWrittenWithTheSoundOff) {
    SoundOn = False;
    for (uint8_t e = 1; e <= 6; ++e) {
        StartSoundEffect(e);
        // Ten frames would reach the first tick of either interval, at frame 3 or 6, had the timer
        // been started.
        RunFrames(10);
    }
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(Timer1.Enabled());
    EXPECT_EQ(SoundEffect, 0);
}

TEST_F(SoundRun, QuittingSilencesANoteStillSounding) {
    StartSoundEffect(6);
    RunFrames(4);  // 494 Hz from frame 3
    writes.clear();
    EXPECT_EQ(plat::RunProgram([] { QuitGame(); }), 0);
    EXPECT_EQ(writes, ToneWrites(frame, -1));
    // With nothing playing, quitting writes nothing.
    writes.clear();
    // Stopping the timer by hand stands for nothing playing, so the second quit has no note to
    // silence.
    Timer1.SetEnabled(false);
    EXPECT_EQ(plat::RunProgram([] { QuitGame(); }), 0);
    EXPECT_TRUE(writes.empty());
}

TEST_F(SoundRun, AStopSignalTakesTheSameWayOutWithItsOwnStatus) {
    StartSoundEffect(6);
    RunFrames(4);
    writes.clear();
    // The status follows the shell's convention of 128 plus the signal number, 129 for SIGHUP,
    // where an ordinary quit gives 0.
    EXPECT_EQ(plat::RunProgram([] { QuitOnSignal(SIGHUP); }), 128 + SIGHUP);
    EXPECT_EQ(writes, ToneWrites(frame, -1));
}

TEST_F(SoundRun, AnEffectNumberOutsideTheTableWritesNothingAndKeepsTicking) {
    StartSoundEffect(9);
    RunFrames(30);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(Timer1.Enabled());
    // This counts ticks; that it equals the effect number is chance.
    EXPECT_EQ(SoundTick, 9);  // frames 3, 6, ... 27
}

}  // namespace

namespace {

// No frame runs after StartSoundEffect, so effect 2 adds only its own line and no port writes. The
// six port lines come from the two SpeakerTone calls, five for 32 Hz and one for silence, and show
// the 16-bit values uncut.
TEST_F(SoundRun, TheTraceHasALineForEveryPortWrite) {
    apptest::TempDir dir;
    RunOptions o;
    o.traceFile = dir / "trace.txt";
    std::string error;
    ASSERT_TRUE(StartAutomation(o, error)) << error;
    StartSoundEffect(2);
    SpeakerTone(32);
    SpeakerTone(0);
    StopAutomation();
    EXPECT_EQ(apptest::ReadFile(dir / "trace.txt"),
              "1 sound 2\n"
              "1 port 0x43 0xb6\n"
              "1 port 0x61 0xfc\n"
              "1 port 0x42 0xff44\n"
              "1 port 0x42 0xff91\n"
              "1 port 0x61 0x3\n"
              "1 port 0x61 0xfc\n");
}

}  // namespace
