#include "com/com_player.h"

#include <array>

#include "com/com_view.h"
#include "com/decide.h"
#include "com/search.h"

namespace com {

namespace {

Seats seats{};
std::array<uint8_t, 4> held{};      // the key bits each slot's computer player holds
std::array<Searcher, 4> searchers;  // the look ahead of each slot played at strength 4

// Slot p's computer player holds `bits` from now on (a recording has its
// player's input from the battle, like any player's).
void Hold(int p, uint8_t bits) { held[p - 1] = bits; }

}  // namespace

void SetSeats(const Seats& s) {
    for (int p = 1; p <= 4; ++p) {
        if (s[p - 1] == 0 && held[p - 1] != 0) Hold(p, 0);
        if (s[p - 1] != seats[p - 1]) searchers[p - 1].Reset();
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
        if (seats[p - 1] == kSearchLevel) {
            if (const auto keys = searchers[p - 1].Frame(round, view, p, held[p - 1], SearchPool())) Hold(p, *keys);
        } else if (!m.dead && ActsThisFrame(m)) {
            Hold(p, Decide(view, p, seats[p - 1]));
        }
    }
}

PlayerInput ComInput(int player) {
    if (player < 1 || player > 4 || seats[player - 1] == 0) return {};
    return PlayerInput{held[player - 1]};
}

void ReleaseInputs() {
    for (int p = 1; p <= 4; ++p) {
        if (held[p - 1] != 0) Hold(p, 0);
        searchers[p - 1].Reset();
    }
}

}  // namespace com
