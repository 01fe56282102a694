#include "app/net/netstart.h"

#include <cstdio>
#include <set>

#include "app/media/display.h"
#include "app/net/netplay.h"
#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/settings/settings.h"
#include "app/start/options.h"
#include "app/start/startup.h"
#include "platform/display.h"
#include "platform/types.h"
#include "platform/window.h"

namespace {

struct Shots {
    std::set<size_t> written;  // by their place among the run's options
    bool failed = false;
};

Shots& shots() {
    static Shots s;
    return s;
}

}  // namespace

bool BeginSessionRun(std::string& error, int& status) {
    status = 1;
    // Keys pressed on the session screen are this machine's alone: the
    // session starts with none held anywhere.
    plat::ForgetKeys();
    if (!FinishSession(error)) return false;
    status = 2;
    if (!StartAutomation(CurrentRunOptions(), error)) return false;
    // The host sends its settings and height now; a joining machine takes
    // them, and shows the host's height from its first frame on.
    const bool wasShort = ScreenTop == 0;
    const bool shortScreen = SessionShortScreen(wasShort);
    if (shortScreen != wasShort) TakeOverDisplay(shortScreen);
    plat::RestartFrameClock();
    DemoBeforeFirstScreen();
    status = 0;
    return true;
}

void WriteSessionScreenshots(int machinesIn) {
    const std::vector<FrameFile>& asked = CurrentRunOptions().sessionShots;
    for (size_t i = 0; i < asked.size(); ++i) {
        const FrameFile& f = asked[i];
        if (f.frame != machinesIn || shots().written.count(i) != 0) continue;
        shots().written.insert(i);
        try {
            plat::WritePng(f.path, plat::ShownPixels().data(), plat::ShownWidth(), plat::ShownHeight());
        } catch (const plat::Error& e) {
            std::fprintf(stderr, "pyrokit: --session-screenshot %lld:%s: %s\n", static_cast<long long>(f.frame),
                         f.path.c_str(), e.what());
            shots().failed = true;
        }
    }
}

bool SessionScreenshotFailed() { return shots().failed; }
