/*
 * Reduces each machine's progress to a mask of the players being waited for, and turns such a mask
 * into title text; neither function keeps state.
 */
#include "app/net/netwait.h"

uint8_t PlayersWaitedFor(const std::vector<WaitView>& machines, int me, bool hosting, bool hostSilent, int64_t frame) {
    uint8_t whom = 0;
    const int count = static_cast<int>(machines.size());
    if (!hosting && count > 0 && hostSilent && !machines[0].left) return machines[0].slots;
    for (int i = 0; i < count; ++i) {
        const WaitView& x = machines[static_cast<size_t>(i)];
        if (i == me || x.left || x.have >= frame) continue;
        // With frame 10 and have 9, a joining machine names machine 2's players if hostHas is 9,
        // but the host's if hostHas is 10.
        if (hosting || i == 0 || x.hostHas < frame) whom = static_cast<uint8_t>(whom | x.slots);
        else whom = static_cast<uint8_t>(whom | machines[0].slots);  // the host has it and has not passed it on
    }
    return whom;
}

std::string SessionTitle(uint32_t roundTripMs, int delay, uint8_t waitingFor) {
    std::string t = "PYROKIT  " + std::to_string(roundTripMs) + " ms, delay " + std::to_string(delay);
    if (waitingFor == 0) return t;
    std::string players;
    int n = 0;
    // Mask 0b1010 ends with n = 2 and "2, 4", hence the plural.
    for (int p = 0; p < 4; ++p)
        if ((waitingFor >> p) & 1) {
            players += (n++ == 0 ? "" : ", ") + std::to_string(p + 1);
        }
    return t + " (waiting for player" + (n > 1 ? "s " : " ") + players + ")";
}
