#include "players/items.h"

#include "app/settings.h"
#include "battle/state.h"
#include "platform/random.h"

namespace {
// The integer part of r x n: r has 24 bits, so the product is exact.
int DrawOf(int n) { return static_cast<int>(static_cast<double>(plat::Rnd()) * n); }
}  // namespace

void ItemAppearance(int x, int y) {
    if (DrawOf(101) < ItemRate) Battle().Item(x, y) = static_cast<int16_t>(1 + DrawOf(7));
}
