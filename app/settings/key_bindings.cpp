/*
 * Turns the players' bindings into a 256-entry table from pressed key to default key, and words a
 * warning for keys bound more than once. Both walk players and keys in the same order, so the slot
 * a warning names as acting is the one the table serves.
 */
#include "app/settings/key_bindings.h"

#include <cstdio>

#include "platform/keys.h"
#include "platform/window.h"

namespace {

std::string SlotName(int player, int which) { return "p" + std::to_string(player + 1) + "_" + kBoundKeyNames[which]; }

}  // namespace

uint8_t& BoundKey(PlayerKeys& keys, int which) {
    // The order must match kBoundKeyNames, since `which` indexes both.
    uint8_t* k[kBoundKeyCount] = {&keys.up, &keys.down, &keys.left, &keys.right, &keys.bomb};
    return *k[which];
}
uint8_t BoundKey(const PlayerKeys& keys, int which) { return BoundKey(const_cast<PlayerKeys&>(keys), which); }

bool ReservedKey(uint8_t vk) {
    namespace vk_ = plat::vk;
    return vk == 0 || vk == vk_::Escape || vk == vk_::Enter || vk == vk_::Pause || vk == vk_::Backspace ||
           vk == vk_::Print || (vk >= vk_::F1 && vk <= vk_::F12);
}

std::array<uint8_t, 256> KeyTranslation(const KeyBindings& bindings) {
    std::array<uint8_t, 256> t{};
    std::array<bool, 256> set{};
    for (size_t k = 0; k < t.size(); ++k) t[k] = static_cast<uint8_t>(k);
    // Default keys are cleared before any binding goes in; the other way round, a binding onto
    // another player's default key would be wiped.
    for (const PlayerKeys& d : kDefaultKeyBindings)
        for (int w = 0; w < kBoundKeyCount; ++w) t[BoundKey(d, w)] = 0;
    for (int p = 0; p < 4; ++p)
        for (int w = 0; w < kBoundKeyCount; ++w) {
            const uint8_t pressed = BoundKey(bindings[size_t(p)], w);
            // The first slot to claim a key keeps it, and a reserved key is never translated for a
            // player.
            if (set[pressed] || ReservedKey(pressed)) continue;
            t[pressed] = BoundKey(kDefaultKeyBindings[size_t(p)], w);
            set[pressed] = true;
        }
    return t;
}

std::vector<std::string> DoubleBindings(const KeyBindings& bindings) {
    std::vector<std::string> out;
    for (int p = 0; p < 4; ++p)
        for (int w = 0; w < kBoundKeyCount; ++w) {
            const uint8_t key = BoundKey(bindings[size_t(p)], w);
            // Only earlier slots are searched, so a pair is reported once, at its later slot.
            for (int q = 0; q <= p; ++q)
                for (int v = 0; v < (q == p ? w : kBoundKeyCount); ++v)
                    if (BoundKey(bindings[size_t(q)], v) == key) {
                        out.push_back(SlotName(p, w) + " and " + SlotName(q, v) + " are both " + plat::KeyName(key) +
                                      "; " + plat::KeyName(key) + " acts for " + SlotName(q, v));
                        q = p + 1;  // one line for the key
                        break;
                    }
        }
    return out;
}
