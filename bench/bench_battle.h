// The battle as the benchmarks set it up: the game's own data, a headless
// display as start-up leaves it, the default round options and a round
// generated from a fixed seed.
#pragma once

#include "app/media/display.h"
#include "battle/round_setup.h"

// False when the built game's data is not there.
bool OpenBenchBattle();
