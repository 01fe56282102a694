#include <exception>
#include <string>

#include "bombs/bombs.h"
#include "players/cells.h"
#include "players/items.h"
#include "players/players.h"
#include "round/rule_words.h"
#include "round/step.h"

using namespace players_detail;

namespace {

// Runs one action of KeyCheck. A failing action is skipped and the call
// goes on with its next one; the hand-over to another screen and the end
// of the program are no std::exceptions and pass through.
template <typename Action>
void Act(Action&& action) {
    try {
        action();
    } catch (const std::exception&) {
    }
}

// A block of bombs around the player: `before` cells of the spare record's,
// column by column from the left, then the corner at (X + half, Y + half)
// as the player's own bomb. Setting the spare record's mode first keeps a
// block laid while it is still in the rain's mode from starting the rain.
void LayBlock(RoundState& s, int p, const char* kind, int half) {
    const int x = s.Man[p].X, y = s.Man[p].Y;
    s.Man[5].Mode = kind;
    for (int a = -half; a <= half; ++a)
        for (int b = -half; b <= half; ++b) {
            const uint8_t owner = (a == half && b == half) ? static_cast<uint8_t>(p) : 5;
            Act([&] { CreateBomb(s, owner, static_cast<int16_t>(x + a), static_cast<int16_t>(y + b), kind); });
        }
}

void DropBomb(RoundState& s, int p, PlayerInput in) {
    const ManRecord& m = s.Man[p];
    if (!in.Held(PlayerInput::Bomb) && m.Mode != mode::Auto) return;
    if (BombNoAt(s, m.X, m.Y) != 0 || TerrainAt(s, m.X, m.Y) == kBlock || m.Mode == mode::Overheat) return;
    if (m.Mode == mode::Muteki) {
        LayBlock(s, p, mode::Muteki, 1);
    } else if (m.Mode == mode::Megante) {
        LayBlock(s, p, mode::Megante, 2);
    } else {
        CreateBomb(s, static_cast<uint8_t>(p), m.X, m.Y, "");
    }
}

struct Step {
    int dx, dy;
    const char* direction;
};

// Only the first direction key held counts, in the order up, down, left,
// right. False when none is held.
bool HeldStep(PlayerInput in, bool reversed, Step& out) {
    static const Step kUp{0, -1, facing::Up}, kDown{0, 1, facing::Down}, kLeft{-1, 0, facing::Left},
        kRight{1, 0, facing::Right};
    const struct {
        uint8_t key;
        const Step &normal, &mahi;
    } table[4] = {{PlayerInput::Up, kUp, kDown},
                  {PlayerInput::Down, kDown, kUp},
                  {PlayerInput::Left, kLeft, kRight},
                  {PlayerInput::Right, kRight, kLeft}};
    for (const auto& row : table)
        if (in.Held(row.key)) {
            out = reversed ? row.mahi : row.normal;
            return true;
        }
    return false;
}

}  // namespace

FrameOutcome KeyCheck(RoundState& s, FrameEvents& ev, int p, PlayerInput in, bool escapeHeld) {
    if (p < 1 || p > 4) return FrameOutcome::Continue;
    // Leaving the round counts neither a win nor a round.
    if (escapeHeld) return FrameOutcome::Abandoned;
    ManRecord& m = s.Man[p];
    if (m.Dead != False) return FrameOutcome::Continue;

    uint8_t& count = s.FrameTiming.StepCount[p - 1];
    ++count;
    if (count < m.StepWait && m.Mode != mode::Fast) return FrameOutcome::Continue;
    count = 0;
    if (m.Mode == mode::Stop) return FrameOutcome::Continue;

    // Whatever lies under a player when it acts is lost, not collected.
    Act([&] { ItemAt(s, m.X, m.Y) = 0; });
    Act([&] { DropBomb(s, p, in); });

    Step step;
    if (!HeldStep(in, m.Mode == mode::Mahi, step)) return FrameOutcome::Continue;
    // Both checks see the player already on the target cell.
    m.X = static_cast<uint8_t>(m.X + step.dx);
    m.Y = static_cast<uint8_t>(m.Y + step.dy);
    m.Direction = step.direction;
    Act([&] { chkItem(s, ev, p); });
    Act([&] { chkBlock(s, p); });
    return FrameOutcome::Continue;
}
