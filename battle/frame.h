// One battle frame: composition in the back buffer and its pieces.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "round/round_frame.h"

// Composes the whole frame in BackBuffer. A player's Esc ends it at once
// (Abandoned); else Continue.
FrameOutcome BltEvents();
// The arena's walls and items.
void DrawMap();

// The ground of the battle and the screens (DrawBackground).
constexpr uint32_t kBackgroundGreen = plat::Rgb(0, 113, 0);

// The pieces of BltEvents, in the order it runs them (the blink step,
// StepBlink, and the bomb pass, DrawBomb, are the round's).
void DrawBackground();
// Each player's KeyCheck, with its input sampled then, its mode timers and
// tile, and its status lines after a yield.
FrameOutcome DrawPlayers(int pulse);
void MeasureFrameRate();
void DrawBanner();

// The rate as "#.00": no integer digits below 1 (".75", ".00").
std::string FormatRate(float framesPerSecond);
// "<PYROKIT V01L93> 640*480*8  speed:60.00/sec" (640*400*8 when ScreenTop is 0).
std::string BannerText(float framesPerSecond, int16_t screenTop);
