#include "platform/sdl/key_input.h"

#include "platform/window.h"

namespace plat::detail {
namespace {

// USB HID usage ids of the keyboard page.
constexpr int kA = 4, kZ = 29, k1 = 30, k0 = 39, kEnter = 40, kF1 = 58, kF12 = 69, kKp1 = 89, kKp0 = 98, kKpEnter = 88,
              kF13 = 104, kF24 = 115, kPrintScreen = 70;

struct Mapping {
    int scancode;
    uint8_t vk;
};

// Everything that is not a letter, a digit or a function key.
constexpr Mapping kOthers[] = {
    {40, 0x0D},  {41, 0x1B},  {42, 0x08},  {43, 0x09},  {44, 0x20},   // Enter Esc Backspace Tab Space
    {45, 0xBD},  {46, 0xBB},  {47, 0xDB},  {48, 0xDD},  {49, 0xDC},   // - = [ ] backslash
    {50, 0xDC},  {51, 0xBA},  {52, 0xDE},  {53, 0xC0},  {54, 0xBC},   // non-US # ; ' ` ,
    {55, 0xBE},  {56, 0xBF},  {57, 0x14},                             // . / Caps Lock
    {70, 0x2C},  {71, 0x91},  {72, 0x13},  {73, 0x2D},  {74, 0x24},   // PrtSc ScrLk Pause Ins Home
    {75, 0x21},  {76, 0x2E},  {77, 0x23},  {78, 0x22},                // PgUp Del End PgDn
    {79, 0x27},  {80, 0x25},  {81, 0x28},  {82, 0x26},                // Right Left Down Up
    {83, 0x90},  {84, 0x6F},  {85, 0x6A},  {86, 0x6D},  {87, 0x6B},   // Num Lock / * - +
    {88, 0x0D},  {99, 0x6E},  {100, 0xE2}, {101, 0x5D},               // keypad Enter . non-US \ Menu
    {135, 0xE2}, {136, 0x15}, {137, 0xDC}, {138, 0x1C}, {139, 0x1D},  // Ro Kana Yen Henkan Muhenkan
    {158, 0x0D},                                                      // Return (second)
    {224, 0x11}, {225, 0x10}, {226, 0x12}, {227, 0x5B},               // left Ctrl Shift Alt GUI
    {228, 0x11}, {229, 0x10}, {230, 0x12}, {231, 0x5C},               // right Ctrl Shift Alt GUI
};

}  // namespace

uint8_t VirtualKeyFromScancode(int sc) {
    if (sc >= kA && sc <= kZ) return static_cast<uint8_t>('A' + (sc - kA));
    if (sc >= k1 && sc < k0) return static_cast<uint8_t>('1' + (sc - k1));
    if (sc == k0) return '0';
    if (sc >= kF1 && sc <= kF12) return static_cast<uint8_t>(0x70 + (sc - kF1));
    if (sc >= kF13 && sc <= kF24) return static_cast<uint8_t>(0x7C + (sc - kF13));
    // Keypad digits by their place on the keypad, whatever Num Lock says.
    if (sc >= kKp1 && sc < kKp0) return static_cast<uint8_t>(0x61 + (sc - kKp1));
    if (sc == kKp0) return 0x60;
    for (const Mapping& m : kOthers)
        if (m.scancode == sc) return m.vk;
    return 0;
}

bool KeyInput::OtherHeldWithCode(int scancode, uint8_t vk) const {
    for (int s = 0; s < kScancodes; ++s)
        if (s != scancode && held_[s] && VirtualKeyFromScancode(s) == vk) return true;
    return false;
}

KeyInput::Action KeyInput::Key(int scancode, bool down, bool repeat, bool altHeld) {
    if (scancode < 0 || scancode >= kScancodes) return Action::None;
    if (scancode == kF12 || scancode == kPrintScreen) return down && !repeat ? Action::Screenshot : Action::None;
    const bool enter = scancode == kEnter || scancode == kKpEnter;
    // Alt+Enter belongs to the window, not to the game: its repeats and its
    // key-up too. An Enter the game already holds is not taken from it, or
    // the game would never see it let go.
    if (down && swallowed_[scancode]) return Action::None;
    if (enter && down && altHeld && !held_[scancode]) {
        swallowed_.set(static_cast<size_t>(scancode));
        return repeat ? Action::None : Action::ToggleFullscreen;
    }
    if (!down && swallowed_[scancode]) {
        swallowed_.reset(static_cast<size_t>(scancode));
        return Action::None;
    }
    const uint8_t vk = VirtualKeyFromScancode(scancode);
    if (vk == 0) return Action::None;
    if (down) {
        held_.set(static_cast<size_t>(scancode));
        QueueKeyEvent({true, vk});
        return Action::None;
    }
    held_.reset(static_cast<size_t>(scancode));
    // Both Ctrl keys are one code: the code is let go when the last of them is.
    if (!OtherHeldWithCode(scancode, vk)) QueueKeyEvent({false, vk});
    return Action::None;
}

void KeyInput::ReleaseAll() {
    std::bitset<256> sent;
    for (int s = 0; s < kScancodes; ++s) {
        if (!held_[s]) continue;
        uint8_t vk = VirtualKeyFromScancode(s);
        if (!sent[vk]) QueueKeyEvent({false, vk});
        sent.set(vk);
    }
    held_.reset();
    swallowed_.reset();
}

}  // namespace plat::detail
