// The title screen: the fading block letters, the picture and the credits,
// then the hold, then the settings menu.
#pragma once

#include <cstdint>

#include "platform/window.h"

plat::Screen& R_Title();

// The fade's state, set afresh each time the title is activated.
struct TitleState {
    uint8_t FadeStep = 0;
    int32_t FadeValue = 0;
    bool FadeInDone = false;
    bool FadeOutDone = false;
    bool Finished = false;
    int32_t HoldCount = 0;  // hold frames drawn so far
};
const TitleState& TitleFadeState();

// FadeStep for a GameSpeed: 8 - (speed - 10) from 10 up, -8 x (speed - 10)
// below; 1 for the slow speeds 17 to 255, where the formula gives 0 or
// wraps to a step that would rush the whole fade.
uint8_t FadeStepFor(uint8_t gameSpeed);

// The colour of a FadeValue in one of the four bands 0 to 1023; false
// outside them.
bool FadeBandColour(int32_t v, uint32_t& colour);

// One frame of the fade: the three phases in their order. `fore` is the
// block letters' colour; a frame that sets none leaves it as it was.
void StepFade(TitleState& s, uint32_t& fore);
