#include <string_view>

#include "players/cells.h"
#include "players/players.h"
#include "round/round_state.h"
#include "round/rule_words.h"

using namespace players_detail;

namespace {

struct Wrap {
    const char* direction;
    int dx, dy;        // the step; undoing it goes the other way
    int wrapX, wrapY;  // the arrival cell through the border; -1 keeps X or Y
};

constexpr Wrap kWraps[4] = {
    {facing::Up, 0, -1, -1, 17},
    {facing::Down, 0, 1, -1, 1},
    {facing::Right, 1, 0, 1, -1},
    {facing::Left, -1, 0, 33, -1},
};

const Wrap* WrapOf(std::string_view direction) {
    for (const Wrap& w : kWraps)
        if (direction == w.direction) return &w;
    return nullptr;
}

bool Blocks(int16_t terrain) { return terrain == kBreakable || terrain == kBlock || terrain == kBorder; }

}  // namespace

void chkBlock(RoundState& s, int p) {
    ManRecord& m = s.Man[p];
    int16_t& terrain = TerrainAt(s, m.X, m.Y);

    // A flattened wall leaves no item, and the step still has to pass the
    // tests below: a bomb in that wall sends the player back.
    if (m.Mode == mode::Dump && terrain == kBreakable) terrain = kFloor;
    if (m.Mode == mode::Kyonsee && (terrain == kFloor || terrain == kBreakable)) return;

    const int16_t bombNo = BombNoAt(s, m.X, m.Y);
    if ((m.Mode == mode::Kick || s.KickMode == 2) && HoldsBomb(bombNo)) {
        // The kick starts the fuse again; the bomb still blocks the step.
        BombRecord& b = s.Bomb[bombNo];
        b.KickDirection = m.Direction;
        b.Fuse = 0;
        b.Warning = False;
    }

    if (const Wrap* w = WrapOf(m.Direction)) {
        if (Blocks(terrain)) {
            const int wx = w->wrapX >= 0 ? w->wrapX : m.X;
            const int wy = w->wrapY >= 0 ? w->wrapY : m.Y;
            // Only the wrap cell's terrain counts: a bomb there does not
            // stop the player coming through.
            if (m.Mode == mode::Tunnel && terrain == kBorder && TerrainAt(s, wx, wy) == kFloor) {
                m.X = static_cast<uint8_t>(wx);
                m.Y = static_cast<uint8_t>(wy);
            } else {
                m.X = static_cast<uint8_t>(m.X - w->dx);
                m.Y = static_cast<uint8_t>(m.Y - w->dy);
            }
        } else if (HoldsBomb(bombNo)) {
            m.X = static_cast<uint8_t>(m.X - w->dx);
            m.Y = static_cast<uint8_t>(m.Y - w->dy);
        }
    }

    // The wall goes on the cell the player ends on, undone step or not.
    int16_t& here = TerrainAt(s, m.X, m.Y);
    if (m.Mode == mode::Daiku && here == kFloor) here = kBreakable;
}
