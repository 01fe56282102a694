/*
 * Gives each pad slot its player's keys, tells the platform layer where the mapping file is, and
 * words the controller list.
 */
#include "app/settings/controllers.h"

#include "app/settings/player_keys.h"
#include "app/start/config.h"

static_assert(plat::kPadSlots == 4, "one pad slot per player");

void SetUpControllers() {
    for (int slot = 1; slot <= plat::kPadSlots; ++slot) {
        // Slots count from 1 and the table from 0: slot 3 takes kPlayerKeys[2].
        const PlayerKeys& k = kPlayerKeys[slot - 1];
        plat::SetPadBindings(slot, k.up, k.down, k.left, k.right, k.bomb);
    }
    const std::string dir = UserConfigDir();
    // Without a configuration folder the path stays empty instead of pointing into the root
    // folder.
    plat::SetPadMappingFile(dir.empty() ? std::string() : dir + "/gamecontrollerdb.txt");
}

std::string ControllerListText(const std::vector<plat::ControllerInfo>& controllers) {
    if (controllers.empty()) return "no game controllers found\n";
    std::string out;
    for (const plat::ControllerInfo& c : controllers) {
        const std::string name = c.name.empty() ? "(no name)" : c.name;
        // Slot 0 is a pad that drives no player; `mapped` then tells which reason to print.
        if (c.slot != 0)
            out += "pad " + std::to_string(c.slot) + ": " + name + " (player " + std::to_string(c.slot) + ")";
        else if (c.mapped) out += "no slot: " + name + " (four pads are in use)";
        else out += "no slot: " + name + " (no controller mapping: see gamecontrollerdb.txt in docs/controllers.md)";
        out += "  " + c.guid + "\n";
    }
    return out;
}
