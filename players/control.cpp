#include <exception>
#include <string>

#include "app/trace.h"
#include "battle/battle_screen.h"
#include "battle/state.h"
#include "bombs/bombs.h"
#include "players/cells.h"
#include "players/items.h"
#include "players/keys.h"
#include "players/players.h"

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
void LayBlock(int p, const char* kind, int half) {
    BattleState& s = Battle();
    const int x = s.Man[p].X, y = s.Man[p].Y;
    s.Man[5].Mode = kind;
    for (int a = -half; a <= half; ++a)
        for (int b = -half; b <= half; ++b) {
            const uint8_t owner = (a == half && b == half) ? static_cast<uint8_t>(p) : 5;
            Act([&] { CreateBomb(owner, static_cast<int16_t>(x + a), static_cast<int16_t>(y + b), kind); });
        }
}

void DropBomb(int p, const PlayerKeys& keys) {
    const ManRecord& m = Battle().Man[p];
    if (!IsKeyDown(keys.bomb) && m.Mode != "AUTO") return;
    if (BombNoAt(m.X, m.Y) != 0 || TerrainAt(m.X, m.Y) == kBlock || m.Mode == "OVERHEAT") return;
    if (m.Mode == "MUTEKI") {
        LayBlock(p, "MUTEKI", 1);
    } else if (m.Mode == "MEGANTE") {
        LayBlock(p, "MEGANTE", 2);
    } else {
        CreateBomb(static_cast<uint8_t>(p), m.X, m.Y, "");
    }
}

struct Step {
    int dx, dy;
    const char* direction;
};

// Only the first direction key held counts, in the order up, down, left,
// right. False when none is held.
bool HeldStep(const PlayerKeys& keys, bool reversed, Step& out) {
    static const Step kUp{0, -1, "↑"}, kDown{0, 1, "↓"}, kLeft{-1, 0, "←"}, kRight{1, 0, "→"};
    const struct {
        uint8_t key;
        const Step &normal, &mahi;
    } table[4] = {{keys.up, kUp, kDown},
                  {keys.down, kDown, kUp},
                  {keys.left, kLeft, kRight},
                  {keys.right, kRight, kLeft}};
    for (const auto& row : table)
        if (IsKeyDown(row.key)) {
            out = reversed ? row.mahi : row.normal;
            return true;
        }
    return false;
}

}  // namespace

void KeyCheck(int p) {
    if (p < 1 || p > 4) return;
    if (IsKeyDown(kEscapeKey)) {
        // Leaving the round counts neither a win nor a round.
        TraceEvent("round abandoned");
        ShowMenu();
        return;
    }
    const PlayerKeys& keys = kPlayerKeys[p - 1];
    BattleState& s = Battle();
    ManRecord& m = s.Man[p];
    if (m.Dead != False) return;

    uint8_t& count = s.FrameTiming.StepCount[p - 1];
    ++count;
    if (count < m.StepWait && m.Mode != "FAST") return;
    count = 0;
    if (m.Mode == "STOP") return;

    // Whatever lies under a player when it acts is lost, not collected.
    Act([&] { ItemAt(m.X, m.Y) = 0; });
    Act([&] { DropBomb(p, keys); });

    Step step;
    if (!HeldStep(keys, m.Mode == "MAHI", step)) return;
    // Both checks see the player already on the target cell.
    m.X = static_cast<uint8_t>(m.X + step.dx);
    m.Y = static_cast<uint8_t>(m.Y + step.dy);
    m.Direction = step.direction;
    Act([&] { chkItem(p); });
    Act([&] { chkBlock(p); });
}
