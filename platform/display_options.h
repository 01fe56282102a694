// How the display is opened: headless or a window, its size and its clock.
#pragma once

namespace plat {

struct DisplayOptions {
    bool headless = false;
    bool fullscreen = true;     // full-screen desktop; --window turns it off
    int scale = 0;              // window size as a multiple of the logical screen; 0 = choose
    int fps = 60;               // pacer rate when the display gives no usable vsync
    double clockStart = -1;     // headless virtual clock start in seconds since midnight; <0 = 00:00:00
    bool frameClock = false;    // the virtual clock in a window too (demo playback)
    bool integerScale = false;  // whole multiples of the screen only, the rest letterboxed
};

}  // namespace plat
