// The hooks a higher layer sets in a lower one, set in one place: every
// program that runs the game's screens (the game's own main, the tests, the
// soak, the benchmarks, the fuzz targets, the asset tool) calls this once
// before anything runs.
#pragma once

// Sets, in this order:
// - the screen after a round (battle/battle_screen.h): the menu;
// - the demo's checksum source (app/record/demo.h): the battle screen's
//   round while it runs;
// - with network play, the session's step after each flip
//   (app/record/automation.h) and the screen the session screen hands over
//   to once the session starts (screens/net_session.h): the run's first
//   screen (--screen, a demo's, else the title).
void WireGame();
