// The session screen: while the host waits for its machines, and while a
// joining machine connects and waits for the start, the address and port,
// the join code in large letters, the machines in and their players, and
// Esc to give up. It reads the session as it stands from below
// (SessionLobbyStep) and, once the session starts, hands over to the
// screen the program names.
#pragma once

#include <string>
#include <vector>

#include "app/net/netplay.h"
#include "platform/window.h"

plat::Screen& R_NetSession();

// The screen shown once the session has started; the program sets it, as
// the first screen of its run is the program's to choose.
using SessionNextScreen = plat::Screen& (*)();
void SetSessionNextScreen(SessionNextScreen next);

// The lines of the screen for a look at the session, in the font's own
// characters (capitals: an IPv6 address's hex digits too).
struct SessionPage {
    std::string heading;             // "HOSTING A SESSION", "JOINING A SESSION"
    std::vector<std::string> where;  // the address lines
    std::string code;                // the join code as given
    std::string status;              // "WAITING FOR 1 MORE MACHINE", ...
    struct Row {
        std::string label;         // "1 HOST", "2", ...
        std::vector<int> players;  // 1 to 4
        bool in = false;
    };
    std::vector<Row> rows;
};
SessionPage MakeSessionPage(const SessionLobby& l);
