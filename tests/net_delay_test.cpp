// The session's input delay: the host's choice over a window of looks, and
// a machine's steps towards it.
#ifdef PYROKIT_NET
#include <gtest/gtest.h>

#include <vector>

#include "app/net/delay_policy.h"

namespace {

struct Look {
    int need;
    int delay;  // the session's delay after the look
};

// Looks twice a second, as the host makes them.
void Expect(int start, const std::vector<Look>& looks) {
    netdelay::Choice c(start);
    double t = 100.0;
    for (size_t i = 0; i < looks.size(); ++i, t += 0.5) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.Look(t, looks[i].need), looks[i].delay);
    }
}

TEST(NetDelay, RisesOnTwoLooksAndFallsOneFrameAtATimeAfterAWindow) {
    // Round trips as they were: it stays.
    Expect(3, {{3, 3}, {2, 3}, {3, 3}, {2, 3}, {3, 3}, {3, 3}, {3, 3}});
    // One look asking for more is a hiccup; two in a row raise it to the second's.
    Expect(3, {{6, 3}, {3, 3}, {6, 3}, {7, 7}, {7, 7}});
    // A stall of one machine: the round trips of a second ask for the most,
    // then fall back. The delay waits for a window of looks that ask for
    // less, then comes down a frame a look.
    Expect(2, {{8, 2},
               {8, 8},
               {8, 8},
               {2, 8},
               {2, 8},
               {2, 8},
               {2, 8},
               {2, 7},
               {2, 6},
               {2, 5},
               {2, 4},
               {2, 3},
               {2, 2},
               {2, 2}});
    // It falls only as far as the window's highest look asks.
    Expect(6, {{4, 6}, {3, 6}, {4, 6}, {3, 5}, {4, 4}, {3, 4}, {4, 4}, {3, 4}});
}

TEST(NetDelay, AMachineStepsUpAtOnceAndDownAFrameWhenNoKeyIsHeld) {
    const struct {
        int current, wanted;
        bool held;
        int next;
    } cases[] = {
        {3, 3, false, 3}, {3, 6, false, 6}, {3, 6, true, 6}, {6, 3, true, 6}, {6, 3, false, 5}, {4, 3, false, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(netdelay::Step(c.current, c.wanted, c.held), c.next);
}

}  // namespace
#endif
