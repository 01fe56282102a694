// One battle frame: composition in the back buffer and its pieces.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "round/step.h"

// The battle frame after its first yield: the ground and the map, the
// round's step with `in`, then the step's tiles and each player's tile
// and status lines after a yield, each part's sounds before its yield, and
// the banner. Esc found at a player's check ends the frame before that
// player's turn (Abandoned); a round-end ends it after the banner.
FrameResult BltEvents(const FrameInput& in);
// The arena's walls and items.
void DrawMap();

// Every event of `ev` handed on in order: its sounds started when the
// round `s` has the sound on, its tiles drawn.
void HandOnFrameEvents(const RoundState& s, const FrameEvents& ev);
// The events of the frame BltEvents stepped last.
FrameEvents& DrawnFrameEvents();

// The ground of the battle and the screens (DrawBackground).
constexpr uint32_t kBackgroundGreen = plat::Rgb(0, 113, 0);

// The pieces of BltEvents, in the order it runs them.
void DrawBackground();
// The frame rate, measured when the round's count of frames was due at
// the frame's start (every 30 frames).
void MeasureFrameRate(bool due);
void DrawBanner(bool measureDue);

// The rate as "#.00": no integer digits below 1 (".75", ".00").
std::string FormatRate(float framesPerSecond);
// "<PYROKIT V01L93> 640*480*8  speed:60.00/sec" (640*400*8 when ScreenTop is 0).
std::string BannerText(float framesPerSecond, int16_t screenTop);
