/*
 * Answers from the window system's key table, whichever source holds the key.
 */
#include "players/keys.h"

#include "platform/window.h"

bool IsKeyDown(uint8_t vk) { return plat::KeyHeld(vk); }
