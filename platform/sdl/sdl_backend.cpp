// The SDL2 back end: one window showing the logical screen through one
// streaming texture, scaled crisply and letterboxed; keys, close and focus
// from the window; game controllers; vsync or a pacer for the frame rate.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/screenshot.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/key_input.h"
#include "platform/sdl/pacer.h"
#include "platform/signals.h"

namespace plat::detail {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr const char* kNoDisplay = "the display cannot be opened (use --headless to run without one)";
// Some drivers claim vsync and do not wait; with vsync the frames are still
// held to this rate, which a working vsync of 58 to 62 Hz never reaches.
constexpr int kVsyncCeiling = 64;
constexpr const char* kWindowTitle = "PYROKIT";
// How long the window's title tells where a screenshot went.
constexpr double kNoteSeconds = 4.0;

[[noreturn]] void Fail(const std::string& what) { throw Error(err::Generic, what + ": " + SDL_GetError()); }

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SleepUntil(double seconds) {
    using namespace std::chrono;
    std::this_thread::sleep_until(
        steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(seconds))));
}

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(const DisplayOptions& o)
        : scale_(o.scale),
          integerScale_(o.integerScale),
          fullscreen_(o.fullscreen),
          pacer_(o.fps),
          vsyncGuard_(kVsyncCeiling) {
        // Scaling is done by the renderer; it must never smooth the pixels.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(kSubsystems) != 0) Fail(kNoDisplay);
        // With no X or Wayland server SDL falls back to a driver that shows
        // nothing; a game running invisibly is worse than a clear refusal,
        // unless the player chose that driver by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && (asked == nullptr || *asked == 0) &&
            (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
            SDL_QuitSubSystem(kSubsystems);
            throw Error(err::Generic, std::string(kNoDisplay) + ": no X or Wayland display (only SDL's \"" + driver +
                                          "\" driver opened)");
        }
        pads_.Open();
    }

    ~SdlBackend() override {
        RestoreMode();
        pads_.Close();
        // Only what we started: the sound may hold SDL's audio open.
        SDL_QuitSubSystem(kSubsystems);
    }

    bool Headless() const override { return false; }

    void SetMode(int32_t width, int32_t height) override {
        if (window_ != nullptr && (width != width_ || height != height_)) RestoreMode();
        width_ = width;
        height_ = height;
        if (window_ == nullptr) OpenWindow();
        if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) Fail("set display mode");
        if (SDL_RenderSetIntegerScale(renderer_, integerScale_ ? SDL_TRUE : SDL_FALSE) != 0) Fail("set display mode");
        // Smaller than the game's own screen the pixels would be dropped.
        SDL_SetWindowMinimumSize(window_, width, height);
        MakeTexture();
    }

    void SetTitle(const std::string& title) override {
        title_ = title;
        // A screenshot's note keeps the title until its time is up.
        if (window_ != nullptr && noteUntil_ == 0) SDL_SetWindowTitle(window_, title_.c_str());
    }

    void RestoreMode() override {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        keys_ = KeyInput{};
    }

    void Present(const uint32_t* pixels, int32_t width, int32_t height) override {
        if (renderer_ == nullptr) return;
        if (width != width_ || height != height_) SetMode(width, height);
        const bool visible = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
        // A hidden window's vsync may not wait at all (or for ever): pace it.
        Pacer& pacer = vsync_ && visible ? vsyncGuard_ : pacer_;
        double due = pacer.Deadline(SteadySeconds());
        if (due > SteadySeconds()) SleepUntil(due);
        if (!visible) return;
        if (SDL_UpdateTexture(texture_, nullptr, pixels, width * 4) != 0) Fail("flip");
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) Fail("flip");
        SDL_RenderPresent(renderer_);
    }

    void PollEvents() override {
        bool close = false;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            switch (e.type) {
                case SDL_QUIT: close = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.ReleaseAll();
                    if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) ChooseTiming();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const SDL_KeyboardEvent& k = e.key;
                    auto action = keys_.Key(k.keysym.scancode, k.type == SDL_KEYDOWN, k.repeat != 0,
                                            (k.keysym.mod & KMOD_ALT) != 0);
                    if (action == KeyInput::Action::ToggleFullscreen) SetFullscreen(!fullscreen_);
                    if (action == KeyInput::Action::Screenshot) shots_.Take(ShownPixels(), ShownWidth(), ShownHeight());
                    break;
                }
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    if (renderer_ != nullptr) MakeTexture();
                    break;
                default: pads_.Handle(e); break;
            }
        }
        ShowScreenshotNote();
        // Closing the window sends both a window event and a quit: one request.
        if (close) RequestClose();
    }

    void MessageBox(const std::string& caption, const std::string& text) override {
        // Always on stderr too: the box may not be seen, or not be shown at all.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        SDL_Window* parent = window_;
        // A full-screen window would cover the box.
        if (parent != nullptr && fullscreen_) SetFullscreen(false);
        // In a child of ours, so that the box goes with the game when a
        // stop signal ends it, and takes along what SDL starts for it.
        RunInChildUntilStopSignal(
            [&] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), parent); });
    }

    double Clock() override { return SystemClockSeconds(); }

    void SetIcon(std::vector<uint32_t> pixels, int32_t size) override {
        icon_ = std::move(pixels);
        iconSize_ = size;
        ApplyIcon();
    }

private:
    void ApplyIcon() {
        if (window_ == nullptr || icon_.empty()) return;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), iconSize_, iconSize_, 32, iconSize_ * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (s == nullptr) return;  // no icon is no reason to stop the game
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
    }

    // F12's result in the window's title for a few seconds: the shot is
    // written on a thread of its own, so it is asked for at every yield.
    void ShowScreenshotNote() {
        const std::string note = shots_.TakeNote();
        if (window_ == nullptr) return;
        if (!note.empty()) {
            SDL_SetWindowTitle(window_, (title_ + " - " + note).c_str());
            noteUntil_ = SteadySeconds() + kNoteSeconds;
        } else if (noteUntil_ > 0 && SteadySeconds() >= noteUntil_) {
            SDL_SetWindowTitle(window_, title_.c_str());
            noteUntil_ = 0;
        }
    }

    int ChooseScale() const {
        if (scale_ > 0) return scale_;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
            usable.w = mode.w;
            usable.h = mode.h;
        }
        return std::max(1, std::min(usable.w / width_, usable.h / height_));
    }

    void OpenWindow() {
        const int scale = ChooseScale();
        windowedW_ = width_ * scale;
        windowedH_ = height_ * scale;
        int w = windowedW_, h = windowedH_;
        // Full screen is asked of the window manager; where none runs (a
        // bare X session) the window keeps the size it was made with, so it
        // is made as large as the desktop.
        SDL_DisplayMode desktop{};
        if (fullscreen_ && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            w = desktop.w;
            h = desktop.h;
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (window_ == nullptr) Fail("the window cannot be opened");
        noteUntil_ = 0;
        ApplyIcon();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            std::string why = SDL_GetError();
            RestoreMode();
            throw Error(err::Generic, "no renderer for the window: " + why);
        }
        // Keys are keys: no input method may take them for composing text.
        SDL_StopTextInput();
        SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
        ChooseTiming();
    }

    void MakeTexture() {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (texture_ == nullptr) Fail("the screen texture cannot be made");
        // Our pixels carry no alpha (0x00RRGGBB): copy them as they are.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }

    // Vsync paces the game only where it gives about 60 frames a second,
    // the rate all of the game's timing is counted in; anywhere else the
    // pacer holds the rate and vsync is switched off so it cannot fight it.
    void ChooseTiming() {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        SDL_DisplayMode mode{};
        int hz = 0;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
        const bool sixty = hz >= 58 && hz <= 62;
        const bool hasVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        vsync_ = hasVsync && sixty;
        // Where vsync cannot be switched off the pacer still holds the rate;
        // it just also waits for the next vertical blank.
        if (hasVsync && !sixty) SDL_RenderSetVSync(renderer_, 0);
        if (!hasVsync && sixty && SDL_RenderSetVSync(renderer_, 1) == 0) vsync_ = true;
    }

    void SetFullscreen(bool on) {
        if (window_ == nullptr || on == fullscreen_) return;
        if (on) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
        if (!on) {
            // SDL keeps a smallest size asked for while the window was full
            // screen to itself: the window manager is told it only now.
            SDL_SetWindowMinimumSize(window_, width_, height_);
            // Back to the window the player had (or the chosen scale), not
            // to the desktop-sized one a full-screen start was made with.
            SDL_SetWindowSize(window_, windowedW_, windowedH_);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        fullscreen_ = on;
        SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
        ChooseTiming();
    }

    int scale_;
    bool integerScale_;
    bool fullscreen_;
    Pacer pacer_;
    Pacer vsyncGuard_;
    KeyInput keys_;
    ScreenshotTaker shots_;
    Gamepads pads_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int windowedW_ = 0;
    int windowedH_ = 0;
    bool vsync_ = false;
    std::string title_ = kWindowTitle;
    std::vector<uint32_t> icon_;
    int32_t iconSize_ = 0;
    double noteUntil_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const DisplayOptions& options) { return std::make_unique<SdlBackend>(options); }

}  // namespace plat::detail
