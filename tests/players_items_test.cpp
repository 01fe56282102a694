// Items: the mode boxes by their draw, the shield, KAGEKI for everyone
// alive, ARARA, the KICK box drawn again, the three improvements, and the
// re-seed and sound of every pick-up.
#include <gtest/gtest.h>

#include "app/media/sound.h"
#include "players/items.h"
#include "players_fixture.h"
#include "rules_now.h"

namespace {

using namespace players_test;

// Steps a 24-bit linear congruential state the way the draws are expected to, so a test can
// predict plat::RandomState(). The uint32_t product may wrap without harm, since the mask keeps
// only the low 24 bits.
uint32_t Next(uint32_t x) { return (x * 16598013u + 12820163u) & 0xFFFFFFu; }
// The 1-7 a draw from state x gives.
int SevenOf(uint32_t x) { return 1 + static_cast<int>((uint64_t{x} * 7u) >> 24); }

// A seed whose first draw after the re-seed gives r (and, if asked, whose
// second gives r2).
uint32_t SeedFor(int r, int r2 = 0) {
    // Searches upward from 1 with no upper bound, so r and r2 must lie in 1 to 7 or the loop finds
    // nothing. Seed 1 steps to 12640960, which SevenOf turns into 1 + 5 = 6, so SeedFor(6) returns
    // 1.
    for (uint32_t s = 1;; ++s) {
        const uint32_t a = Next(s);
        if (SevenOf(a) == r && (r2 == 0 || SevenOf(Next(a)) == r2)) return s;
    }
}

// Each test starts from a fresh round with the players on separate cells, (4,5), (8,5), (12,5) and
// (16,5), so an item laid under one is not under another.
class Items : public ::testing::Test {
protected:
    void SetUp() override {
        OpenRound();
        for (int p = 1; p <= 4; ++p) Put(p, 4 * p, 5);
    }
    // The fixed seed outlives a test, so it is cleared here to keep later tests from inheriting
    // it.
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
    // Player p takes item `kind` on its cell with the draws of `seed`.
    ManRecord& Take(int p, int kind, uint32_t seed) {
        ManRecord& m = Battle().Man[p];
        Battle().Item(m.X, m.Y) = static_cast<int16_t>(kind);
        // Set before the pick-up, because the check re-seeds and its draws must start from this
        // seed.
        plat::SetFixedSeed(seed);
        ChkItemNow(p);
        EXPECT_EQ(Battle().Item(m.X, m.Y), 0) << "used up";
        return m;
    }
};

TEST_F(Items, EachModeBoxGivesTheModeOfItsDraw) {
    struct Gift {
        const char* mode;
        int16_t timer;
        bool shield;
    };
    // The row is the item kind less one and the column the draw less one: kind 4 with draw 6 is
    // KICK. The other tests choose their SeedFor arguments from these positions.
    const Gift table[4][7] = {
        {{"AUTO", 30, false},
         {"STOP", 30, false},
         {"DAIKU", 30, false},
         {"SHEELD", 60, true},
         {"WARP", 90, false},
         {"WARPKING", 90, false},
         {"MEGANTE", 30, false}},
        {{"MIN", 20, false},
         {"MAXHYPER", 99, false},
         {"KYONSEE", 99, false},
         {"NANAME", 99, false},
         {"WARPHYPER", 30, false},
         {"M.L.R.S", 99, false},
         {"ARARA", 20, false}},
        {{"FAST", 99, false},
         {"DUMP", 99, false},
         {"OVERHEAT", 30, false},
         {"HYPER", 99, false},
         {"MUTEKI", 45, true},
         {"HAZURE", 20, false},
         {"KAGEKI", 20, false}},
        {{"MAX", 99, false},
         {"MAHI", 99, false},
         {"KINGBOMB", 99, false},
         {"NANAHYP", 99, false},
         {"KINGHYPER", 99, false},
         {"KICK", 99, false},
         {"TUNNEL", 99, false}},
    };
    for (int kind = 1; kind <= 4; ++kind)
        for (int r = 1; r <= 7; ++r) {
            const Gift& g = table[kind - 1][r - 1];
            SCOPED_TRACE(testing::Message() << "kind " << kind << " r " << r << " " << g.mode);
            ManRecord& m = Battle().Man[2];
            m.Mode = "NORMAL";
            // No box gives a timer of 5, so a timer left unwritten would fail the check below.
            m.ModeTimer = 5;
            m.Shield = True;  // any box ends a running shield first
            m.Bombs = 4;
            const ManRecord& got = Take(2, kind, SeedFor(r));
            EXPECT_EQ(got.Mode, g.mode);
            EXPECT_EQ(got.ModeTimer, g.timer);
            EXPECT_EQ(got.Shield, g.shield ? True : False);
            EXPECT_EQ(got.ModeClass, kind);
            // A second draw would leave the state at Next(Next(seed)) instead.
            EXPECT_EQ(plat::RandomState(), Next(SeedFor(r))) << "one draw";
        }
}

TEST_F(Items, TheImprovementsLeaveTheModeAlone) {
    struct Case {
        int kind;
        uint8_t stepWait, power, bombs;
        uint8_t stepWaitAfter, powerAfter, bombsAfter;
    };
    // Each improvement is tried one step short of its limit and at it: kind 5 lowers StepWait to
    // no less than 1, kind 6 raises Power to at most 32, kind 7 raises Bombs to at most 99.
    const Case cases[] = {
        {5, 12, 3, 3, 11, 3, 3},   {5, 1, 3, 3, 1, 3, 3},     {6, 12, 31, 3, 12, 32, 3},
        {6, 12, 32, 3, 12, 32, 3}, {7, 12, 3, 98, 12, 3, 99}, {7, 12, 3, 99, 12, 3, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        ManRecord& m = Battle().Man[1];
        m.StepWait = c.stepWait;
        m.Power = c.power;
        m.Bombs = c.bombs;
        m.Mode = "MUTEKI";
        // MUTEKI from a box would start at 45, so 17 shows that the running mode was not started
        // again.
        m.ModeTimer = 17;
        m.ModeClass = 3;
        m.Shield = True;
        Take(1, c.kind, 9);
        EXPECT_EQ(m.StepWait, c.stepWaitAfter);
        EXPECT_EQ(m.Power, c.powerAfter);
        EXPECT_EQ(m.Bombs, c.bombsAfter);
        EXPECT_EQ(m.Mode, "MUTEKI");
        EXPECT_EQ(m.ModeTimer, 17);
        EXPECT_EQ(m.ModeClass, 3);
        EXPECT_EQ(m.Shield, True) << "only a mode box ends the shield";
    }
}

TEST_F(Items, KagekiReachesEveryLivingPlayerAndKeepsTheirShields) {
    BattleState& s = Battle();
    s.Man[1].Mode = "SHEELD";
    s.Man[1].Shield = True;
    s.Man[1].ModeClass = 1;
    s.Man[3].Dead = True;
    s.Man[3].Mode = "- DIE -";
    s.Man[2].Shield = True;
    // Draw 7 of kind 3 is KAGEKI.
    Take(2, 3, SeedFor(7));
    for (int p : {1, 2, 4}) {
        EXPECT_EQ(s.Man[p].Mode, "KAGEKI") << p;
        EXPECT_EQ(s.Man[p].ModeTimer, 20) << p;
        EXPECT_EQ(s.Man[p].ModeClass, 3) << p;
    }
    EXPECT_EQ(s.Man[1].Shield, True) << "the others' shields stay";
    EXPECT_EQ(s.Man[2].Shield, False) << "the taker's ended with the box";
    EXPECT_EQ(s.Man[3].Mode, "- DIE -");
}

TEST_F(Items, AraraLeavesOneBomb) {
    // The stock is set to one, not reduced: 5 falls to 1 and 0 rises to 1.
    for (uint8_t stock : {uint8_t{5}, uint8_t{0}, uint8_t{1}}) {
        Battle().Man[4].Bombs = stock;
        EXPECT_EQ(Take(4, 2, SeedFor(7)).Bombs, 1) << int(stock);
    }
}

TEST_F(Items, TheKickBoxIsDrawnAgainWhenEveryoneKicks) {
    KickMode = 2;
    // The round plays by its own settings, so a changed KickMode has to be handed over before the
    // pick-up.
    TakeProgramSettings(Battle());
    // The first draw is KICK and the second TUNNEL, so the result tells which of the two was kept.
    const uint32_t seed = SeedFor(6, 7);
    const ManRecord& m = Take(3, 4, seed);
    EXPECT_EQ(m.Mode, "TUNNEL");
    EXPECT_EQ(m.ModeTimer, 99);
    EXPECT_EQ(plat::RandomState(), Next(Next(seed))) << "two draws";
    // Drawn again as often as it comes up.
    const uint32_t twice = SeedFor(6, 6);
    // The seed fixes only two draws, both KICK, so the mode that finally comes is unknown and only
    // KICK can be ruled out.
    EXPECT_NE(Take(3, 4, twice).Mode, "KICK");
    KickMode = 1;
    TakeProgramSettings(Battle());
    // With the same seed but KickMode 1, the first draw stands.
    EXPECT_EQ(Take(3, 4, seed).Mode, "KICK");
}

TEST_F(Items, EveryPickUpReseedsAndAnItemSoundsForItsPlayer) {
    SoundOn = True;
    for (int p = 1; p <= 4; ++p)
        for (int kind = 0; kind <= 7; ++kind) {
            SCOPED_TRACE(testing::Message() << "player " << p << " kind " << kind);
            // Cleared on each pass so that the sound of the previous pick-up cannot satisfy the
            // check.
            SoundEffect = 0;
            Take(p, kind, 40 + kind);
            // Expecting 1 on every pass relies on the count starting over between one Take and the
            // next.
            EXPECT_EQ(plat::ReseedCount(), 1u) << "re-seeded even with nothing on the cell";
            // Players 1 to 4 sound effects 2 to 5; kind 0 is an empty cell and must leave the 0
            // set above.
            EXPECT_EQ(SoundEffect, kind == 0 ? 0 : p + 1);
        }
    SoundOn = False;
}

}  // namespace
