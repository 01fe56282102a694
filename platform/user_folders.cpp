/*
 * Builds the settings path afresh from the environment on each call; it neither creates the folder
 * nor checks that it exists.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace plat {

std::string UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/pyrokit";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/pyrokit";
    return {};
}

}  // namespace plat
