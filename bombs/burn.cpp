#include "bombs/bombs.h"
#include "players/items.h"
#include "round/rule_words.h"
#include "round/step.h"

namespace {

void KillPlayersOn(RoundState& s, FrameEvents& ev, int x, int y) {
    for (int q = 1; q <= 4; ++q) {
        ManRecord& m = s.Man[q];
        if (m.X != x || m.Y != y || m.Shield != False) continue;
        m.Dead = True;
        m.Mode = mode::Die;
        if (m.DeathCount == 0) ev.Sound(kSoundDeath);
    }
}

}  // namespace

void BurnCell(RoundState& s, FrameEvents& ev, uint8_t& reach, bool pierce, uint8_t i, uint8_t x, uint8_t y,
              uint8_t front) {
    if (i >= reach) return;
    // Off the map counts as the border (no arm gets there while the border
    // stands).
    const int16_t terrain = x < kMapWidth && y < kMapHeight ? s.Terrain(x, y) : kBorder;

    if (terrain == kBreakable) {
        ev.FireTile(x, y);
        s.Terrain(x, y) = kFloor;
        reach = pierce ? 99 : i;
        ItemAppearance(s, x, y);
        return;  // whoever stands inside the wall is sheltered by it
    }
    if (terrain != kFloor) {
        reach = i;
        return;
    }

    ev.FireTile(x, y);
    // An item or a bomb ends the arm one ring short of it from the next step
    // on. On the centre there is no ring before it: the limit stays.
    const bool inTheWay = s.Item(x, y) != 0 || s.BombNo(x, y) != 0;
    if (inTheWay && i > 0) reach = static_cast<uint8_t>(i - 1);
    if (i == front) s.Item(x, y) = 0;
    if (pierce) reach = 99;

    const int16_t other = s.BombNo(x, y);
    if (other >= 1 && other < kBombSlots) s.Bomb[other].Fuse = static_cast<int16_t>(kBlastStep * s.GameSpeed);
    KillPlayersOn(s, ev, x, y);
}
