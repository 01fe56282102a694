/*
 * Registers hooks by address and, with network play, a lambda that reads the run's options when it
 * is called, so a first screen chosen after this still counts.
 */
#include "program/wiring.h"

#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/start/options.h"
#include "battle/battle_screen.h"
#include "program/screen_table.h"
#include "screens/menu.h"
#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#include "screens/net_session.h"
#endif

void WireGame() {
    SetRoundEndScreen(&R_Menu);
    SetDemoChecksumSource(&BattleRoundChecksum);
#ifdef PYROKIT_NET
    SetSessionAfterFlip(&SessionAfterFlip);
    SetSessionNextScreen([]() -> plat::Screen& { return FirstScreen(CurrentRunOptions().screen); });
#endif
}
