// Start-up's display steps (startup.cpp), which a network session's start
// and the tests take too.
#pragma once

// Start-up's display steps, once the display object exists: exclusive
// level, the 640 x 480 (or, with shortScreen, 640 x 400) mode and ScreenTop,
// the flip chain, the palette, FONT.bmp and the back buffer's drawing state.
// Raises plat::Error like the operations it calls.
void TakeOverDisplay(bool shortScreen);
