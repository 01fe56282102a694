// Closing the window: on the menu, the ready screen and in a battle the
// speed and the sound are kept as Esc on the menu keeps them; on the title
// nothing has changed and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/config.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "platform/backend.h"
#include "platform/random.h"
#include "screens/menu.h"
#include "screens/ready.h"
#include "screens/title.h"
#include "screens_fixture.h"

namespace {

using namespace screens_test;

TEST(CloseWindow, KeepsSpeedAndSoundEverywhereButOnTheTitle) {
    const struct {
        plat::Screen& screen;
        bool saves;
    } cases[] = {{R_Title(), false}, {R_Menu(), true}, {R_Ready(), true}, {R_Battle(), true}};
    const std::filesystem::path cfg = std::filesystem::path(SignedDataDir()) / kConfigFileName;
    plat::SetFixedSeed(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.Name());
        OpenScreens(40);
        // As start-up sets it; the back end reports the close from a yield.
        plat::SetCloseRequestHook([] { QuitGame(); });
        static bool closing;
        closing = false;
        plat::SetYieldHook([] {
            if (closing) plat::detail::RequestClose();
        });
        std::filesystem::remove(cfg);
        GameSpeed = 7;
        SoundOn = False;
        static int flips;
        flips = 0;
        const int status = RunUntilHandOver(c.screen, 10, [](int flip) {
            flips = flip;
            closing = flip == 2;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(flips, 2) << "the close did not end the program at the next yield";
        ASSERT_EQ(std::filesystem::exists(cfg), c.saves);
        if (c.saves) {
            std::ifstream in(cfg, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ConfigFileText(7, False));
            EXPECT_EQ(Primary, nullptr) << "the display was not given back before the save";
        }
        std::filesystem::remove(cfg);
    }
    plat::SetCloseRequestHook(nullptr);
    plat::SetYieldHook(nullptr);
    plat::SetFixedSeed(std::nullopt);
}

}  // namespace
