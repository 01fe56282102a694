// The one keyboard query of the battle, and the keys it asks about.
#pragma once

#include <cstdint>

#include "app/player_keys.h"
#include "platform/keys.h"

// Esc, which leaves a round whoever plays.
constexpr uint8_t kEscapeKey = plat::vk::Escape;

// True while the key is held, as far as the yields have processed the
// keyboard's events. Every call reads the key-state table as it is now.
bool IsKeyDown(uint8_t vk);
