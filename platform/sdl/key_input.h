// The window's physical keys as the game sees them: Windows virtual-key
// codes in the window system's queue. Kept apart from SDL so that the rules
// (shared codes for left and right keys, Alt+Enter, focus loss) can be
// tested without a display.
#pragma once

#include <bitset>
#include <cstdint>

namespace plat::detail {

// Scancodes are USB HID keyboard usage ids (as SDL's are); the result is 0
// for keys the game has no code for.
uint8_t VirtualKeyFromScancode(int scancode);

class KeyInput {
public:
    static constexpr int kScancodes = 512;
    enum class Action { None, ToggleFullscreen, Screenshot };

    // One key event of the window; queues what the game is to see.
    // Auto-repeat key-downs pass as key-downs, as the old system sent them.
    // F12 and Print belong to the window: a press takes a screenshot, and
    // the game never sees either key.
    Action Key(int scancode, bool down, bool repeat, bool altHeld);
    // The window lost the keyboard: key-ups would go elsewhere, so every key
    // still held is let go now rather than left stuck.
    void ReleaseAll();

private:
    bool OtherHeldWithCode(int scancode, uint8_t vk) const;
    std::bitset<kScancodes> held_;
    std::bitset<kScancodes> swallowed_;  // Alt+Enter downs whose up is ours too
};

}  // namespace plat::detail
