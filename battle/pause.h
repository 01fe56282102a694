// The battle's pause: Pause (or P, while no player's keys include it)
// stops the round where it stands, with "PAUSE" over the arena, and a second
// press goes on. Esc still leaves the round; the frames are still shown.
#pragma once

#include <cstdint>

// Besides the Pause key (plat::vk::Pause), the letter that pauses.
constexpr uint8_t kPauseLetter = 'P';

// Every round starts running.
void ResetPause();

// The battle screen's key-down: a pause key turns the pause on or off (it
// counts from the next frame's start); Esc while paused leaves the round
// at once. True when the key was the pause's.
bool PauseKeyDown(int16_t keyCode);

// At the start of a battle frame, after its yield: while paused, shows the
// round as it stood with "PAUSE" over the arena, flips, and answers true
// (the frame then does nothing more); else false. Going on puts the back
// buffer back as the pause found it, so the round goes on exactly where it
// stood.
bool PausedFrame();
// A battle that rolls back keeps its pause with the round (the host's
// Pause is part of each frame's input): it says here whether the frame
// about to be shown is paused.
void SetPaused(bool paused);
