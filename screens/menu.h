// The settings menu: the hub between rounds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"

plat::Screen& R_Menu();

// The menu's own state. MenuPage, ItemChoice and WallChoice are kept
// between visits; GlowCounter starts again at each one.
struct MenuState {
    int16_t MenuPage = 0;
    uint8_t ItemChoice = 0;
    uint8_t WallChoice = 0;
    int16_t GlowCounter = 0;
};
MenuState& Menu();
// Back to the state of a fresh run (for tests).
void ResetMenuState();

// The value tables the menu steps through.
constexpr uint8_t kRateValues[5] = {0, 33, 50, 67, 101};

// The text of option row k (0-5) of `page`, and whether it is drawn in
// green (else yellow).
std::string OptionRowText(int16_t page, int k);
bool OptionRowGreen(int16_t page, int k);

// While the menu is loaded: its sprite surface (spr_R.bmp with colour 0
// keyed) and the source rectangle its copies share with the tally.
plat::Surface* MenuSprites();
plat::Rect& CapRect();
