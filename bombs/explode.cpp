#include <cmath>

#include "bombs/bombs.h"
#include "round/step.h"

namespace {

struct Arm {
    int reach;  // index into Reach
    int dx, dy;
    bool diagonal;
};

// Within a ring the arms go left, right, up, down, then up-left, down-left,
// up-right, down-right; Reach keeps them as left, up, right, down, up-left,
// up-right, down-left, down-right.
constexpr Arm kArms[8] = {
    {0, -1, 0, false}, {2, 1, 0, false}, {1, 0, -1, false}, {3, 0, 1, false},
    {4, -1, -1, true}, {6, -1, 1, true}, {5, 1, -1, true},  {7, 1, 1, true},
};

// Ring i of every existing arm. Gives whether any arm still reaches past
// ring i: a limit rises again only in a cell the arm burns, so once every
// arm ends at ring i + 1 or before, no later ring burns anything.
bool BurnRing(RoundState& s, FrameEvents& ev, BombRecord& b, int i) {
    const bool pierce = b.Pierce != False;
    const auto front = static_cast<uint8_t>(b.Radius & 0xFF);
    const int first = b.Cross != False ? 0 : 4;
    const int last = b.Diagonal != False ? 8 : 4;
    bool further = false;
    for (int a = first; a < last; ++a) {
        const Arm& arm = kArms[a];
        uint8_t& reach = b.Reach[arm.reach];
        if (i < reach)
            BurnCell(s, ev, reach, pierce, static_cast<uint8_t>(i), static_cast<uint8_t>(b.X + arm.dx * i),
                     static_cast<uint8_t>(b.Y + arm.dy * i), front);
        further |= reach > i + 1;
    }
    return further;
}

}  // namespace

void ExplodeBomb(RoundState& s, FrameEvents& ev, uint8_t, int n) {
    BombRecord& b = s.Bomb[n];
    float& shrink = s.FrameTiming.ShrinkPace;
    // Steps per ring of the front. A bomb of power 0 (a start strength
    // outside the menu's range) has an endless pace: its front never leaves
    // the centre.
    const double pace = std::floor(static_cast<double>(s.GameSpeed) / (4.0 * b.Power));

    s.BombNo(b.X, b.Y) = 0;  // a blowing bomb no longer holds its cell
    b.GrowPace += 1;
    if (pace <= b.GrowPace) {
        ++b.Radius;
        b.GrowPace = 0;
    }
    shrink += 1;
    if (pace <= shrink) {
        ++b.BurntOut;
        shrink = 0;
    }

    const int r = b.Radius;
    if (r <= b.Power) {
        ev.FireTile(b.X, b.Y);
        b.BurntOut = 0;
        shrink = 0;  // every expanding blast holds back the burning out of all
        for (int i = 0; i <= r; ++i)
            if (!BurnRing(s, ev, b, i)) break;
    } else if (r <= 2 * b.Power) {
        for (int i = b.BurntOut + 1; i <= b.Power; ++i)
            if (!BurnRing(s, ev, b, i)) break;
    }
    s.BombNo(b.X, b.Y) = 0;
}
