// The web page's back end: the logical screen on the page's canvas through
// SDL's window surface (the page scales the canvas), keys through SDL's
// key events, one suspend per frame (ASYNCIFY) that hands the browser back
// its event loop until the next animation frame. What the page does around
// it (full screen, the key legend, messages, downloads) is web/pre.js and
// web/library.js.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/screenshot.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/key_input.h"
#include "platform/sdl/pacer.h"

// The page's side (web/library.js).
extern "C" {
void pyrokit_wait_frame(double dueMs);
void pyrokit_page_message(const char* caption, const char* text);
void pyrokit_toggle_fullscreen();
int pyrokit_shot_requested();
void pyrokit_download(const char* path, const char* name);
}

namespace plat::detail {
namespace {

// Player 3's bomb key is Ctrl, and Ctrl with player 2's N is a browser's
// new window, which no page can stop. In the page "/" (the key left of the
// right Shift) enters as Ctrl too; the game, its key table and its demos
// still see Ctrl. The page's legend says so.
constexpr int kSlash = 56, kRightCtrl = 228;

double NowMs() { return emscripten_get_now(); }

[[noreturn]] void Fail(const std::string& what) { throw Error(err::Generic, what + ": " + SDL_GetError()); }

class WebBackend final : public Backend {
public:
    explicit WebBackend(const DisplayOptions& o) : pacer_(o.fps) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("the page's canvas cannot be used");
        pads_.Open();
    }

    ~WebBackend() override {
        RestoreMode();
        pads_.Close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Headless() const override { return false; }

    void SetMode(int32_t width, int32_t height) override {
        if (window_ != nullptr && (width != width_ || height != height_)) RestoreMode();
        width_ = width;
        height_ = height;
        if (window_ != nullptr) return;
        // The canvas is the logical screen, pixel for pixel; the page's
        // style sheet scales it crisply to the window at the game's aspect.
        window_ = SDL_CreateWindow("PYROKIT", 0, 0, width, height, 0);
        if (window_ == nullptr) Fail("the page's canvas cannot be used");
        SDL_StopTextInput();
    }

    void RestoreMode() override {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        keys_ = KeyInput{};
    }

    void Present(const uint32_t* pixels, int32_t width, int32_t height) override {
        if (window_ == nullptr) return;
        if (width != width_ || height != height_) SetMode(width, height);
        // The one suspend of a frame: the browser runs its events, the
        // audio and the page, and the game goes on at the next frame due.
        pyrokit_wait_frame(pacer_.Deadline(NowMs() / 1000.0) * 1000.0);
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (s == nullptr) Fail("flip");
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGB888);
        if (src == nullptr) Fail("flip");
        const int copied = SDL_BlitSurface(src, nullptr, s, nullptr);
        SDL_FreeSurface(src);
        if (copied != 0 || SDL_UpdateWindowSurface(window_) != 0) Fail("flip");
    }

    void PollEvents() override {
        bool close = false;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            switch (e.type) {
                case SDL_QUIT: close = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.ReleaseAll();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const SDL_KeyboardEvent& k = e.key;
                    const int scancode = k.keysym.scancode == kSlash ? kRightCtrl : k.keysym.scancode;
                    auto action =
                        keys_.Key(scancode, k.type == SDL_KEYDOWN, k.repeat != 0, (k.keysym.mod & KMOD_ALT) != 0);
                    if (action == KeyInput::Action::ToggleFullscreen) pyrokit_toggle_fullscreen();
                    if (action == KeyInput::Action::Screenshot) Screenshot();
                    break;
                }
                default: pads_.Handle(e); break;
            }
        }
        if (pyrokit_shot_requested() != 0) Screenshot();
        if (close) RequestClose();
    }

    void MessageBox(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        pyrokit_page_message(caption.c_str(), text.c_str());
    }

    double Clock() override { return SystemClockSeconds(); }

private:
    // The screenshot key: the picture goes to the browser's downloads,
    // named as on a desktop. Written whole before the frame goes on: the
    // page has no second thread.
    void Screenshot() {
        const std::vector<uint32_t>& pixels = ShownPixels();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::string name = ScreenshotFileName(local, 0);
        const std::string path = "/tmp/" + name;
        try {
            if (pixels.empty()) throw Error(err::InvalidParams, "nothing shown yet to take a screenshot of");
            WritePng(path, pixels.data(), ShownWidth(), ShownHeight());
            pyrokit_download(path.c_str(), name.c_str());
            std::fprintf(stderr, "pyrokit: screenshot %s (downloaded)\n", name.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pyrokit: no screenshot: %s\n", e.what());
        }
        std::remove(path.c_str());
    }

    Pacer pacer_;
    KeyInput keys_;
    Gamepads pads_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    SDL_Window* window_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeWebBackend(const DisplayOptions& options) { return std::make_unique<WebBackend>(options); }

}  // namespace plat::detail
