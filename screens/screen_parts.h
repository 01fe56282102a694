// Pieces the menu and the ready screen draw alike.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/types.h"

constexpr uint32_t kWhite = plat::Rgb(255, 255, 255);
// The face of the screens' forms: set on the shared text font as the form
// or one of its hidden labels would.
constexpr const char* kFormFace = "ＭＳ ゴシック";

// Key caps of spr_R.bmp.
constexpr plat::Rect kWideCap{0, 128, 70, 150};
constexpr plat::Rect kSmallCap{70, 128, 92, 150};

// The players' names as the menu, its tally and the ready screen draw
// them: bitmap-font colour slot and colour of each.
struct PlayerLabel {
    const char* name;
    int32_t slot;
    uint32_t colour;
};
extern const PlayerLabel kPlayerLabels[4];

// Steps a screen's glow counter through its 22-frame cycle and makes
// palette entry 19 glow with it (entries 0 to 20 go to the display).
void StepGlow(int16_t& counter);
// The colour of entry 19 for a counter value 0 to 21.
uint32_t GlowColour(int16_t counter);

// "ROUND  " and the round number with at least three digits.
std::string RoundHeaderText(int32_t roundNo);
void DrawRoundHeader();

// The two caps of the lower left with "ENT" / "GAME START" and
// "ESC" / "GAME END"; `flags` is the fast copy's, keyed or not.
void DrawLegend(const plat::Surface& sprites, int32_t flags);
