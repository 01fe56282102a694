#include "battle/input.h"

#include <array>

#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#endif
#include "app/record/demo.h"
#include "app/settings/player_keys.h"
#include "com/com_player.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace {

// A player's keys from who holds each of them.
template <typename Holders>
PlayerInput InputOf(int player, const Holders& holdersOf) {
    const PlayerKeys& keys = kPlayerKeys[player - 1];
    const std::optional<uint8_t> holder = SlotInputHolder(player);
    auto held = [&](uint8_t vk) {
        const uint16_t h = holdersOf(vk);
        return holder ? (h & (1u << (*holder & 15))) != 0 : h != 0;
    };
    PlayerInput in;
    if (held(keys.up)) in.bits |= PlayerInput::Up;
    if (held(keys.down)) in.bits |= PlayerInput::Down;
    if (held(keys.left)) in.bits |= PlayerInput::Left;
    if (held(keys.right)) in.bits |= PlayerInput::Right;
    if (held(keys.bomb)) in.bits |= PlayerInput::Bomb;
    return in;
}

}  // namespace

PlayerInput SamplePlayerInput(int player) {
    if (player < 1 || player > 4) return {};
    return InputOf(player, plat::KeyHolders);
}

FrameInput SampleFrameInput() {
    FrameInput in;
    // Live, a computer player gives its input directly; in a playback the
    // demo holds its keys in the key table, as its slot's holder.
    const bool live = !PlayingDemo();
    for (int p = 1; p <= 4; ++p)
        in.players[p - 1] = live && com::CurrentSeats()[p - 1] != 0 ? com::ComInput(p) : InputOf(p, plat::KeyHolders);
    in.escape.fill(plat::KeyHolders(plat::vk::Escape) != 0);
    // The first yield has brought in what the recording put in up to it.
    // Player p read its keys after yield p: what yields 2 to p bring in is
    // its too.
    bool any = false;
    ForEachKeyLaterThisFrame([&](int32_t, const plat::KeyEvent&) { any = true; });
    if (!any) return in;
    std::array<uint16_t, 256> holders;
    for (int vk = 0; vk < 256; ++vk) holders[vk] = plat::KeyHolders(static_cast<uint8_t>(vk));
    for (int p = 2; p <= 4; ++p) {
        std::array<uint16_t, 256> h = holders;
        ForEachKeyLaterThisFrame([&](int32_t yield, const plat::KeyEvent& e) {
            if (yield > p) return;
            const uint16_t mine = static_cast<uint16_t>(1u << (e.source & 15));
            h[e.vk] = static_cast<uint16_t>(e.down ? (h[e.vk] | mine) : (h[e.vk] & ~mine));
        });
        in.players[p - 1] = InputOf(p, [&](uint8_t vk) { return h[vk]; });
        in.escape[p - 1] = h[plat::vk::Escape] != 0;
    }
    return in;
}

FrameInput BattleFrameInput() {
    FrameInput in;
    bool given = false;
    std::array<uint8_t, 4> bits{};
    if (PlayingPlayerInputs()) {
        // A demo of the per-frame kind holds every player's input, the
        // computer players' too: none of them decides.
        bits = DemoPlayerInputs();
        given = true;
    }
#ifdef PYROKIT_NET
    else if (InSession()) {
        // Each machine's batch of the frame holds its players' input; the
        // computer players decide alike on every machine.
        bits = SessionPlayerInputs();
        for (int p = 1; p <= 4; ++p)
            if (com::CurrentSeats()[p - 1] != 0) bits[p - 1] = com::ComInput(p).bits;
        given = true;
    }
#endif
    if (given) {
        for (int p = 1; p <= 4; ++p) in.players[p - 1].bits = bits[p - 1];
        in.escape.fill(plat::KeyHolders(plat::vk::Escape) != 0);
    } else {
        in = SampleFrameInput();
    }
    std::array<uint8_t, 4> used{};
    for (int p = 1; p <= 4; ++p) used[p - 1] = in.players[p - 1].bits;
    RecordPlayerInputs(used);
    return in;
}
