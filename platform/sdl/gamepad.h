// SDL's game controllers, opened in slots 1 to 4 as they come and closed as
// they go, their buttons and sticks handed to the pad slots (pads.h).
#pragma once

#include <SDL.h>

#include <array>

#include "platform/pads.h"

namespace plat::detail {

class Gamepads {
public:
    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads() { Close(); }

    // Starts the controller subsystem with the player's mappings and opens
    // the controllers already there. A system without controller support
    // is told on standard error and plays on with the keyboard.
    void Open();
    // Lets go of every key the pads hold and closes them.
    void Close();
    // One SDL event; false when it is none of the controllers'.
    bool Handle(const SDL_Event& e);

private:
    struct Slot {
        SDL_GameController* pad = nullptr;
        SDL_JoystickID id = -1;
    };
    void OpenWaiting();
    void Sync(int slot);
    void Remove(SDL_JoystickID id);
    int SlotOf(SDL_JoystickID id) const;  // 1 to 4, or 0

    std::array<Slot, kPadSlots> slots_{};
    bool started_ = false;
};

}  // namespace plat::detail
