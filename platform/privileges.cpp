#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace plat {
namespace {

// What a privileged start keeps of its environment: what the game reads
// itself, and what its display, sound server and pictures folder are found
// by. Anything else (a library folder for a decoration plug-in, a driver
// override, a plug-in path of some library we never heard of) is dropped,
// whatever it names. docs/sound.md lists them.
constexpr const char* kKept[] = {
    // the game's own
    "HOME",
    "XDG_CONFIG_HOME",
    "SDL_VIDEODRIVER",
    "SDL_AUDIODRIVER",
    "SDL_GAMECONTROLLERCONFIG",
    // the display and the session's sockets
    "DISPLAY",
    "XAUTHORITY",
    "WAYLAND_DISPLAY",
    "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE",
    "DBUS_SESSION_BUS_ADDRESS",
    // the language and the time
    "LANG",
    "LANGUAGE",
    "TZ",
    // where xdg-user-dir is found
    "PATH",
};
// The locale's categories: LC_ALL, LC_CTYPE, LC_MESSAGES, ...
constexpr const char* kKeptPrefixes[] = {"LC_"};

bool Kept(const std::string& name) {
    for (const char* n : kKept)
        if (name == n) return true;
    for (const char* p : kKeptPrefixes)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace

bool StartedWithRaisedPrivileges() { return ::getauxval(AT_SECURE) != 0; }

std::vector<std::string> ScrubLibraryEnvironment() {
    std::vector<std::string> found;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry = *e;
        const std::string name(entry.substr(0, entry.find('=')));
        if (!Kept(name)) found.push_back(name);
    }
    for (const std::string& name : found) ::unsetenv(name.c_str());
    return found;
}

void ScrubSecureEnvironment() {
    if (StartedWithRaisedPrivileges()) ScrubLibraryEnvironment();
}

bool DropCapabilities() {
    // The bounding set first, while CAP_SETPCAP (if we have it) still counts.
    for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace plat
