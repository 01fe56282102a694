/*
 * Carries a kicked bomb one cell per call and keeps BombNo in step with its record; when the way
 * is blocked, the call goes on drawing a new direction instead.
 */
#include <string>

#include "bombs/bombs.h"
#include "platform/random.h"
#include "round/round_state.h"
#include "round/rule_words.h"

namespace {

// Breakable walls, items and other bombs don't stop a bomb. Coordinates come as int, so -1 is
// caught before the cast to uint8_t.
bool Stops(const RoundState& s, int x, int y) {
    if (x < 0 || y < 0 || x >= kMapWidth || y >= kMapHeight) return true;
    const int16_t t = s.Terrain(x, y);
    return t == kBlock || t == kBorder;
}

// 1 "↑", 2 "→", 3 "←", 4 "↓".
const char* DrawDirection() {
    static const char* const words[4] = {facing::Up, facing::Right, facing::Left, facing::Down};
    // A draw of 0.6 gives 2.4, cut to 2: left.
    const int r = static_cast<int>(static_cast<double>(plat::Rnd()) * 4);
    return words[r];
}

}  // namespace

void moveBomb(RoundState& s, uint8_t, int n) {
    BombRecord& b = s.Bomb[n];
    s.BombNo(b.X, b.Y) = 0;

    int dx = 0, dy = 0;
    if (b.KickDirection == facing::Up) dy = -1;
    else if (b.KickDirection == facing::Down) dy = 1;
    else if (b.KickDirection == facing::Right) dx = 1;
    else if (b.KickDirection == facing::Left) dx = -1;

    if (dx != 0 || dy != 0) {
        if (Stops(s, b.X + dx, b.Y + dy)) {
            // A fresh draw each time the word repeats the old direction keeps
            // a seeded round repeatable draw by draw.
            DirectionWord turn;
            do turn = DrawDirection();
            while (turn == b.KickDirection);
            // The new way is not tested until the next call.
            b.KickDirection = turn;
        } else {
            b.X = static_cast<uint8_t>(b.X + dx);
            b.Y = static_cast<uint8_t>(b.Y + dy);
        }
    }
    // Without a direction this puts back the number cleared above.
    s.BombNo(b.X, b.Y) = static_cast<int16_t>(n);
}
