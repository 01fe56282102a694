// The window system: screens with load, activate and key-down events, the
// hand-over between them, the yield with its keyboard-state table, and the
// timer controls that tick inside yields.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

class Screen {
public:
    virtual ~Screen() = default;
    virtual const char* Name() const = 0;  // the form's name, e.g. "R_Title"
    virtual void Form_Load() {}
    // Runs the screen's frame loop; it leaves only through a hand-over
    // (ShowScreen) or the end of the program (EndProgram).
    virtual void Form_Activate() = 0;
    virtual void Form_KeyDown(int16_t keyCode, int16_t shift) {
        (void)keyCode;
        (void)shift;
    }
    // The player closes the window: runs before the close-request hook, so
    // a screen that keeps something on leaving can keep it (and end the
    // program itself).
    virtual void Form_QueryUnload() {}
    // Closing: release what Form_Load made.
    virtual void Form_Unload() {}
};

// Shows `next`. Called before RunScreens it chooses the first screen.
// Called from inside a running screen it hands over at once: the call does
// not return, nothing more of the old screen runs, the old screen is closed
// (Form_Unload), then the next is loaded and activated from the one
// top-level loop, so the stack stays flat however often screens change.
void ShowScreen(Screen& next);

// Ends the program with an exit status. Does not return: unwinds to
// RunScreens, which returns `status`.
[[noreturn]] void EndProgram(int status);

// The top-level loop; returns the exit status given to EndProgram.
// (Exceptions other than the hand-over and the end propagate out.)
int RunScreens();
// Runs `startup` (which may call ShowScreen and EndProgram, as start-up
// does), then RunScreens; returns the exit status.
int RunProgram(const std::function<void()>& startup);
Screen* CurrentScreen();

// Called with the name of every screen as it is activated (for the trace).
void SetScreenShownHook(std::function<void(const char*)> hook);
// Called when the player closes the window, after the current screen's
// Form_QueryUnload.
void SetCloseRequestHook(std::function<void()> hook);

// Queued input events. The back end adds what the player does; an input
// script adds events at the start of their frame.
struct KeyEvent {
    bool down = true;
    uint8_t vk = 0;      // Windows virtual-key code
    uint8_t source = 0;  // who holds the key: 0 the keyboard, 1 to 4 a pad's slot, 5 to 8 a computer player
};
void QueueKeyEvent(const KeyEvent& e);

// What the keyboard's keys become as they come in. Every key event of the
// keyboard (source 0) is turned into table[vk] as it is queued, before the
// input hook sees it: what is recorded and handled is the key it became,
// and 0 drops the event (of any key but 0 itself). A key-up becomes what its key-down became, even
// if the table changed while the key was held. Pads' keys pass as they
// are. Until this is called (and after ResetWindowSystem) every key stays
// itself.
void SetKeyTranslation(const std::array<uint8_t, 256>& table);

// Demo recording and playback see the input where it comes in. The input
// hook is asked about every key event as it is queued, and about every
// close request (null) before that is acted on; false drops it. The yield
// hook runs at the start of every yield, before the back end's events are
// gathered.
void SetInputHook(std::function<bool(const KeyEvent*)> hook);
void SetYieldHook(std::function<void()> hook);

// Network play. The session's filter sees every key event queued through
// QueueKeyEvent before the input hook does; false takes it out of this
// frame (the session sends it and applies it later). The session puts the
// events of every machine in through QueueSessionKeyEvent, which passes the
// filter by and goes through the input hook like any other. The session's
// yield hook runs at the start of every yield, right after the yield hook.
void SetSessionHooks(std::function<bool(const KeyEvent&)> filter, std::function<void()> yield);
void QueueSessionKeyEvent(const KeyEvent& e);
// Drops every key event still queued and lets go of every key held, telling
// no screen: for a session's start, where what was pressed before it is no
// key of the session's (every machine starts with none held).
void ForgetKeys();
// Gathers the back end's events into the queue without handling them: for
// a wait inside a yield that keeps the window answering.
void PumpEvents();

// The yield: gathers the back end's events, then handles every event queued
// so far, in order. Each key event updates the keyboard-state table and a
// key-down goes to the current screen's Form_KeyDown. A key is held while
// any source holds it and let go when the last one lets it go; a key-down
// that finds the key already held by another source is no new press and
// does not reach Form_KeyDown (the keyboard's own repeats still do). A key
// held when the current screen started reaches its Form_KeyDown only once
// it has been let go and pressed again: the repeats of a held key stay with
// the screen it was pressed on (the key-state table still shows it held). A
// due timer fires at most one tick per yield.
void DoEvents();

// While a key-down is handed to Form_KeyDown: who pressed it (0 the
// keyboard, 1 to 4 a pad's slot).
uint8_t KeyDownSource();

// A copy of the 256-entry keyboard-state table: bit 7 set while a key is
// held, as far as the yields have processed events.
void GetKeyboardState(std::array<uint8_t, 256>& out);
bool KeyHeld(uint8_t vk);
// True while `source` (0 the keyboard, 1 to 15 another holder, such as a
// pad's slot or a computer player) holds the key, whoever else holds it too.
bool KeyHeldBy(uint8_t vk, uint8_t source);
// Who holds the key: bit n for source n.
uint16_t KeyHolders(uint8_t vk);

// A timer control of a screen. It ticks inside DoEvents on the display clock.
// It is periodic, as the old window system's timers were: once enabled, its
// ticks fall due at whole intervals from the moment it was enabled or its
// interval set. A tick handled late does not push the later ones back, and
// ticks missed while nothing yielded are dropped, not caught up.
class TimerControl {
public:
    TimerControl();
    explicit TimerControl(int32_t milliseconds);  // disabled, with this interval
    ~TimerControl();
    TimerControl(const TimerControl&) = delete;
    TimerControl& operator=(const TimerControl&) = delete;

    void SetInterval(int32_t milliseconds);  // starts a new grid of due times
    int32_t Interval() const { return interval_; }
    void SetEnabled(bool enabled);  // enabling starts a new grid
    bool Enabled() const { return enabled_; }
    std::function<void()> onTick;

    // Used by DoEvents: fires onTick when due; true if it fired.
    bool Poll(double nowSeconds);
    // Inside onTick: the moment of the clock this tick was due, the last
    // point of the grid that the clock has reached (at or before now).
    double TickDue() const { return tickDue_; }

private:
    void Restart();
    double Due() const { return origin_ + static_cast<double>(step_) * (interval_ / 1000.0); }

    int32_t interval_ = 0;
    bool enabled_ = false;
    // Due times are origin_ + k intervals; step_ is the k of the next one.
    // Kept as a count, not summed, so a long run does not drift off the grid.
    double origin_ = 0;
    int64_t step_ = 1;
    double tickDue_ = 0;
};

// Forgets all state of the window system (screens, queue, key table): for
// tests that run several programs in one process.
void ResetWindowSystem();
// How many times ResetWindowSystem has run: what keeps its own record of
// the queue (the keys the pads hold in it) forgets it when this changes.
uint64_t WindowSystemResets();

}  // namespace plat
