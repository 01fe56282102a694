// The round as one value: the drawn battle frame and the simulated one
// reach the same state frame by frame, a snapshot restores a round
// exactly, a simulated frame draws, sounds and traces nothing, and a
// player's input can come from one holder of the key table only.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/media/sound.h"
#include "app/record/automation.h"
#include "app/record/state_dump.h"
#include "app/settings/player_keys.h"
#include "app_support.h"
#include "arena_fixture.h"
#include "battle/battle_screen.h"
#include "battle/input.h"
#include "battle/round_setup.h"
#include "battle_json.h"
#include "platform/pads.h"
#include "players/players.h"
#include "round/round_frame.h"

namespace {

using namespace battle_test;

// Random input for the four players, a key changing now and then, and
// more bombs than walking once in a while.
class RandomPlayers {
public:
    explicit RandomPlayers(uint32_t seed) : rng_(seed) {}
    std::array<PlayerInput, 4> Next() {
        for (PlayerInput& in : held_) {
            if (rng_() % 6 != 0) continue;
            const uint32_t r = rng_() % 8;
            in.bits = r < 4 ? static_cast<uint8_t>(1u << r) : r < 6 ? PlayerInput::Bomb : 0;
            if (rng_() % 3 == 0) in.bits |= PlayerInput::Bomb;
        }
        return held_;
    }

private:
    std::mt19937 rng_;
    std::array<PlayerInput, 4> held_{};
};

// Queues the key events that turn the key table's players' keys into `in`.
void HoldInputs(const std::array<PlayerInput, 4>& in) {
    for (int p = 0; p < 4; ++p) {
        const PlayerKeys& k = kPlayerKeys[p];
        const uint8_t keys[5] = {k.up, k.down, k.left, k.right, k.bomb};
        for (int b = 0; b < 5; ++b) plat::QueueKeyEvent({(in[p].bits & (1u << b)) != 0, keys[b]});
    }
}

void SetUpSeededRound(uint32_t seed, uint8_t speed) {
    OpenBattleDisplay(40);
    GameSpeed = speed;
    WallRate = 40;
    plat::SetFixedSeed(seed);
    g_Start();
}

class DrawnAndSimulated : public testing::TestWithParam<std::pair<uint32_t, uint8_t>> {
protected:
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
};

TEST_P(DrawnAndSimulated, ReachTheSameChecksumEveryFrame) {
    const auto [seed, speed] = GetParam();
    SetUpSeededRound(seed, speed);
    RoundState simulated = Round();
    RandomPlayers players(seed);
    int rounds = 0, frames = 0;
    for (; frames < 4000; ++frames) {
        const std::array<PlayerInput, 4> in = players.Next();
        HoldInputs(in);
        plat::DoEvents();
        for (int p = 1; p <= 4; ++p) ASSERT_EQ(SamplePlayerInput(p), in[p - 1]);
        const int32_t roundBefore = RoundNo;
        BattleFrame();
        const FrameOutcome o = SimulateFrame(simulated, in, false);
        ASSERT_EQ(RoundChecksum(Round()), RoundChecksum(simulated)) << "frame " << frames;
        ASSERT_EQ(o == FrameOutcome::RoundOver, RoundNo != roundBefore) << "frame " << frames;
        if (o == FrameOutcome::RoundOver) {
            ++rounds;
            g_Start();
            simulated = Round();
        }
    }
    EXPECT_GT(Round().RandomWord, 0u);
    RecordProperty("rounds", rounds);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrawnAndSimulated,
                         testing::Values(std::pair<uint32_t, uint8_t>{3, 2}, std::pair<uint32_t, uint8_t>{17, 1},
                                         std::pair<uint32_t, uint8_t>{40, 12}));

// Rounds of their own, re-seeded from a fixed seed (left set for their
// frames: a clock re-seed is by nature not repeatable).
class RoundValue : public testing::Test {
protected:
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
};

RoundState SimulatedRound(uint32_t seed) {
    RoundState s;
    s.GameSpeed = 2;
    s.WallRate = 40;
    s.ItemRate = 67;
    s.StartStrength = 4;
    s.HardWallPattern = 1;  // blocks on even cells only: no player starts on one
    s.KickMode = 1;
    plat::SetFixedSeed(seed);
    SetUpRound(s);
    return s;
}

TEST_F(RoundValue, SameSeedAndKeysGiveTheSameChecksumsAndABombChangesThem) {
    RoundState a = SimulatedRound(5), b = SimulatedRound(5), c = SimulatedRound(5);
    ASSERT_EQ(RoundChecksum(a), RoundChecksum(b));
    RandomPlayers pa(9), pb(9);
    for (int f = 0; f < 600; ++f) {
        std::array<PlayerInput, 4> in = pa.Next();
        ASSERT_EQ(in, pb.Next());
        std::array<PlayerInput, 4> other = in;
        // Player 2 acts in frame 2 (GameSpeed 2): in c it drops a bomb.
        if (f < 2) in[1].bits = 0, other[1].bits = PlayerInput::Bomb;
        SimulateFrame(a, in, false);
        SimulateFrame(b, in, false);
        SimulateFrame(c, other, false);
        ASSERT_EQ(RoundChecksum(a), RoundChecksum(b)) << "frame " << f;
        if (f == 0) {
            EXPECT_EQ(RoundChecksum(a), RoundChecksum(c)) << "a key held between steps does nothing";
        }
        if (f == 1) {
            EXPECT_NE(RoundChecksum(a), RoundChecksum(c));
            EXPECT_EQ(c.Man[2].Bombs + 1, a.Man[2].Bombs);
            EXPECT_EQ(c.BombCount, a.BombCount + 1);
        }
    }
    EXPECT_NE(RoundChecksum(SimulatedRound(5)), RoundChecksum(SimulatedRound(6)));
}

TEST_F(RoundValue, ASnapshotRestoresTheRoundExactly) {
    RoundState s = SimulatedRound(8);
    RandomPlayers players(2);
    std::vector<std::array<PlayerInput, 4>> inputs;
    for (int f = 0; f < 900; ++f) inputs.push_back(players.Next());
    for (int f = 0; f < 300; ++f) SimulateFrame(s, inputs[f], false);
    const RoundState snapshot = s;
    std::vector<uint64_t> first;
    for (int f = 300; f < 900; ++f) {
        SimulateFrame(s, inputs[f], false);
        first.push_back(RoundChecksum(s));
    }
    s = snapshot;
    ASSERT_EQ(RoundChecksum(s), RoundChecksum(snapshot));
    for (int f = 300; f < 900; ++f) {
        SimulateFrame(s, inputs[f], false);
        ASSERT_EQ(RoundChecksum(s), first[f - 300]) << "frame " << f;
    }
}

// Rounds stepped on threads of their own at once reach what they reach
// stepped one after another: each thread's random source draws from the
// round it is stepping, never from another thread's.
TEST_F(RoundValue, RoundsSteppedOnSeveralThreadsAtOnceMatchTheRoundsSteppedAlone) {
    constexpr int kRounds = 4, kFrames = 3000;
    std::vector<RoundState> alone, together;
    for (int k = 0; k < kRounds; ++k) alone.push_back(SimulatedRound(30 + k));
    together = alone;
    auto play = [](RoundState& s, uint32_t keys, std::vector<uint64_t>& sums) {
        RandomPlayers players(keys);
        for (int f = 0; f < kFrames; ++f) {
            SimulateFrame(s, players.Next(), false);
            sums.push_back(RoundChecksum(s));
        }
    };
    std::vector<std::vector<uint64_t>> expected(kRounds), seen(kRounds);
    for (int k = 0; k < kRounds; ++k) play(alone[k], 50 + k, expected[k]);
    std::vector<std::thread> threads;
    for (int k = 0; k < kRounds; ++k) threads.emplace_back([&, k] { play(together[k], 50 + k, seen[k]); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kRounds; ++k) {
        ASSERT_EQ(seen[k].size(), expected[k].size());
        for (int f = 0; f < kFrames; ++f) ASSERT_EQ(seen[k][f], expected[k][f]) << "round " << k << ", frame " << f;
    }
}

TEST_F(RoundValue, SetUpRoundIsTheRoundSetUpOfTheBattle) {
    SetUpSeededRound(12, 2);
    const RoundState live = Round();
    RoundState s;
    s.GameSpeed = GameSpeed;
    s.WallRate = WallRate;
    s.ItemRate = ItemRate;
    s.StartStrength = StartStrength;
    s.HardWallPattern = HardWallPattern;
    s.KickMode = KickMode;
    plat::SetFixedSeed(12);
    SetUpRound(s);
    EXPECT_EQ(RoundChecksum(s), RoundChecksum(live));
    EXPECT_EQ(s.RandomWord, live.RandomWord);
    EXPECT_EQ(plat::ReseedCount(), 0u) << "the program's own source was not re-seeded";
}

TEST_F(RoundValue, EscapeAbandonsAndTheEndIsReported) {
    RoundState s = SimulatedRound(5);
    const uint64_t before = RoundChecksum(s);
    const RoundState copy = s;
    EXPECT_EQ(SimulateFrame(s, {}, true), FrameOutcome::Abandoned);
    s.FrameTiming = copy.FrameTiming;  // the blink and the bomb pass ran before KeyCheck
    s.Bomb = copy.Bomb;
    EXPECT_EQ(RoundChecksum(s), before);

    // Three deaths complete: the fourth player wins.
    s = SimulatedRound(5);
    for (int p = 1; p <= 3; ++p) {
        s.Man[p].Dead = True;
        s.Man[p].DeathCount = static_cast<int16_t>(30 * s.GameSpeed - 1);
    }
    EXPECT_EQ(SimulateFrame(s, {}, false), FrameOutcome::RoundOver);
    EXPECT_EQ(s.Wins[3], 1);
    EXPECT_EQ(s.RoundNo, 1);
    EXPECT_EQ(s.RoundWinner[3], True);
}

// A simulated frame of a round full of blasts and pick-ups, with the sound
// on and a trace open, leaves the back buffer, the speaker, the flips and
// the trace alone.
TEST_F(RoundValue, ASimulatedFrameDrawsSoundsAndTracesNothing) {
    OpenBattleDisplay(40);
    SoundOn = True;
    apptest::TempDir dir;
    RunOptions o;
    o.traceFile = dir / "trace.txt";
    std::string error;
    ASSERT_TRUE(StartAutomation(o, error)) << error;
    RoundState s = SimulatedRound(21);
    s.SoundOn = True;
    FillBackBuffer(kGreen);
    const std::vector<uint8_t> pixels = BackBuffer->pixels;
    SoundEffect = 0;
    RandomPlayers players(4);
    int bangs = 0;
    for (int f = 0; f < 1500; ++f) {
        const int16_t bombs = s.BombCount;
        SimulateFrame(s, players.Next(), false);
        bangs += s.BombCount < bombs;
    }
    EXPECT_GT(bangs, 0) << "no bomb went off";
    EXPECT_EQ(SoundEffect, 0);
    EXPECT_EQ(BackBuffer->pixels, pixels);
    EXPECT_EQ(FlipCount(), 0);
    StopAutomation();
    EXPECT_EQ(apptest::ReadFile(dir / "trace.txt"), "");
    SoundOn = False;
}

TEST_F(RoundValue, TheStateDumpShowsTheChecksum) {
    SetUpSeededRound(3, 12);
    JsonWriter w;
    w.BeginObject();
    WriteStateSections(w);
    w.EndObject();
    const Json b = ParseJson(w.str())["battle"];
    EXPECT_EQ(b["Checksum"].s, ChecksumText(RoundChecksum(Round())));
    EXPECT_EQ(b["Checksum"].s.size(), 16u);
    EXPECT_EQ(b["Checksum"].s.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The keys a slot's input comes from: anyone's by default, or one holder's.
TEST(PlayerInputs, ASlotCanListenToOneHolderOfTheKeyTable) {
    plat::ResetWindowSystem();
    const PlayerKeys& k = kPlayerKeys[1];
    plat::SetPadBindings(2, k.up, k.down, k.left, k.right, k.bomb);
    plat::PressPadButton(2, plat::PadButton::Left, true);
    plat::QueueKeyEvent({true, k.bomb, 0});
    plat::DoEvents();
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Left | PlayerInput::Bomb);
    SetSlotInputHolder(2, 2);
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Left) << "the pad only";
    SetSlotInputHolder(2, 0);
    EXPECT_EQ(SamplePlayerInput(2).bits, PlayerInput::Bomb) << "the keyboard only";
    SetSlotInputHolder(2, 3);
    EXPECT_EQ(SamplePlayerInput(2).bits, 0);
    SetSlotInputHolder(2, std::nullopt);
    EXPECT_EQ(SamplePlayerInput(1).bits, 0);
    EXPECT_EQ(SamplePlayerInput(0).bits, 0);
    EXPECT_EQ(SamplePlayerInput(5).bits, 0);
    EXPECT_TRUE(plat::KeyHeldBy(k.left, 2));
    EXPECT_FALSE(plat::KeyHeldBy(k.left, 0));
    plat::ResetWindowSystem();
}

}  // namespace
