// The rules a round may be played by besides its own: open corners keep
// every start open to the others on every block pattern, and sudden death
// closes the arena ring by ring at its frames, crushing the players it
// finds, until one is left or none.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bombs/bombs.h"
#include "platform/random.h"
#include "round/chosen_rules.h"
#include "round/round_frame.h"
#include "round/rule_words.h"

namespace {

class ChosenRules : public testing::Test {
protected:
    void TearDown() override { plat::SetFixedSeed(std::nullopt); }
};

RoundState ArenaOf(uint32_t seed, uint8_t pattern, bool openCorners, uint8_t suddenDeath = 0, uint8_t speed = 12) {
    RoundState s;
    s.GameSpeed = speed;
    s.WallRate = 67;
    s.ItemRate = 67;
    s.StartStrength = 4;
    s.HardWallPattern = pattern;
    s.KickMode = 1;
    s.OpenCorners = openCorners ? True : False;
    s.SuddenDeath = suddenDeath;
    plat::SetFixedSeed(seed);
    SetUpRound(s);
    return s;
}

// A start is sealed when blocks and the border part it from some other
// start: no blast ever opens the way. A start on a block is sealed too.
bool SealedStart(const RoundState& s) {
    for (int p = 1; p <= 4; ++p) {
        if (s.Terrain(s.Man[p].X, s.Man[p].Y) == kBlock) return true;
        std::array<std::array<bool, kMapWidth>, kMapHeight> seen{};
        std::vector<std::pair<int, int>> todo{{s.Man[p].X, s.Man[p].Y}};
        seen[s.Man[p].Y][s.Man[p].X] = true;
        while (!todo.empty()) {
            const auto [cx, cy] = todo.back();
            todo.pop_back();
            constexpr int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
            for (int m = 0; m < 4; ++m) {
                const int x = cx + kDx[m], y = cy + kDy[m];
                const int16_t t = s.Terrain(x, y);
                if (seen[y][x] || t == kBlock || t == kBorder) continue;
                seen[y][x] = true;
                todo.push_back({x, y});
            }
        }
        for (int q = 1; q <= 4; ++q)
            if (!seen[s.Man[q].Y][s.Man[q].X]) return true;
    }
    return false;
}

// Every pattern, 1,112 seeds each: 10,008 arenas.
constexpr uint32_t kSeedsPerPattern = 1112;

TEST_F(ChosenRules, OpenCornersLeaveNoStartSealedOnAnyPattern) {
    int sealedWithout = 0;
    for (uint8_t pattern = 0; pattern < 9; ++pattern) {
        for (uint32_t seed = 1; seed <= kSeedsPerPattern; ++seed) {
            const RoundState plain = ArenaOf(seed, pattern, false);
            const RoundState open = ArenaOf(seed, pattern, true);
            sealedWithout += SealedStart(plain);
            ASSERT_FALSE(SealedStart(open)) << "pattern " << int(pattern) << " seed " << seed;
            // Each start, the two cells beside it and two more along its
            // row hold no block.
            constexpr int kCells[4][5][2] = {
                {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {4, 1}},
                {{33, 1}, {32, 1}, {33, 2}, {31, 1}, {30, 1}},
                {{1, 17}, {2, 17}, {1, 16}, {3, 17}, {4, 17}},
                {{33, 17}, {32, 17}, {33, 16}, {31, 17}, {30, 17}},
            };
            for (const auto& corner : kCells)
                for (const auto& c : corner)
                    ASSERT_NE(open.Terrain(c[0], c[1]), kBlock)
                        << "pattern " << int(pattern) << " seed " << seed << " cell " << c[0] << "," << c[1];
            // Only blocks were lifted, and nothing else was drawn: the round
            // goes on from the same random word.
            for (int y = 0; y < kMapHeight; ++y)
                for (int x = 0; x < kMapWidth; ++x)
                    if (open.Terrain(x, y) != plain.Terrain(x, y)) {
                        ASSERT_TRUE(plain.Terrain(x, y) == kBlock && open.Terrain(x, y) == kFloor)
                            << "pattern " << int(pattern) << " seed " << seed << " cell " << x << "," << y;
                    }
            ASSERT_EQ(open.RandomWord, plain.RandomWord);
        }
    }
    // Without the rule the same sweep has sealed starts: the fault the
    // rule is there for.
    EXPECT_GT(sealedWithout, 1000);
}

TEST_F(ChosenRules, OpenCornersOffLeaveTheArenaAsDrawn) {
    for (uint8_t pattern = 0; pattern < 9; ++pattern) {
        RoundState a = ArenaOf(7, pattern, false), b = ArenaOf(7, pattern, false);
        b.OpenCorners = False;
        EXPECT_EQ(RoundChecksum(a), RoundChecksum(b));
        // A rule's fields count only while a rule is on.
        b.RoundFrames = 99;
        b.RingsClosed = 3;
        EXPECT_EQ(RoundChecksum(a), RoundChecksum(b));
        b.OpenCorners = True;
        EXPECT_NE(RoundChecksum(a), RoundChecksum(b));
    }
}

// Players moved before the first frame, each to a cell of the given ring
// (0: left at its start, on ring 1).
struct SuddenCase {
    const char* name;
    uint8_t speed, minutes;
    std::array<int, 4> ring;  // where each player stands
    int winner;               // 0 a draw
    int rings;                // rings fallen by the end
};

class SuddenDeath : public ChosenRules, public testing::WithParamInterface<SuddenCase> {};

TEST_P(SuddenDeath, EndsARoundOfIdlePlayersAtItsFrame) {
    const SuddenCase& c = GetParam();
    // No block anywhere and no breakable wall: the players stand where the
    // test puts them.
    RoundState s = ArenaOf(3, 0, false, c.minutes, c.speed);
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x) s.Terrain(x, y) = kFloor;
    for (int p = 1; p <= 4; ++p)
        if (c.ring[p - 1] > 0) {
            // Along the diagonal from its own corner.
            ManRecord& m = s.Man[p];
            const int r = c.ring[p - 1];
            m.X = uint8_t(m.X < 17 ? r : kMapWidth - 1 - r);
            m.Y = uint8_t(m.Y < 9 ? r : kMapHeight - 1 - r);
            ASSERT_EQ(RingOf(m.X, m.Y), r);
        }
    const int32_t first = int32_t(c.minutes) * kFramesPerMinute, pace = kRingSteps * c.speed;
    const int hold = kDeathHoldSteps * c.speed;
    // A player dies on its ring's frame, and the round ends when the last
    // death is complete, that frame counted as the first of the hold.
    int lastRing = 0;
    for (int p = 1; p <= 4; ++p)
        if (p != c.winner) lastRing = std::max(lastRing, c.ring[p - 1] == 0 ? 1 : c.ring[p - 1]);
    std::array<int32_t, 4> want{};
    for (int p = 1; p <= 4; ++p) {
        const int r = c.ring[p - 1] == 0 ? 1 : c.ring[p - 1];
        want[p - 1] = p == c.winner ? 0 : first + (r - 1) * pace;
    }
    const int32_t end = first + (lastRing - 1) * pace + hold - 1;

    std::array<int32_t, 4> died{};
    FrameOutcome o = FrameOutcome::Continue;
    int32_t frame = 0;
    while (o == FrameOutcome::Continue && frame < end + 10) {
        ++frame;
        o = SimulateFrame(s, {}, false);
        for (int p = 1; p <= 4; ++p)
            if (s.Man[p].Dead != False && died[p - 1] == 0) died[p - 1] = frame;
        for (int y = 1; y < kMapHeight - 1; ++y)
            for (int x = 1; x < kMapWidth - 1; ++x)
                ASSERT_EQ(s.Terrain(x, y) == kBlock, RingOf(x, y) <= s.RingsClosed) << "frame " << frame;
    }
    EXPECT_EQ(o, FrameOutcome::RoundOver);
    EXPECT_EQ(frame, end);
    EXPECT_EQ(died, want);
    EXPECT_EQ(s.RingsClosed, c.rings);
    EXPECT_EQ(s.RoundWinner[0] != False ? 1 : 0, c.winner == 1 ? 1 : 0);
    int winner = 0;
    for (int p = 1; p <= 4; ++p)
        if (s.RoundWinner[p - 1] != False) winner = p;
    EXPECT_EQ(winner, c.winner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuddenDeath,
    testing::Values(SuddenCase{"AllFourInTheirCornersDrawAtTheFirstRing", 12, 1, {0, 0, 0, 0}, 0, 1},
                    SuddenCase{"AtGameSpeedTwoAfterTwoMinutes", 2, 2, {0, 0, 0, 0}, 0, 1},
                    SuddenCase{"TheOneLeftWinsAndTheRingsStop", 12, 1, {5, 0, 0, 0}, 1, 1},
                    SuddenCase{"TwoInsideFallToTheThirdRing", 12, 1, {3, 3, 0, 0}, 0, 3},
                    SuddenCase{"TheMiddleRowIsTheLastRing", 12, 1, {9, 9, 0, 0}, 0, 9}),
    [](const testing::TestParamInfo<SuddenCase>& i) { return i.param.name; });

TEST_F(ChosenRules, ARingCrushesShieldsAndTakesItemsAndBombs) {
    RoundState s = ArenaOf(3, 0, false, 1, 12);
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x) s.Terrain(x, y) = kFloor;
    ManRecord& shielded = s.Man[1];
    shielded.Mode = mode::Muteki;
    shielded.ModeTimer = 99;
    shielded.Shield = True;
    // Player 2 stands inside, player 3 beside its own bomb on ring 1, and an
    // item lies on ring 1.
    s.Man[2].X = 6;
    s.Man[2].Y = 6;
    s.Item(10, 1) = 6;
    const uint8_t bombsBefore = s.Man[3].Bombs;
    CreateBomb(s, 3, 2, 17, "");
    ASSERT_EQ(s.BombCount, 1);
    ASSERT_EQ(s.Man[3].Bombs, bombsBefore - 1);
    s.RoundFrames = kFramesPerMinute - 1;
    FrameEvents ev(FrameEvents::Keep::Sounds);
    StepRound(s, FrameInput::Of({}, false), ev);
    EXPECT_EQ(s.RingsClosed, 1);
    EXPECT_NE(shielded.Dead, False) << "a shield does not hold off a ring";
    EXPECT_EQ(s.Man[2].Dead, False);
    EXPECT_EQ(s.Item(10, 1), 0);
    EXPECT_EQ(s.BombCount, 0) << "the bomb under the ring is gone";
    EXPECT_EQ(s.Man[3].Bombs, bombsBefore) << "and back with its owner";
    EXPECT_EQ(s.Terrain(1, 17), kBlock);
    int deaths = 0, bangs = 0;
    for (const FrameEvent& e : ev.list) {
        deaths += e.kind == FrameEvent::Kind::Sound && e.value == kSoundDeath;
        bangs += e.kind == FrameEvent::Kind::Sound && e.value == kSoundBang;
    }
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(bangs, 1);
}

// Rings held back while one player is left fall together once the missile
// rain keeps that player's win away: the arena keeps to its clock.
TEST_F(ChosenRules, RingsHeldBackForTheLastPlayerFallWhenTheRainComes) {
    RoundState s = ArenaOf(3, 0, false, 1, 12);
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x) s.Terrain(x, y) = kFloor;
    s.Man[1].X = s.Man[1].Y = 5;  // ring 5
    const int32_t first = kFramesPerMinute, pace = kRingSteps * 12;
    FrameEvents ev(FrameEvents::Keep::Nothing);
    s.RoundFrames = first - 1;
    SuddenDeathStep(s, ev);
    ASSERT_EQ(s.RingsClosed, 1);
    for (int p = 2; p <= 4; ++p) ASSERT_NE(s.Man[p].Dead, False);
    while (s.RoundFrames < first + 3 * pace + 10) SuddenDeathStep(s, ev);
    EXPECT_EQ(s.RingsClosed, 1) << "one player left: no ring falls";
    s.RainOn = True;
    SuddenDeathStep(s, ev);
    EXPECT_EQ(s.RingsClosed, 4);
    EXPECT_EQ(s.Man[1].Dead, False);
    while (s.RoundFrames < first + 4 * pace - 1) SuddenDeathStep(s, ev);
    EXPECT_EQ(s.Man[1].Dead, False);
    SuddenDeathStep(s, ev);
    EXPECT_EQ(s.RingsClosed, 5);
    EXPECT_NE(s.Man[1].Dead, False);
}

TEST_F(ChosenRules, WithoutSuddenDeathNothingFalls) {
    RoundState s = ArenaOf(3, 1, true, 0, 1);
    for (int f = 0; f < 3 * kFramesPerMinute; ++f) ASSERT_EQ(SimulateFrame(s, {}, false), FrameOutcome::Continue);
    EXPECT_EQ(s.RingsClosed, 0);
    EXPECT_EQ(s.RoundFrames, 0);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(s.Man[p].Dead, False);
}

}  // namespace
