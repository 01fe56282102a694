// The arena a seed should give, worked out in the tests on their own.
#pragma once

#include <array>
#include <cstdint>

namespace battle_test {

// The game's generator, kept here on its own so the arena can be worked out
// without the game's code: x := (x * 16598013 + 12820163) mod 2^24, and a
// draw of 101 choices is the integer part of 101 x / 2^24.
struct Lcg {
    uint32_t x;
    int draws = 0;
    int D() {
        x = (x * 16598013u + 12820163u) & 0xFFFFFFu;
        ++draws;
        return static_cast<int>((uint64_t{x} * 101u) >> 24);
    }
};

struct Pattern {
    int threshold, spacing;
};
// OFF, NORMAL, HALF, QUATE, RAND30, RAND99, HASH30, HASH50, HASH70.
const Pattern kPatterns[9] = {{0, 1}, {101, 2}, {101, 3}, {101, 4}, {15, 1}, {50, 1}, {30, 2}, {50, 2}, {70, 2}};

using Arena = std::array<std::array<int, 35>, 19>;

// The terrain a round should get from seed x, as the rules describe it.
inline Arena ExpectedTerrain(Lcg& rng, int pattern, int wallRate) {
    const Pattern p = kPatterns[pattern];
    Arena a{};
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 35; ++x) {
            int t = -1;
            if (x % p.spacing == 0 && y % p.spacing == 0 && rng.D() < p.threshold) t = 2;
            if (t < 0) t = rng.D() < wallRate ? 1 : 0;
            if (y == 0 || y == 18 || x == 0 || x == 34) t = 3;
            a[y][x] = t;
        }
    for (int cx : {1, 31})
        for (int cy : {1, 15})
            for (int y = cy; y < cy + 3; ++y)
                for (int x = cx; x < cx + 3; ++x)
                    if (a[y][x] == 1) a[y][x] = 0;
    return a;
}

}  // namespace battle_test
