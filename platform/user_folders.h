// The user's own folders on a desktop: where settings and pictures go.
#pragma once

#include <string>

namespace plat {

// $XDG_CONFIG_HOME/pyrokit (an absolute XDG_CONFIG_HOME only), else
// $HOME/.config/pyrokit; empty if neither is set.
std::string UserConfigDir();

// What `xdg-user-dir PICTURES` answers (its first line), run as a program
// of the PATH with no shell between; empty when it cannot be run, fails or
// answers nothing.
std::string XdgPicturesAnswer();

}  // namespace plat
