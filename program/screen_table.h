// The game's screens by the words --screen takes. This folder stands above
// every game layer, so the frame below never has to know a screen.
#pragma once

#include <string>

#include "platform/window.h"

// The screen for `word` ("title", "menu", "ready", "battle"); the title for
// an empty word. The option parser has already refused any other word.
plat::Screen& FirstScreen(const std::string& word);
