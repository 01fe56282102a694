/*
 * Tears down the display and program state, then rebuilds them headless and starts a round, so
 * each benchmark begins alike.
 */
#include "bench_battle.h"

#include <filesystem>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/system.h"
#include "app/start/take_over_display.h"
#include "battle/round_setup.h"
#include "platform/display.h"
#include "platform/random.h"

// False when the built game's data is not there.
bool OpenBenchBattle() {
    // Checked before anything is reset, so a false return leaves the current state untouched.
    if (!std::filesystem::exists(std::filesystem::path(PYROKIT_GAME_DIR) / "FONT.bmp")) return false;
    SetProgramDir(PYROKIT_GAME_DIR);
    ReleaseDisplayObjects();
    ResetProgramState();
    SetGameSpeed(12);
    SetStartRoundOptions();
    plat::DisplayOptions o;
    o.headless = true;
    plat::OpenDisplay(o);
    CreateDisplayObject();
    TakeOverDisplay(false);

    // Must come before g_Start, which calls Randomize.
    plat::SetFixedSeed(1);
    g_Start();
    TextFont = plat::FontSpec{"Terminal", 12, true, 255};
    return true;
}
