// Leaving the game with the settings kept (startup.cpp); the ends that
// save nothing are app/start/ending.h's.
#pragma once

// Leaving with the settings kept: Esc on the menu, and closing the window
// on the menu, the ready screen or in a battle. Gives the display back,
// saves Pyrokit.cfg (SaveConfigBeforeQuit: never in a demo playback, a
// failed save one line on standard error), then QuitGame.
[[noreturn]] void SaveAndQuit();
