// The display device: one window (or none, headless) showing a 640 x 480 or
// 640 x 400 logical 8-bit screen, scaled crisply into whatever the window is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display_options.h"
#include "platform/surface.h"

namespace plat {

// Chooses the back end (SDL2 or headless) and opens the device. No window
// yet: that comes with SetDisplayMode.
void OpenDisplay(const DisplayOptions& options);
bool DisplayIsOpen();
bool DisplayIsHeadless();
// True while ClockSeconds counts flips (headless, or a window's playback)
// rather than the wall clock.
bool ClockIsFrameClock();

// Takes the screen over with a logical size of width x height (8 bits).
void SetDisplayMode(int32_t width, int32_t height);
// Gives the desktop back (closes the window). Safe to call at any time.
void RestoreDisplayMode();
void CloseDisplay();

// Flip: converts the indices of `back` through `palette` (the entries set
// palette entries has uploaded) to 32-bit pixels and presents them; waits
// for vertical blank or paces to DisplayOptions::fps. Headless flips do not
// wait; they advance the virtual clock by 1/60 s.
void Present(const Surface& back, const Palette& palette);

// What the display shows now: 0x00RRGGBB pixels of the logical screen
// (empty before the first flip).
const std::vector<uint32_t>& ShownPixels();
int32_t ShownWidth();
int32_t ShownHeight();

// Writes 0x00RRGGBB pixels as an RGB PNG. Throws plat::Error on failure.
void WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);
// The same with the alpha channel of 0xAARRGGBB pixels kept (icons).
void WritePngRgba(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);

// The window's icon: size x size pixels of 0xAARRGGBB, rows top to bottom.
// Kept for every window the display opens from now on; headless, nothing.
void SetWindowIcon(std::vector<uint32_t> pixels, int32_t size);

// Modal message box with the critical-error icon. Headless, or when no
// window can be shown, the caption and text go to standard error.
void MessageBoxCritical(const std::string& caption, const std::string& text);

// The window's title ("PYROKIT" until set). Kept headless too, where no
// window shows it.
void SetWindowTitle(const std::string& title);
const std::string& WindowTitle();

// Seconds since midnight: the wall clock, or the virtual clock headless.
double ClockSeconds();
// A clock that counts flips starts again from where the run set it, as if
// no flip had been shown yet: a session's frames begin after its screen.
// The wall clock is left alone.
void RestartFrameClock();

}  // namespace plat
