// A computer player's decision for one frame: from what it sees, the keys
// it holds. It reads the view only; its chance comes from its own stream,
// seeded from the round, so a seeded round with computer players repeats.
//
// Strength 1 walks, bombs walls, takes items and leaves the reach of every
// blast it can see coming, taking the fire as it burns now. Strength 2 also
// times its escape against its own pace ("FAST", "STOP", "MAHI" and its
// step wait), keeps off items and modes that hurt it, kicks bombs and drops
// bombs that cut an opponent's way out. Strength 3 also reads how chains
// open the arena and where kicked bombs travel, makes use of "MUTEKI",
// "MEGANTE" and the missile rain, and hunts: it looks a few actions ahead
// for a bomb, or a pair of bombs that blow as one, that leaves an opponent
// no way out.
#pragma once

#include <cstdint>

#include "com/com_view.h"
#include "round/player_input.h"

namespace com {

constexpr int kLevels = 3;

// The key bits of a player's input.
constexpr uint8_t kKeyUp = PlayerInput::Up, kKeyDown = PlayerInput::Down, kKeyLeft = PlayerInput::Left,
                  kKeyRight = PlayerInput::Right, kKeyBomb = PlayerInput::Bomb;
// A step's key is its direction's bit.
static_assert(kKeyUp == 1 << kUp && kKeyDown == 1 << kDown && kKeyLeft == 1 << kLeft && kKeyRight == 1 << kRight,
              "the directions are not in the order of the key bits");

// The keys player `p` (1-4) at strength `level` (1-3) holds this frame.
uint8_t Decide(const ComView& v, int p, int level);

// True when the player acts this frame: its step counter reaches its wait
// (or it is "FAST"). On the other frames its keys do nothing.
bool ActsThisFrame(const ViewMan& m);

}  // namespace com
