// What a game started with raised privileges gives up. The PC speaker's
// ports may be granted through a capability (setcap cap_sys_rawio+ep, see
// docs/sound.md); nothing else of the game needs one, and no library it
// loads may run with it.
#pragma once

#include <string>
#include <vector>

namespace plat {

// True when the kernel started us with raised privileges (a set-user-ID
// program or file capabilities: AT_SECURE).
bool StartedWithRaisedPrivileges();

// The environment cleared to a short list of what the game and its display
// need (docs/sound.md): every other variable, which might name a library or
// a plug-in folder for SDL, a driver or a sound server, is removed; the
// names removed come back. ScrubSecureEnvironment does it only when
// StartedWithRaisedPrivileges, first thing in the process.
std::vector<std::string> ScrubLibraryEnvironment();
void ScrubSecureEnvironment();

// Drops every capability: the effective, permitted, inheritable and
// ambient sets, and the bounding set as far as we may. Port permissions the
// kernel has granted stay. False when the kernel refused the drop.
bool DropCapabilities();

}  // namespace plat
