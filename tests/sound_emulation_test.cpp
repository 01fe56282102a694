// The emulated timer channel 2 and speaker gate: what each write does, the
// wave it makes, and a whole effect recorded to WAV on the virtual clock.
#include <gtest/gtest.h>

#include "platform/speaker_chip.h"
#include "tests/sound_support.h"

namespace {

using plat::SpeakerChip;
using soundtest::SoundRun;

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
    const double frame = 1.0 / 60;
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(notes[k].hz, hz[k], hz[k] * 0.01) << "note " << k;
        EXPECT_NEAR(notes[k].length, 0.050, frame) << "note " << k;
        EXPECT_NEAR(notes[k].start, 0.050 * double(k + 1), frame) << "note " << k;
    }
}

}  // namespace
