// Whether the run plays with settings that are not the player's: a demo's
// playback plays with the recording's settings and keys, and a machine that
// joins a network session takes the host's speed, sound and choices. The
// settings files save neither as the player's own. Demo playback and
// network play say so as they start and stop.
#pragma once

// Between the start and the end of a demo's playback.
bool PlayingDemo();
void SetPlayingDemo(bool playing);

// While in a session that another machine hosts: the menu's and the ready
// screen's choices are the host's, and this machine saves none of them.
bool JoiningSession();
void SetJoiningSession(bool joining);
