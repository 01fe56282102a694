// The window system: hand-over between screens, the yield and its key
// table, and timers that tick inside yields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace {

class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetWindowSystem(); }
    void TearDown() override {
        plat::ResetWindowSystem();
        plat::CloseDisplay();
    }
};

long ResidentPages() {
    long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident;
}

// Two screens that hand over to each other from their activation.
struct PingPong : plat::Screen {
    const char* name;
    PingPong* other = nullptr;
    static inline long handOvers = 0;
    static inline long limit = 0;
    static inline const void* firstLocal = nullptr;
    static inline long movedLocals = 0;
    static inline long residentAtStart = 0;
    static inline bool ranAfterShow = false;
    long loads = 0, unloads = 0;

    explicit PingPong(const char* n) : name(n) {}
    const char* Name() const override { return name; }
    void Form_Load() override { ++loads; }
    void Form_Unload() override { ++unloads; }
    void Form_Activate() override {
        // The frame itself, not a local's address: AddressSanitizer may
        // move locals off the stack.
        const void* where = __builtin_frame_address(0);
        if (firstLocal == nullptr) firstLocal = where;
        if (where != firstLocal) ++movedLocals;
        if (++handOvers == 1000) residentAtStart = ResidentPages();
        if (handOvers >= limit) plat::EndProgram(7);
        plat::ShowScreen(*other);
        ranAfterShow = true;
    }
};

TEST_F(WindowSystem, HandOverKeepsStackAndMemoryFlat) {
    PingPong a("A"), b("B");
    a.other = &b;
    b.other = &a;
    PingPong::limit = 100000;
    plat::ShowScreen(a);
    EXPECT_EQ(plat::RunScreens(), 7);
    EXPECT_EQ(PingPong::handOvers, 100000);
    EXPECT_EQ(PingPong::movedLocals, 0) << "activation ran deeper on the stack after a hand-over";
    EXPECT_FALSE(PingPong::ranAfterShow);
#if !defined(__SANITIZE_ADDRESS__)
    // (Under AddressSanitizer freed memory is held back on purpose; its own
    // leak check stands in for this bound there.)
    long growthPages = ResidentPages() - PingPong::residentAtStart;
    EXPECT_LT(growthPages * 4096, 1 << 20) << "resident size grew by " << growthPages << " pages";
#endif
    // Every screen shown was loaded once and closed once.
    EXPECT_EQ(a.loads, 50000);
    EXPECT_EQ(b.loads, 50000);
    EXPECT_EQ(a.unloads, a.loads);
    EXPECT_EQ(b.unloads, b.loads);
    EXPECT_EQ(plat::CurrentScreen(), nullptr);
}

// A screen whose frame loop yields and counts frames, recording what it
// sees; a key-down of `handOverKey` shows `next`.
struct Recorder : plat::Screen {
    std::string name;
    plat::Screen* next = nullptr;
    uint8_t handOverKey = 0;
    int stopAfterFrames = -1;
    int frames = 0;
    bool ranAfterShow = false;
    bool unloaded = false;
    std::vector<uint8_t> keyDowns;
    std::vector<bool> heldAtActivation;  // for the keys of `watch`
    std::vector<uint8_t> watch;

    explicit Recorder(std::string n) : name(std::move(n)) {}
    const char* Name() const override { return name.c_str(); }
    void Form_Unload() override { unloaded = true; }
    void Form_Activate() override {
        for (uint8_t k : watch) heldAtActivation.push_back(plat::KeyHeld(k));
        for (;;) {
            plat::DoEvents();
            if (++frames == stopAfterFrames) plat::EndProgram(0);
        }
    }
    void Form_KeyDown(int16_t key, int16_t) override {
        keyDowns.push_back(static_cast<uint8_t>(key));
        if (key == handOverKey && next != nullptr) {
            plat::ShowScreen(*next);
            ranAfterShow = true;
        }
    }
};

TEST_F(WindowSystem, NothingOfTheOldScreenRunsAfterAHandOver) {
    Recorder a("A"), b("B");
    a.next = &b;
    a.handOverKey = 'X';
    b.stopAfterFrames = 1;
    b.watch = {'X', 'Y', 'Z'};
    // Queued together: X hands over, the rest must wait for the next screen.
    plat::QueueKeyEvent({true, 'X'});
    plat::QueueKeyEvent({true, 'Y'});
    plat::QueueKeyEvent({false, 'Y'});
    plat::QueueKeyEvent({true, 'Z'});
    // Queued after the hand-over, before the next screen's first yield.
    plat::SetScreenShownHook([](const char* name) {
        if (std::string(name) == "B") plat::QueueKeyEvent({true, 'W'});
    });
    plat::ShowScreen(a);
    EXPECT_EQ(plat::RunScreens(), 0);

    EXPECT_EQ(a.keyDowns, (std::vector<uint8_t>{'X'}));
    EXPECT_FALSE(a.ranAfterShow);
    EXPECT_EQ(a.frames, 0) << "the old screen finished its frame after handing over";
    EXPECT_TRUE(a.unloaded);
    EXPECT_EQ(b.keyDowns, (std::vector<uint8_t>{'Y', 'Z', 'W'}));
    // The old screen's yield processed X only; the others were not yet seen.
    EXPECT_EQ(b.heldAtActivation, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(plat::KeyHeld('Z'));
    EXPECT_FALSE(plat::KeyHeld('Y'));
}

TEST_F(WindowSystem, AKeyHeldAcrossAHandOverActsThereOnlyWhenPressedAfresh) {
    Recorder a("A"), b("B");
    a.next = &b;
    a.handOverKey = plat::vk::Escape;
    b.stopAfterFrames = 4;
    b.watch = {plat::vk::Escape};
    // Each yield's events, as the keyboard sends them: Esc pressed and held
    // (its repeats are further key-downs), F1 pressed in the same breath
    // and held on the next screen, then Esc let go and pressed again.
    static const std::vector<std::vector<plat::KeyEvent>> script = {
        {{true, plat::vk::Escape}, {true, plat::vk::F1}},  // A: Esc hands over
        {{true, plat::vk::Escape}},                        // B: a repeat of A's Esc
        {{true, plat::vk::Escape}, {true, plat::vk::F1}},  // B: both repeat
        {{false, plat::vk::Escape}, {true, plat::vk::Escape}},
    };
    static size_t yields;
    yields = 0;
    plat::SetYieldHook([] {
        if (yields < script.size())
            for (const plat::KeyEvent& e : script[yields]) plat::QueueKeyEvent(e);
        ++yields;
    });
    plat::ShowScreen(a);
    EXPECT_EQ(plat::RunScreens(), 0);

    EXPECT_EQ(a.keyDowns, (std::vector<uint8_t>{plat::vk::Escape}));
    // F1 was still waiting in the queue at the hand-over: a fresh press of
    // B's, and so are its repeats; Esc's repeats are not, its new press is.
    EXPECT_EQ(b.keyDowns, (std::vector<uint8_t>{plat::vk::F1, plat::vk::F1, plat::vk::Escape}));
    // The key-state table still shows the carried key held.
    EXPECT_EQ(b.heldAtActivation, (std::vector<bool>{true}));
}

TEST_F(WindowSystem, KeyTableChangesOnlyWhenAYieldProcessesTheEvent) {
    std::array<uint8_t, 256> table{};
    auto held = [&](uint8_t vk) {
        plat::GetKeyboardState(table);
        return table[vk];
    };
    plat::QueueKeyEvent({true, plat::vk::Control});
    EXPECT_EQ(held(plat::vk::Control), 0);
    EXPECT_FALSE(plat::KeyHeld(plat::vk::Control));
    plat::DoEvents();
    EXPECT_EQ(held(plat::vk::Control), 0x80);
    plat::QueueKeyEvent({false, plat::vk::Control});
    plat::QueueKeyEvent({true, plat::vk::Up});
    EXPECT_EQ(held(plat::vk::Control), 0x80);
    EXPECT_EQ(held(plat::vk::Up), 0);
    plat::DoEvents();
    EXPECT_EQ(held(plat::vk::Control), 0);
    EXPECT_EQ(held(plat::vk::Up), 0x80);
    // Every other entry stayed as it was.
    for (int k = 0; k < 256; ++k) {
        if (k == plat::vk::Up) continue;
        EXPECT_EQ(table[k], 0) << k;
    }
}

TEST_F(WindowSystem, KeyboardKeysAreTranslatedAsTheyAreQueuedPadsKeysAreNot) {
    std::array<uint8_t, 256> t{};
    for (size_t k = 0; k < t.size(); ++k) t[k] = static_cast<uint8_t>(k);
    t['W'] = 'E';  // a bound key
    t['E'] = 0;    // a default key nobody has
    plat::SetKeyTranslation(t);
    static std::vector<std::string> seen;
    seen.clear();
    plat::SetInputHook([](const plat::KeyEvent* e) {
        seen.push_back(std::to_string(e->down) + ":" + std::to_string(e->vk) + ":" + std::to_string(e->source));
        return true;
    });
    plat::QueueKeyEvent({true, 'W'});
    plat::QueueKeyEvent({true, 'E'});
    plat::QueueKeyEvent({true, 'E', 2});  // a pad holds default keys already
    plat::QueueKeyEvent({true, plat::vk::Escape});
    plat::DoEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"1:69:0", "1:69:2", "1:27:0"}));
    EXPECT_TRUE(plat::KeyHeld('E'));
    EXPECT_FALSE(plat::KeyHeld('W'));
    // The table changes while W is held: its key-up still lets E go (for
    // the keyboard; the pad holds E on).
    plat::SetKeyTranslation(t = {});
    plat::QueueKeyEvent({false, 'W'});
    plat::QueueKeyEvent({false, 'E', 2});
    plat::DoEvents();
    EXPECT_EQ(seen.back(), "0:69:2");
    EXPECT_EQ(seen[seen.size() - 2], "0:69:0");
    EXPECT_FALSE(plat::KeyHeld('E'));
    // After a reset every key is itself again.
    plat::ResetWindowSystem();
    plat::QueueKeyEvent({true, 'W'});
    plat::DoEvents();
    EXPECT_TRUE(plat::KeyHeld('W'));
}

// The headless display's clock moves 1/60 s per flip.
void OpenHeadless() {
    plat::DisplayOptions o;
    o.headless = true;
    o.clockStart = 0;
    plat::OpenDisplay(o);
    plat::SetDisplayMode(8, 8);
}

void Flips(int n) {
    static const plat::Surface back = plat::MakeSurface(8, 8);
    static const plat::Palette palette;
    for (int i = 0; i < n; ++i) plat::Present(back, palette);
}

TEST_F(WindowSystem, DueTimerFiresAtMostOncePerYield) {
    OpenHeadless();
    plat::TimerControl timer;
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    timer.SetInterval(50);
    timer.SetEnabled(true);

    // A second without yielding owes twenty ticks; one yield gives one.
    Flips(60);
    EXPECT_EQ(ticks, 0);
    plat::DoEvents();
    EXPECT_EQ(ticks, 1);
    for (int i = 0; i < 4; ++i) plat::DoEvents();
    EXPECT_EQ(ticks, 1);

    // The battle yields five times a frame: a 50 ms timer ticks every third
    // frame, at frames 3, 6, ... 57 of these 60.
    ticks = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int y = 0; y < 5; ++y) {
            int before = ticks;
            plat::DoEvents();
            EXPECT_LE(ticks - before, 1);
        }
        Flips(1);
    }
    EXPECT_EQ(ticks, 19);

    timer.SetEnabled(false);
    Flips(10);
    plat::DoEvents();
    EXPECT_EQ(ticks, 19);
}

TEST_F(WindowSystem, TimerKeepsItsPaceOverMidnight) {
    // The clock runs from midnight to midnight; a 90 ms timer started just
    // before midnight ticks at the very frames it does at any other time.
    auto tickFrames = [](double clockStart) {
        plat::DisplayOptions o;
        o.headless = true;
        o.clockStart = clockStart;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(8, 8);
        plat::TimerControl timer;
        std::vector<int> frames;
        int frame = 0;
        timer.onTick = [&] { frames.push_back(frame); };
        timer.SetInterval(90);
        timer.SetEnabled(true);
        for (frame = 0; frame < 120; ++frame) {
            plat::DoEvents();
            Flips(1);
        }
        plat::CloseDisplay();
        return frames;
    };
    const std::vector<int> usual = tickFrames(1000.0);
    // 90 ms is 5.4 frames: ticks on the grid of 90 ms, five or six frames apart.
    ASSERT_EQ(usual.size(), 22u);
    EXPECT_EQ(usual.front(), 6);
    for (double start : {86400.0 - 0.5, 86400.0 - 0.05, 86400.0 - 1.0 / 60})
        EXPECT_EQ(tickFrames(start), usual) << "clock started at " << start;
}

}  // namespace

namespace {

TEST_F(WindowSystem, AClockThatStepsBackDelaysATickByNoMoreThanItsInterval) {
    // Seconds since midnight go back an hour when summer time ends (or when
    // the clock is set); the timer control's ticks must not wait that hour.
    for (double back : {3600.0, 600.0, 1.0}) {
        plat::DisplayOptions o;
        o.headless = true;
        o.clockStart = 7200.0;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(8, 8);
        plat::TimerControl timer;
        std::vector<int> frames;
        int frame = 0;
        timer.onTick = [&] { frames.push_back(frame); };
        timer.SetInterval(50);
        timer.SetEnabled(true);

        o.clockStart = 7200.0 - back;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(8, 8);
        for (frame = 1; frame <= 12; ++frame) {
            plat::DoEvents();
            Flips(1);
        }
        plat::CloseDisplay();
        // 50 ms is three frames: at most one interval late, then on pace.
        EXPECT_EQ(frames, (std::vector<int>{4, 7, 10})) << "back by " << back << " s";
    }
}

}  // namespace

namespace {

// Frames (from 0) at which a timer enabled at frame 0 ticks when the loop
// yields `yields` times in each frame for which yieldIn says so.
template <typename YieldIn>
std::vector<int> TickFrames(int32_t interval, int frames, YieldIn yieldIn, int yields = 5) {
    plat::TimerControl timer;
    std::vector<int> at;
    int frame = 0;
    timer.onTick = [&] { at.push_back(frame); };
    timer.SetInterval(interval);
    timer.SetEnabled(true);
    for (frame = 0; frame < frames; ++frame) {
        if (yieldIn(frame))
            for (int y = 0; y < yields; ++y) plat::DoEvents();
        Flips(1);
    }
    return at;
}

TEST_F(WindowSystem, TimerTicksOnTheGridOfItsInterval) {
    OpenHeadless();
    auto always = [](int) { return true; };
    // 90 ms at sixty frames a second: 5.4 frames on average, not 6.
    EXPECT_EQ(TickFrames(90, 60, always), (std::vector<int>{6, 11, 17, 22, 27, 33, 38, 44, 49, 54}));
    // Yielding only in even frames, a 50 ms timer (due at frames 3, 6, 9,
    // ...) is late at 4, yet the next is still due at 6, not at 7.
    auto even = [](int f) { return f % 2 == 0; };
    EXPECT_EQ(TickFrames(50, 20, even), (std::vector<int>{4, 6, 10, 12, 16, 18}));
    // A long wait owes many ticks: one comes, the next is on the grid after it.
    auto gap = [](int f) { return f == 0 || f >= 20; };
    EXPECT_EQ(TickFrames(50, 30, gap), (std::vector<int>{20, 21, 24, 27}));
}

TEST_F(WindowSystem, SettingTheIntervalStartsANewGrid) {
    OpenHeadless();
    plat::TimerControl timer(50);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 50);
    std::vector<int> at;
    int frame = 0;
    timer.onTick = [&] { at.push_back(frame); };
    timer.SetEnabled(true);
    for (frame = 0; frame < 16; ++frame) {
        if (frame == 4) timer.SetInterval(50);  // between the ticks of frames 3 and 6
        plat::DoEvents();
        Flips(1);
    }
    EXPECT_EQ(at, (std::vector<int>{3, 7, 10, 13}));
}

}  // namespace
