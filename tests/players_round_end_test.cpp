// The end of a round in the running battle screen: a win, a draw, or Esc,
// the frame it happens in, and the tally it leaves.
#include <gtest/gtest.h>

#include <vector>

#include "app/settings/settings.h"
#include "battle/battle_screen.h"
#include "platform/random.h"
#include "players_fixture.h"
#include "rules_now.h"

namespace {

using namespace players_test;

// Something done to the round in frame `frame`: set up after the flip of
// the frame before, so it is there from that frame's start, as a blast in
// the bomb pass kills before the players act and are drawn.
struct Event {
    int frame;
    int player;  // 1-4 dies; 0 keeps the rain on; -1 presses Esc; -2 shields player 4
};

struct Script {
    std::vector<Event> events;
    int flips = 0;
};
Script& Current() {
    static Script s;
    return s;
}
void AfterFlip() {
    Script& s = Current();
    ++s.flips;
    for (const Event& e : s.events) {
        if (e.frame != s.flips + 1) continue;
        BattleState& b = Battle();
        if (e.player > 0) {
            b.Man[e.player].Dead = True;
            b.Man[e.player].Mode = "- DIE -";
        } else if (e.player == 0) {
            b.RainOn = True;
        } else if (e.player == -2) {
            b.Man[4].Shield = True;
        } else {
            plat::QueueKeyEvent({true, plat::vk::Escape});
        }
    }
}

// Runs the battle until it hands over; gives the frame it ended in.
int EndingFrame(const std::vector<Event>& events, int limit) {
    Current() = Script{events, 0};
    EXPECT_EQ(RunBattleFrames(R_Battle(), limit, AfterFlip), 0);
    EXPECT_GT(FlipsLeft(), 0) << "the round did not end";
    return Current().flips + 1;
}

// `events` with the rain switched on again in every frame from `first` to
// `last`: a real rain stops after twenty bombs.
std::vector<Event> RainOver(std::vector<Event> events, int first, int last) {
    for (int f = first; f <= last; ++f) events.push_back({f, 0});
    return events;
}

TEST(RoundEnd, WinDrawAndEscapeEndTheRoundInTheirFrame) {
    struct Case {
        const char* what;
        uint8_t speed;
        std::vector<Event> events;
        int endFrame;
        int winner;  // 0 a draw, -1 abandoned
    };
    const Case cases[] = {
        // 30 x GameSpeed frames counted from the frame of the third death.
        {"three die together", 12, {{2, 1}, {2, 2}, {2, 3}}, 2 + 360 - 1, 4},
        {"one after another", 12, {{2, 2}, {40, 4}, {100, 1}}, 100 + 360 - 1, 3},
        {"a faster game", 2, {{5, 1}, {5, 3}, {9, 4}}, 9 + 60 - 1, 2},
        {"the survivor dies during the last death", 12, {{2, 1}, {2, 2}, {2, 3}, {200, 4}}, 200 + 360 - 1, 0},
        {"the last two kill each other", 12, {{2, 1}, {3, 2}, {100, 3}, {100, 4}}, 100 + 360 - 1, 0},
        // A rain kept falling until frame 499 over a shielded survivor.
        {"the rain holds the win back until it kills the survivor", 12,
         RainOver({{2, -2}, {2, 1}, {2, 2}, {2, 3}, {500, 4}}, 2, 499), 500 + 360 - 1, 0},
        // Only the dead can complete a death, even when the hold is 0 frames.
        {"a game at speed 0", 0, {{2, 1}, {2, 2}, {2, 3}}, 2, 4},
        {"Esc from the first player's check, dead or not", 12, {{2, 1}, {30, -1}}, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenBattleDisplay(40);
        SetGameSpeed(c.speed);
        plat::SetFixedSeed(3);
        // A tally from earlier rounds.
        const int32_t wins[4] = {1, 0, 0, 2};
        for (int i = 0; i < 4; ++i) Wins[i] = wins[i];
        RoundWinner[0] = True;
        RoundNo = 3;

        EXPECT_EQ(EndingFrame(c.events, 2000), c.endFrame);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Wins[i], wins[i] + (c.winner == i + 1 ? 1 : 0)) << "player " << i + 1;
            const bool winnerFlag = c.winner < 0 ? i == 0 : c.winner == i + 1;
            EXPECT_EQ(RoundWinner[i], winnerFlag ? True : False) << "player " << i + 1;
        }
        EXPECT_EQ(RoundNo, c.winner < 0 ? 3 : 4);
        if (c.winner >= 0) {
            EXPECT_EQ(Battle().RainOn, False);
        }
        plat::SetFixedSeed(std::nullopt);
    }
}

}  // namespace
