#include "platform/pads.h"

#include <array>
#include <bitset>
#include <cctype>
#include <cstdlib>

#include "platform/keys.h"
#include "platform/window.h"

namespace plat {
namespace {

struct PadSlot {
    std::array<uint8_t, 5> keys{};     // up, down, left, right, bomb
    std::bitset<kPadButtons> buttons;  // what the pad presses now
    int stickX = 0, stickY = 0;
    std::bitset<256> held;  // the keys this slot holds in the queue
};

struct Pads {
    std::array<PadSlot, kPadSlots> slots;
    std::string mappingFile;
};

// Forgets what every pad holds without queuing anything: the window
// system's reset has emptied the queue.
void ForgetHolds(Pads& p) {
    for (PadSlot& s : p.slots) {
        s.buttons.reset();
        s.stickX = s.stickY = 0;
        s.held.reset();
    }
}

Pads& pads() {
    static Pads p;
    static uint64_t resets = 0;
    if (resets != WindowSystemResets()) {
        resets = WindowSystemResets();
        ForgetHolds(p);
    }
    return p;
}

PadSlot* Slot(int slot) {
    // Slots count from 1: slot 1 is slots[0] and slot 4 is slots[3], while 0 and 5 give null.
    if (slot < 1 || slot > kPadSlots) return nullptr;
    return &pads().slots[static_cast<size_t>(slot - 1)];
}

int Index(PadButton b) { return static_cast<int>(b); }

// The one direction of the stick, as an index of PadSlot::keys; -1 inside
// the dead zone.
int StickDirection(int x, int y) {
    // With a dead zone of 8000, (8000, -8000) gives -1, while (9000, -9000) is a tie outside it
    // and gives Up.
    const int ax = std::abs(x), ay = std::abs(y);
    if (ax <= kStickDeadZone && ay <= kStickDeadZone) return -1;
    if (ay >= ax) return y < 0 ? Index(PadButton::Up) : Index(PadButton::Down);
    return x < 0 ? Index(PadButton::Left) : Index(PadButton::Right);
}

// Queues the difference between what `slot` holds and what its inputs now
// ask for: the let-gos first, so that a stick swung from left to up never
// holds both for a yield.
void Update(int slotNo, PadSlot& s) {
    // A set merges the inputs: a key held by both d-pad and stick goes down once, and comes up
    // when the last of them lets go.
    std::bitset<256> want;
    auto hold = [&](uint8_t vk) {
        if (vk != 0) want.set(vk);
    };
    for (int b = Index(PadButton::Up); b <= Index(PadButton::A); ++b)
        if (s.buttons[static_cast<size_t>(b)]) hold(s.keys[static_cast<size_t>(b)]);
    if (int d = StickDirection(s.stickX, s.stickY); d >= 0) hold(s.keys[static_cast<size_t>(d)]);
    if (s.buttons[static_cast<size_t>(Index(PadButton::Start))]) hold(vk::Enter);
    if (s.buttons[static_cast<size_t>(Index(PadButton::Back))]) hold(vk::Escape);
    const auto source = static_cast<uint8_t>(slotNo);
    for (int k = 0; k < 256; ++k)
        if (s.held[k] && !want[k]) QueueKeyEvent({false, static_cast<uint8_t>(k), source});
    for (int k = 0; k < 256; ++k)
        if (want[k] && !s.held[k]) QueueKeyEvent({true, static_cast<uint8_t>(k), source});
    s.held = want;
}

}  // namespace

void SetPadBindings(int slot, uint8_t up, uint8_t down, uint8_t left, uint8_t right, uint8_t bomb) {
    PadSlot* s = Slot(slot);
    if (s == nullptr) return;
    // Pressed inputs are kept, so a button still down moves to its new key: Update queues the old
    // key's let-go, then the new key's press.
    s->keys = {up, down, left, right, bomb};
    Update(slot, *s);
}

void PressPadButton(int slot, PadButton button, bool down) {
    PadSlot* s = Slot(slot);
    if (s == nullptr || Index(button) >= kPadButtons) return;
    s->buttons.set(static_cast<size_t>(Index(button)), down);
    Update(slot, *s);
}

void SetPadStick(int slot, int x, int y) {
    PadSlot* s = Slot(slot);
    if (s == nullptr) return;
    s->stickX = x;
    s->stickY = y;
    Update(slot, *s);
}

void SetPadStickAxis(int slot, bool vertical, int value) {
    PadSlot* s = Slot(slot);
    if (s == nullptr) return;
    (vertical ? s->stickY : s->stickX) = value;
    Update(slot, *s);
}

void ReleasePad(int slot) {
    PadSlot* s = Slot(slot);
    if (s == nullptr) return;
    // With no input left, Update queues let-gos alone. The bindings stay for the next pad in this
    // slot.
    s->buttons.reset();
    s->stickX = s->stickY = 0;
    Update(slot, *s);
}

std::optional<PadButton> PadButtonFromName(std::string_view name) {
    static constexpr std::pair<const char*, PadButton> kNames[] = {
        {"UP", PadButton::Up}, {"DOWN", PadButton::Down},   {"LEFT", PadButton::Left}, {"RIGHT", PadButton::Right},
        {"A", PadButton::A},   {"START", PadButton::Start}, {"BACK", PadButton::Back},
    };
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [text, button] : kNames)
        if (n == text) return button;
    return std::nullopt;
}

void SetPadMappingFile(const std::string& path) { pads().mappingFile = path; }
const std::string& PadMappingFile() { return pads().mappingFile; }

}  // namespace plat
