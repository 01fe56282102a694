/*
 * Remembers which input source holds each player slot; numbers outside 1 to 4 are ignored or read
 * as none.
 */
#include <array>

#include "round/player_input.h"

namespace {
std::array<std::optional<uint8_t>, 4> holders;
}  // namespace

void SetSlotInputHolder(int player, std::optional<uint8_t> source) {
    if (player >= 1 && player <= 4) holders[player - 1] = source;
}

std::optional<uint8_t> SlotInputHolder(int player) {
    return player >= 1 && player <= 4 ? holders[player - 1] : std::nullopt;
}
