#include "com/com_player.h"

#include <array>

#include "app/record/demo.h"
#include "app/settings/player_keys.h"
#include "com/com_view.h"
#include "com/decide.h"

namespace com {

namespace {

Seats seats{};
std::array<uint8_t, 4> held{};  // the key bits each slot's computer player holds

// Slot p's computer player holds `bits` from now on. A recording gets a key
// line for every key that changes (a demo's playback holds them for it).
void Hold(int p, uint8_t bits) {
    const PlayerKeys& k = kPlayerKeys[p - 1];
    const uint8_t keys[5] = {k.up, k.down, k.left, k.right, k.bomb};
    const uint8_t change = static_cast<uint8_t>(bits ^ held[p - 1]);
    for (int i = 0; i < 5; ++i)
        if (change & (1u << i)) RecordKeyEvent({(bits & (1u << i)) != 0, keys[i], ComSource(p)});
    held[p - 1] = bits;
}

}  // namespace

void SetSeats(const Seats& s) {
    for (int p = 1; p <= 4; ++p) {
        if (s[p - 1] == 0 && held[p - 1] != 0) Hold(p, 0);
        SetSlotInputHolder(p, s[p - 1] != 0 ? std::optional<uint8_t>(ComSource(p)) : std::nullopt);
    }
    seats = s;
}

const Seats& CurrentSeats() { return seats; }

void DecideInputs(const RoundState& round) {
    bool any = false;
    for (uint8_t level : seats) any |= level != 0;
    if (!any) return;
    static ComView view;
    FillComView(round, view);
    // Between its actions a player's keys do nothing: they stay as they are.
    for (int p = 1; p <= 4; ++p) {
        if (seats[p - 1] == 0) continue;
        const ViewMan& m = view.man[p - 1];
        if (m.dead) Hold(p, 0);
        else if (ActsThisFrame(m)) Hold(p, Decide(view, p, seats[p - 1]));
    }
}

PlayerInput ComInput(int player) {
    if (player < 1 || player > 4 || seats[player - 1] == 0) return {};
    return PlayerInput{held[player - 1]};
}

void ReleaseInputs() {
    for (int p = 1; p <= 4; ++p)
        if (held[p - 1] != 0) Hold(p, 0);
}

}  // namespace com
