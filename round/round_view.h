// What drawing the live round needs besides the record: the sheets, the
// top-left pixel of the playfield, and the frame-rate banner's clock
// readings, which differ from machine to machine. None of it is part of
// the round's value, and a round advanced without drawing never reads it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/surface.h"

struct RoundView {
    std::unique_ptr<plat::Surface> SpriteSheet;  // spr_R.bmp, colour key 0
    std::unique_ptr<plat::Surface> TileSheet;    // surf_r.bmp, no colour key

    // Top-left pixel of cell (0, 0); round set-up sets the y to ScreenTop.
    int16_t PlayfieldX = 40;
    int16_t PlayfieldY = 0;

    float LastTime = 0;  // clock at the last rate measurement; 0 before the first
    float FramesPerSecond = 0;
};

RoundView& View();
