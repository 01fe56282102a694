/*
 * Gives each pad slot its player's keys, names the mapping file in the user's settings folder, and
 * formats the list of found controllers as text. The key table is indexed from 0 while slots count
 * from 1, and slot 0 in the list marks a controller without a player.
 */
#include "app/controllers.h"

#include "app/config.h"

namespace {

// The table rows fill these fields by position, so their order must stay up, down, left, right,
// bomb.
struct PlayerKeys {
    uint8_t up, down, left, right, bomb;
};

// The players' rows of the key table, player 1 first: E X S F Tab,
// U N H K Space, the arrows and Ctrl, keypad 8 2 4 6 and keypad 0.
constexpr PlayerKeys kPlayerKeys[plat::kPadSlots] = {
    {0x45, 0x58, 0x53, 0x46, 0x09},
    {0x55, 0x4E, 0x48, 0x4B, 0x20},
    {0x26, 0x28, 0x25, 0x27, 0x11},
    {0x68, 0x62, 0x64, 0x66, 0x60},
};

}  // namespace

void SetUpControllers() {
    for (int slot = 1; slot <= plat::kPadSlots; ++slot) {
        const PlayerKeys& k = kPlayerKeys[slot - 1];
        plat::SetPadBindings(slot, k.up, k.down, k.left, k.right, k.bomb);
    }
    const std::string dir = UserConfigDir();
    plat::SetPadMappingFile(dir.empty() ? std::string() : dir + "/gamecontrollerdb.txt");
}

std::string ControllerListText(const std::vector<plat::ControllerInfo>& controllers) {
    if (controllers.empty()) return "no game controllers found\n";
    std::string out;
    for (const plat::ControllerInfo& c : controllers) {
        const std::string name = c.name.empty() ? "(no name)" : c.name;
        // A slot wins over the mapped flag, which only tells why a controller has none.
        if (c.slot != 0)
            out += "pad " + std::to_string(c.slot) + ": " + name + " (player " + std::to_string(c.slot) + ")";
        else if (c.mapped)
            out += "no slot: " + name + " (four pads are in use)";
        else
            out += "no slot: " + name + " (no controller mapping: see gamecontrollerdb.txt in docs/controllers.md)";
        out += "  " + c.guid + "\n";
    }
    return out;
}
