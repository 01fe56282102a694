#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"

namespace plat {
namespace {

// Thrown by ShowScreen and EndProgram; caught only by RunScreens. They are
// not std::exceptions on purpose: nothing in the game may swallow them.
struct HandOver {};
struct ProgramEnd {
    int status;
};

struct WindowSystem {
    Screen* current = nullptr;
    Screen* pending = nullptr;
    bool running = false;
    std::deque<KeyEvent> queue;
    // Per key, who holds it: bit 0 the keyboard, bit n the pad in slot n,
    // bits 5 to 8 the computer players. A key is held while any bit is set.
    std::array<uint16_t, 256> holders{};
    // Per key, the holders that already held it when the current screen
    // started and have not let it go since: their key-downs are the
    // keyboard's repeats of a press that belonged to the screen before.
    std::array<uint16_t, 256> carried{};
    std::vector<TimerControl*> timers;
    std::function<void(const char*)> shownHook;
    std::function<void()> closeHook;
    std::function<bool(const KeyEvent*)> inputHook;
    std::function<void()> yieldHook;
    std::function<bool(const KeyEvent&)> sessionFilter;
    std::function<void()> sessionYield;
    std::array<uint8_t, 256> translation = Identity();
    // Per keyboard key held, what its key-down became.
    std::array<uint8_t, 256> wentDownAs{};
    std::array<bool, 256> keyboardDown{};
    uint8_t keyDownSource = 0;

    static std::array<uint8_t, 256> Identity() {
        std::array<uint8_t, 256> t{};
        for (size_t k = 0; k < t.size(); ++k) t[k] = static_cast<uint8_t>(k);
        return t;
    }
};

WindowSystem& ws() {
    static WindowSystem w;
    return w;
}

uint64_t& resets() {
    static uint64_t n = 0;
    return n;
}

}  // namespace

void ShowScreen(Screen& next) {
    ws().pending = &next;
    if (ws().running) throw HandOver{};
}

void EndProgram(int status) { throw ProgramEnd{status}; }

Screen* CurrentScreen() { return ws().current; }

// Closes the current screen, if there is one. It is no longer current while
// its Form_Unload runs.
static void CloseCurrent() {
    WindowSystem& w = ws();
    if (w.current == nullptr) return;
    Screen* old = w.current;
    w.current = nullptr;
    old->Form_Unload();
}

int RunScreens() {
    WindowSystem& w = ws();
    w.running = true;
    struct Stop {
        ~Stop() { ws().running = false; }
    } stop;
    try {
        while (w.pending != nullptr) {
            Screen* next = w.pending;
            w.pending = nullptr;
            CloseCurrent();
            w.current = next;
            // A key held across the hand-over acts in the new screen only
            // when it is pressed afresh.
            w.carried = w.holders;
            try {
                next->Form_Load();
                if (w.shownHook) w.shownHook(next->Name());
                next->Form_Activate();
            } catch (const HandOver&) {
                continue;
            }
            // An activation that returns by itself leaves the program
            // waiting on a screen that draws nothing more: end there.
            if (w.pending == nullptr) break;
        }
    } catch (const ProgramEnd& end) {
        try {
            CloseCurrent();
        } catch (...) {
        }
        return end.status;
    }
    CloseCurrent();
    return 0;
}

int RunProgram(const std::function<void()>& startup) {
    try {
        if (startup) startup();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return RunScreens();
}

void SetScreenShownHook(std::function<void(const char*)> hook) { ws().shownHook = std::move(hook); }
void SetCloseRequestHook(std::function<void()> hook) { ws().closeHook = std::move(hook); }

void SetInputHook(std::function<bool(const KeyEvent*)> hook) { ws().inputHook = std::move(hook); }
void SetYieldHook(std::function<void()> hook) { ws().yieldHook = std::move(hook); }

void SetSessionHooks(std::function<bool(const KeyEvent&)> filter, std::function<void()> yield) {
    ws().sessionFilter = std::move(filter);
    ws().sessionYield = std::move(yield);
}

void SetKeyTranslation(const std::array<uint8_t, 256>& table) { ws().translation = table; }

void QueueSessionKeyEvent(const KeyEvent& e) {
    if (ws().inputHook && !ws().inputHook(&e)) return;
    ws().queue.push_back(e);
}

void QueueKeyEvent(const KeyEvent& e) {
    WindowSystem& w = ws();
    KeyEvent k = e;
    if (k.source == 0) {
        const uint8_t pressed = e.vk;
        if (e.down) {
            k.vk = w.translation[pressed];
            w.wentDownAs[pressed] = k.vk;
            w.keyboardDown[pressed] = true;
        } else {
            k.vk = w.keyboardDown[pressed] ? w.wentDownAs[pressed] : w.translation[pressed];
            w.keyboardDown[pressed] = false;
        }
        if (k.vk == 0 && pressed != 0) return;
    }
    // A session takes the key as the default table names it.
    if (w.sessionFilter && !w.sessionFilter(k)) return;
    QueueSessionKeyEvent(k);
}

void PumpEvents() {
    if (detail::Backend* b = detail::ActiveBackend()) b->PollEvents();
}

void DoEvents() {
    WindowSystem& w = ws();
    if (w.yieldHook) w.yieldHook();
    if (w.sessionYield) w.sessionYield();
    if (detail::Backend* b = detail::ActiveBackend()) b->PollEvents();
    // Only what is queued now is handled now; a key handler that hands over
    // leaves the rest of the queue to the next screen's first yield.
    size_t n = w.queue.size();
    while (n-- > 0 && !w.queue.empty()) {
        KeyEvent e = w.queue.front();
        w.queue.pop_front();
        const auto mine = static_cast<uint16_t>(1u << (e.source & 15));
        uint16_t& holders = w.holders[e.vk];
        uint16_t& carried = w.carried[e.vk];
        const bool heldByOthers = (holders & ~mine) != 0;
        const bool repeatOfEarlierScreen = (carried & mine) != 0;
        holders = static_cast<uint16_t>(e.down ? (holders | mine) : (holders & ~mine));
        if (!e.down) carried = static_cast<uint16_t>(carried & ~mine);
        if (e.down && !heldByOthers && !repeatOfEarlierScreen && w.current != nullptr) {
            w.keyDownSource = e.source;
            w.current->Form_KeyDown(e.vk, 0);
        }
    }
    double now = ClockSeconds();
    // A copy: a tick may enable or disable timers.
    std::vector<TimerControl*> timers = w.timers;
    for (TimerControl* t : timers) {
        if (std::find(w.timers.begin(), w.timers.end(), t) != w.timers.end()) t->Poll(now);
    }
}

void ForgetKeys() {
    WindowSystem& w = ws();
    w.queue.clear();
    w.holders.fill(0);
    w.carried.fill(0);
}

void GetKeyboardState(std::array<uint8_t, 256>& out) {
    const WindowSystem& w = ws();
    for (size_t k = 0; k < out.size(); ++k) out[k] = w.holders[k] != 0 ? 0x80 : 0x00;
}
bool KeyHeld(uint8_t vk) { return ws().holders[vk] != 0; }
bool KeyHeldBy(uint8_t vk, uint8_t source) { return (ws().holders[vk] & (1u << (source & 15))) != 0; }
uint16_t KeyHolders(uint8_t vk) { return ws().holders[vk]; }
uint8_t KeyDownSource() { return ws().keyDownSource; }

TimerControl::TimerControl() { ws().timers.push_back(this); }
TimerControl::TimerControl(int32_t milliseconds) : interval_(milliseconds) { ws().timers.push_back(this); }
TimerControl::~TimerControl() {
    auto& t = ws().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void TimerControl::Restart() {
    origin_ = ClockSeconds();
    step_ = 1;
}

void TimerControl::SetInterval(int32_t milliseconds) {
    interval_ = milliseconds;
    Restart();
}

void TimerControl::SetEnabled(bool enabled) {
    if (enabled && !enabled_) Restart();
    enabled_ = enabled;
}

bool TimerControl::Poll(double now) {
    if (!enabled_ || interval_ <= 0) return false;
    const double period = interval_ / 1000.0;
    // The clock runs from midnight to midnight: a due time far ahead of now
    // means the day has turned over.
    if (Due() - now > 43200.0) origin_ -= 86400.0;
    // Any other step back of the clock (summer time ending, the clock being
    // set) must not hold the ticks back by as much: a due time is never
    // more than one interval ahead. The grid starts again from there.
    if (Due() - now > period) {
        origin_ = now;
        step_ = 1;
    }
    if (now + 1e-9 < Due()) return false;
    // The next tick is the first point of the grid after now: a late tick
    // keeps the pace, and what was missed is dropped.
    step_ = static_cast<int64_t>(std::floor((now - origin_) / period + 1e-9)) + 1;
    tickDue_ = origin_ + static_cast<double>(step_ - 1) * period;
    if (onTick) onTick();
    return true;
}

uint64_t WindowSystemResets() { return resets(); }

void ResetWindowSystem() {
    WindowSystem& w = ws();
    w.current = nullptr;
    w.pending = nullptr;
    w.running = false;
    w.queue.clear();
    w.holders.fill(0);
    w.carried.fill(0);
    w.translation = WindowSystem::Identity();
    w.keyboardDown.fill(false);
    ++resets();
    w.shownHook = nullptr;
    w.closeHook = nullptr;
    w.inputHook = nullptr;
    w.yieldHook = nullptr;
    w.sessionFilter = nullptr;
    w.sessionYield = nullptr;
}

namespace detail {
void RequestClose() {
    if (ws().inputHook && !ws().inputHook(nullptr)) return;
    if (ws().current != nullptr) ws().current->Form_QueryUnload();
    if (ws().closeHook) ws().closeHook();
}
}  // namespace detail

}  // namespace plat
