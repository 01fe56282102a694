// Feeds arbitrary text to the --input script reader. A refusal must name
// the script and the line and leave nothing half-read; an accepted script
// is in frame order and reads back the same from its own events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/automation.h"

// Parses the bytes once, rebuilds a script from the parsed keys, parses that too and compares both
// lists. A broken rule ends in std::abort, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Starts with one dummy key, so an empty list after a refusal shows that the reader cleared
    // it.
    std::vector<ScriptedKey> keys{{1, {}}};
    std::string error;
    if (!ParseInputScript(text, "fuzz.txt", keys, error)) {
        if (!keys.empty() || error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    std::string again;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Equal frames may follow each other: 3, 3, 5 passes, 5, 3 aborts.
        if (keys[i].frame < 1 || (i > 0 && keys[i].frame < keys[i - 1].frame)) std::abort();
        // Indexed by the button's enum value, so the names must keep that order.
        static const char* const kButtonNames[plat::kPadButtons] = {"UP", "DOWN",  "LEFT", "RIGHT",
                                                                    "A",  "START", "BACK"};
        char line[64];
        // Pad 0 means a keyboard key, written by its code: frame 12, down, vk 0x26 gives "12 down
        // 0x26".
        if (keys[i].pad != 0)
            std::snprintf(line, sizeof line, "%lld %s PAD%d %s\n", static_cast<long long>(keys[i].frame),
                          keys[i].event.down ? "down" : "up", keys[i].pad,
                          kButtonNames[static_cast<int>(keys[i].button)]);
        else
            std::snprintf(line, sizeof line, "%lld %s 0x%02X\n", static_cast<long long>(keys[i].frame),
                          keys[i].event.down ? "down" : "up", keys[i].event.vk);
        again += line;
    }
    std::vector<ScriptedKey> back;
    // Equal sizes let the loop below index both lists.
    if (!ParseInputScript(again, "again.txt", back, error) || back.size() != keys.size()) std::abort();
    for (size_t i = 0; i < keys.size(); ++i)
        if (back[i].frame != keys[i].frame || back[i].event.down != keys[i].event.down ||
            back[i].event.vk != keys[i].event.vk || back[i].pad != keys[i].pad ||
            (keys[i].pad != 0 && back[i].button != keys[i].button))
            std::abort();
    return 0;
}
