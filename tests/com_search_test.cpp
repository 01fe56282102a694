// The fourth strength, which looks ahead on copies of the round: the same
// seeded round of four such players gives the same round whatever number
// of workers runs the copies, and every time; what it chooses never
// follows the round's random word; and the copies draw nothing from the
// game's random source.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "com/com_player.h"
#include "com/com_view.h"
#include "com/decide.h"
#include "com/search.h"
#include "platform/random.h"
#include "platform/window.h"
#include "round/round_frame.h"
#include "round/step.h"

namespace {

RoundState Seeded(uint32_t seed) {
    RoundState s;
    s.GameSpeed = 12;
    s.WallRate = 67;
    s.ItemRate = 67;
    s.StartStrength = 4;
    s.HardWallPattern = 4;
    s.KickMode = 1;
    s.SoundOn = False;
    plat::SetFixedSeed(seed);
    SetUpRound(s);
    return s;
}

// The round's checksum after each of `frames` frames of four players of
// strength 4, as the battle plays them (their keys through ComInput), with
// `threads` workers running their copies.
std::vector<uint64_t> FourSearchers(int threads, uint32_t seed, int frames) {
    plat::ResetWindowSystem();
    com::SetSearchThreads(threads);
    RoundState s = Seeded(seed);
    com::SetSeats({4, 4, 4, 4});
    FrameEvents events{FrameEvents::Keep::Nothing};
    std::vector<uint64_t> sums;
    for (int f = 0; f < frames; ++f) {
        com::DecideInputs(s);
        std::array<PlayerInput, 4> in{};
        for (int p = 1; p <= 4; ++p) in[p - 1] = com::ComInput(p);
        const FrameOutcome out = StepRound(s, FrameInput::Of(in, false), events).outcome;
        sums.push_back(RoundChecksum(s));
        if (out != FrameOutcome::Continue) break;
    }
    com::ReleaseInputs();
    com::SetSeats({});
    com::SetSearchThreads(-1);
    plat::ResetWindowSystem();
    return sums;
}

TEST(ComSearch, TheSameRoundWhateverTheWorkersAndEveryTime) {
    const std::vector<uint64_t> alone = FourSearchers(0, 5, 900);
    ASSERT_EQ(alone.size(), 900u);
    // Somebody moved: the round is not four players standing still.
    const RoundState start = Seeded(5);
    EXPECT_NE(alone.back(), RoundChecksum(start));
    EXPECT_EQ(FourSearchers(1, 5, 900), alone);
    EXPECT_EQ(FourSearchers(4, 5, 900), alone);
    EXPECT_EQ(FourSearchers(4, 5, 900), alone);
}

// States of a seeded round of strength 3 players, some frames apart, with
// the frame before each player's chance.
struct Chance {
    RoundState before;  // a few frames before the chance, where a look ahead starts
    RoundState at;      // the chance
    int player;
};
std::vector<Chance> Chances(uint32_t seed, int count) {
    RoundState s = Seeded(seed);
    std::vector<Chance> out;
    std::array<RoundState, 4> last{};
    std::array<bool, 4> haveLast{};
    com::ComView v;
    for (int f = 0; f < 6000 && static_cast<int>(out.size()) < count; ++f) {
        com::FillComView(s, v);
        std::array<PlayerInput, 4> in{};
        for (int p = 1; p <= 4; ++p) {
            const com::ViewMan& m = v.man[p - 1];
            if (m.dead) continue;
            if (com::ActsThisFrame(m)) {
                // A chance with an opponent or a bomb near: one the look
                // ahead is run for.
                if (haveLast[p - 1] && com::WorthLookingAhead(v, p) && f % 5 == 0) out.push_back({last[p - 1], s, p});
                haveLast[p - 1] = false;
                in[p - 1].bits = com::Decide(v, p, 3);
            } else if (!haveLast[p - 1] && m.stepCount == 0) {
                last[p - 1] = s;
                haveLast[p - 1] = true;
            }
        }
        if (SimulateFrame(s, in, false) != FrameOutcome::Continue) break;
    }
    return out;
}

TEST(ComSearch, ItsChoiceNeverFollowsTheRandomWord) {
    const std::vector<Chance> chances = Chances(9, 12);
    ASSERT_GE(chances.size(), 8u);
    int searched = 0;  // chances the copies are played for (the others take strength 3's keys)
    for (const Chance& c : chances) {
        com::ComView v;
        com::FillComView(c.before, v);
        searched += com::WorthLookingAhead(v, c.player);
        SCOPED_TRACE(c.player);
        const uint8_t keys = com::SearchNow(c.before, c.player, 0, c.at);
        for (const uint32_t word : {0x000001u, 0x123456u, 0xFFFFFFu}) {
            RoundState before = c.before, at = c.at;
            before.RandomWord = at.RandomWord = word;
            before.Reseeds = at.Reseeds = word & 0xFF;
            EXPECT_EQ(com::SearchNow(before, c.player, 0, at), keys) << word;
            EXPECT_EQ(RoundChecksum(com::SearchCopy(before, c.player)),
                      RoundChecksum(com::SearchCopy(c.before, c.player)));
        }
    }
    EXPECT_GE(searched, 4);
}

TEST(ComSearch, ItsCopiesDrawNothingFromTheGamesSource) {
    const std::vector<Chance> chances = Chances(11, 4);
    ASSERT_FALSE(chances.empty());
    plat::SetFixedSeed(77);
    const uint32_t word = plat::RandomState(), reseeds = plat::ReseedCount();
    // The copies pick up items (each a re-seed) and break walls (each a draw).
    for (const Chance& c : chances) com::SearchNow(c.before, c.player, 0, c.at);
    EXPECT_EQ(plat::RandomState(), word);
    EXPECT_EQ(plat::ReseedCount(), reseeds);
    plat::SetFixedSeed(std::nullopt);
}

}  // namespace
