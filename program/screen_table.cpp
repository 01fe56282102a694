/*
 * Looks a screen word up in a table of accessor functions and calls only the matching one; a word
 * without a match gives the title.
 */
#include "program/screen_table.h"

#include "battle/battle_screen.h"
#include "screens/menu.h"
#include "screens/ready.h"
#include "screens/title.h"

namespace {

struct ScreenChoice {
    const char* word;
    plat::Screen& (*screen)();
};

const ScreenChoice kScreens[] = {
    {"title", &R_Title},
    {"menu", &R_Menu},
    {"ready", &R_Ready},
    {"battle", &R_Battle},
};

}  // namespace

plat::Screen& FirstScreen(const std::string& word) {
    for (const ScreenChoice& s : kScreens)
        if (word == s.word) return s.screen();
    return R_Title();
}
