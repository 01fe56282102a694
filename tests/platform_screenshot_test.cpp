// The screenshot key's file: its name from the date and time, the folder
// it goes to, and a second shot in the same second beside the first.
#include <gtest/gtest.h>

#include <optional>

#include "app_support.h"
#include "platform/display.h"
#include "platform/screenshot.h"
#include "platform/user_folders.h"

namespace {

// Sets HOME and XDG_CONFIG_HOME for one test and puts them back after.
class UserEnvironment {
public:
    UserEnvironment(const std::string& home, const std::string& config) {
        for (auto& [name, value] : saved_) {
            const char* v = std::getenv(name);
            if (v != nullptr) value = v;
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~UserEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}};
};

std::tm At(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

TEST(Screenshot, NamedByDateAndTimeSortingInOrder) {
    const struct {
        std::tm when;
        int attempt;
        const char* name;
    } cases[] = {
        {At(2026, 12, 20, 12, 48, 54), 0, "pyrokit-2026-12-20_12-48-54.png"},
        {At(2026, 1, 2, 3, 4, 5), 0, "pyrokit-2026-01-02_03-04-05.png"},
        {At(2026, 1, 2, 3, 4, 5), 1, "pyrokit-2026-01-02_03-04-05-2.png"},
        {At(1999, 12, 31, 23, 59, 59), 9, "pyrokit-1999-12-31_23-59-59-10.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::ScreenshotFileName(c.when, c.attempt), c.name);
}

TEST(Screenshot, GoesToThePicturesFolderElseTheConfigurationFolder) {
    const std::string home = "/home/ann", config = "/home/ann/.config/pyrokit";
    const struct {
        const char* answer;
        bool isFolder;
        std::string folder;
    } cases[] = {
        {"/home/ann/Pictures", true, "/home/ann/Pictures"},
        {"/home/ann/Bilder/", true, "/home/ann/Bilder"},
        {"/home/ann/Pictures", false, config},  // named but not made
        {"/home/ann", true, config},            // xdg-user-dir's answer when none is set up
        {"/home/ann/", true, config},
        {"", false, config},         // no xdg-user-dir
        {"Pictures", true, config},  // not an absolute path
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::ChooseScreenshotFolder(c.answer, c.isFolder, home, config), c.folder) << c.answer;
    EXPECT_EQ(plat::ChooseScreenshotFolder("", false, "", ""), "");
}

// The real xdg-user-dir reads the user's user-dirs.dirs.
TEST(Screenshot, AsksXdgUserDirForThePicturesFolder) {
    apptest::TempDir home;
    const std::string config = home / "cfg";
    UserEnvironment env(home.path(), config);
    EXPECT_EQ(plat::ScreenshotFolder(), config + "/pyrokit");  // none set up: it answers HOME
    ::mkdir(config.c_str(), 0755);
    apptest::WriteFile(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(plat::XdgPicturesAnswer(), home / "Bilder");
    EXPECT_EQ(plat::ScreenshotFolder(), config + "/pyrokit");  // named, not made
    ::mkdir((home / "Bilder").c_str(), 0755);
    EXPECT_EQ(plat::ScreenshotFolder(), home / "Bilder");
}

TEST(Screenshot, WritesThePixelsAndNeverReplacesAFile) {
    apptest::TempDir dir;
    const std::string folder = dir / "made/on/the/way";
    const std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    const std::tm when = At(2026, 12, 20, 12, 48, 54);
    const std::string first = plat::SaveScreenshot(folder, when, px, 3, 2);
    const std::string second = plat::SaveScreenshot(folder, when, px, 3, 2);
    EXPECT_EQ(first, folder + "/pyrokit-2026-12-20_12-48-54.png");
    EXPECT_EQ(second, folder + "/pyrokit-2026-12-20_12-48-54-2.png");
    apptest::Picture p = apptest::ReadPng(second);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.At(0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(p.At(2, 1), (std::array<int, 3>{0x12, 0x34, 0x56}));
}

TEST(Screenshot, RefusesWithAClearErrorAndLeavesNothing) {
    apptest::TempDir dir;
    const std::tm when = At(2026, 12, 20, 12, 48, 54);
    EXPECT_THROW(plat::SaveScreenshot("", when, {0}, 1, 1), plat::Error);
    EXPECT_THROW(plat::SaveScreenshot(dir.path(), when, {}, 0, 0), plat::Error);  // nothing shown yet
    apptest::WriteFile(dir / "file", "x");
    EXPECT_THROW(plat::SaveScreenshot(dir / "file", when, {0}, 1, 1), plat::Error);  // not a folder
    EXPECT_EQ(apptest::ListDir(dir.path()), std::vector<std::string>{"file"});
}

// What the window's title tells after F12: the path once the shot is
// written, or why there is none; told once.
TEST(Screenshot, TheTakerTellsWhereTheShotWentOnce) {
    apptest::TempDir home;
    UserEnvironment env(home.path(), home / "cfg");
    std::string first, second;
    {
        plat::ScreenshotTaker taker;
        taker.Take({0x112233}, 1, 1);
        for (int i = 0; i < 2000 && first.empty(); ++i) {
            first = taker.TakeNote();
            if (first.empty()) ::usleep(1000);
        }
        second = taker.TakeNote();
        taker.Take({}, 0, 0);  // nothing shown yet: no file
    }
    const std::string folder = home / "cfg/pyrokit";
    ASSERT_EQ(apptest::ListDir(folder).size(), 1u);
    EXPECT_EQ(first, "screenshot saved to " + folder + "/" + apptest::ListDir(folder)[0]);
    EXPECT_EQ(second, "");
}

}  // namespace
