// Game controllers as the game sees them: each pad in slot 1 to 4 holds
// keys of the keyboard-state table, as a second keyboard would. The layer
// above says which keys a slot's directions and bomb button hold; Start is
// Enter and Back is Esc in every slot. A key a pad holds goes through the
// same queue and yield as the keyboard's (window.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int kPadSlots = 4;

// The inputs of a pad that reach the game. Up to Right are the d-pad; A is
// the south face button.
enum class PadButton : uint8_t { Up, Down, Left, Right, A, Start, Back };
constexpr int kPadButtons = 7;

// The keys slot `slot` (1 to 4) holds for its d-pad and stick directions
// and for A. 0 leaves an input unbound. A change lets go of keys held under
// the old bindings.
void SetPadBindings(int slot, uint8_t up, uint8_t down, uint8_t left, uint8_t right, uint8_t bomb);

// A button of the pad in `slot` pressed or let go: a real pad's event, or a
// line of an input script. Out-of-range slots are ignored.
void PressPadButton(int slot, PadButton button, bool down);

// The left stick of the pad in `slot`, each axis -32768 to 32767 (y grows
// downwards). Inside the dead zone it holds nothing; outside it holds the
// one direction of the stronger axis, vertical on a tie.
constexpr int kStickDeadZone = 8000;
void SetPadStick(int slot, int x, int y);
// One axis of the stick moved, the other staying where it is: controller
// events come one axis at a time.
void SetPadStickAxis(int slot, bool vertical, int value);

// The pad in `slot` is gone: every key it held is let go.
void ReleasePad(int slot);

// "UP", "DOWN", "LEFT", "RIGHT", "A", "START", "BACK" (any letter case).
std::optional<PadButton> PadButtonFromName(std::string_view name);

// A controller the system sees. slot is 1 to 4 for a game controller the
// game would give a slot at start-up, 0 for a device without a mapping
// or one past the fourth.
struct ControllerInfo {
    int slot = 0;
    bool mapped = false;
    std::string name;
    std::string guid;
};
// Opens the controller subsystem for a moment (with the same mappings the
// game loads) and lists what it sees. Throws plat::Error when the
// subsystem cannot be started.
std::vector<ControllerInfo> ListControllers();

// A file of extra controller mappings (SDL's gamecontrollerdb.txt
// format), read when the controllers are opened if it exists; empty for
// none. The SDL_GAMECONTROLLERCONFIG variable is read after it and wins.
void SetPadMappingFile(const std::string& path);
const std::string& PadMappingFile();

}  // namespace plat
