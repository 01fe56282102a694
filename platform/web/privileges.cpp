// A page runs with no privileges of the machine's to give up: no
// set-user-ID start, no capabilities, no libraries to load, and so no
// variables that would name one.
#include "platform/privileges.h"

namespace plat {

bool StartedWithRaisedPrivileges() { return false; }

std::vector<std::string> ScrubLibraryEnvironment() { return {}; }

void ScrubSecureEnvironment() {}

bool DropCapabilities() { return true; }

}  // namespace plat
