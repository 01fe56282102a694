// What a display back end supplies. Only platform/ sees this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_options.h"

namespace plat::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Headless() const = 0;
    virtual void SetMode(int32_t width, int32_t height) = 0;
    virtual void RestoreMode() = 0;
    // Shows 0x00RRGGBB pixels of the logical screen; waits or paces.
    virtual void Present(const uint32_t* pixels, int32_t width, int32_t height) = 0;
    // Moves the back end's pending input into the window system's queue
    // (QueueKeyEvent) and reports a closed window (RequestClose).
    virtual void PollEvents() = 0;
    virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
    // The window's icon (SetWindowIcon); a back end without a window keeps none.
    virtual void SetIcon(std::vector<uint32_t> pixels, int32_t size) {
        (void)pixels;
        (void)size;
    }
    virtual double Clock() = 0;     // seconds since midnight
    virtual void RestartClock() {}  // a clock that counts flips starts again
    // The window's title, now or when the window is made.
    virtual void SetTitle(const std::string& title) { (void)title; }
};

std::unique_ptr<Backend> MakeHeadlessBackend(const DisplayOptions& options);
std::unique_ptr<Backend> MakeSdlBackend(const DisplayOptions& options);
// The web build's window: the page's canvas (web/web_backend.cpp).
std::unique_ptr<Backend> MakeWebBackend(const DisplayOptions& options);

Backend* ActiveBackend();  // null until OpenDisplay

// The wall clock in seconds since midnight (local time).
double SystemClockSeconds();

// The player closed the window: runs the close-request hook.
void RequestClose();

}  // namespace plat::detail
