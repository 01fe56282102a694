// The battle as the benchmarks set it up: the game's own data, a headless
// display as start-up leaves it, the default round options and a round
// generated from a fixed seed.
#pragma once

#include <filesystem>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/round_setup.h"
#include "platform/display.h"
#include "platform/random.h"

// False when the built game's data is not there.
inline bool OpenBenchBattle() {
    if (!std::filesystem::exists(std::filesystem::path(PYROKIT_GAME_DIR) / "FONT.bmp")) return false;
    SetProgramDir(PYROKIT_GAME_DIR);
    ReleaseDisplayObjects();
    ResetProgramState();
    GameSpeed = 12;
    SetStartRoundOptions();
    plat::DisplayOptions o;
    o.headless = true;
    plat::OpenDisplay(o);
    CreateDisplayObject();
    TakeOverDisplay(false);

    plat::SetFixedSeed(1);
    g_Start();
    TextFont = plat::FontSpec{"Terminal", 12, true, 255};
    return true;
}
