#include <array>

#include "app/player_keys.h"
#include "platform/window.h"
#include "round/player_input.h"

namespace {
std::array<std::optional<uint8_t>, 4> holders;
}  // namespace

PlayerInput SamplePlayerInput(int player) {
    if (player < 1 || player > 4) return {};
    const PlayerKeys& keys = kPlayerKeys[player - 1];
    const std::optional<uint8_t> holder = holders[player - 1];
    auto held = [&](uint8_t vk) { return holder ? plat::KeyHeldBy(vk, *holder) : plat::KeyHeld(vk); };
    PlayerInput in;
    if (held(keys.up)) in.bits |= PlayerInput::Up;
    if (held(keys.down)) in.bits |= PlayerInput::Down;
    if (held(keys.left)) in.bits |= PlayerInput::Left;
    if (held(keys.right)) in.bits |= PlayerInput::Right;
    if (held(keys.bomb)) in.bits |= PlayerInput::Bomb;
    return in;
}

void SetSlotInputHolder(int player, std::optional<uint8_t> source) {
    if (player >= 1 && player <= 4) holders[player - 1] = source;
}

std::optional<uint8_t> SlotInputHolder(int player) {
    return player >= 1 && player <= 4 ? holders[player - 1] : std::nullopt;
}
