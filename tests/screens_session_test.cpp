// Whole sessions of the real program driven by scripted keys: the title
// gives way to the menu, the menu's changes on both pages, the ready screen
// both ways, the battle, and the save on leaving from the menu.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_support.h"

namespace {

using apptest::CopyGameBitmaps;
using apptest::Json;
using apptest::ParseJson;
using apptest::ReadFile;
using apptest::RunGame;
using apptest::RunResult;
using apptest::TempDir;
using apptest::WriteFile;

// The built game's bitmaps and a settings file with the fastest speed, so
// the title is over in 51 frames.
struct GameData {
    TempDir dir;
    GameData() {
        CopyGameBitmaps(dir);
        WriteFile(dir / "Pyrokit.cfg", "V01L93\r\n 1 \r\nTrue\r\n");
    }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> a{"--headless", "--data-dir", dir.path()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

std::vector<std::string> Screens(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(' ');
        if (at != std::string::npos) out.push_back(line.substr(at + 1));
    }
    return out;
}

TEST(Session, TitleMenuOnBothPagesReadyAndBackThenEscSaves) {
    GameData data;
    TempDir work;
    WriteFile(work / "keys.txt",
              "# the title runs its course (51 frames at speed 1)\n"
              "60 down F1\n60 up F1\n"  // speed 1 -> 20
              "60 down F2\n60 up F2\n"  // sound off
              "60 down F6\n60 up F6\n"  // kick ITEM -> EVER
              "61 down F7\n61 up F7\n"  // page 1
              "62 down F2\n62 up F2\n"  // items MANY -> ALWAYS
              "62 down F3\n62 up F3\n"  // walls MANY -> FULL, then OFF
              "62 down F3\n62 up F3\n"
              "62 down F4\n62 up F4\n"  // strength BABY -> HARD
              "62 down F5\n62 up F5\n"  // blocks RAND30 -> RAND99
              "70 down ENTER\n70 up ENTER\n"
              "80 down ESC\n80 up ESC\n"    // the ready screen's Esc: back to the menu
              "90 down ESC\n90 up ESC\n");  // the menu's: save and quit
    RunResult r =
        RunGame(data.Args({"--input", "keys.txt", "--trace", "trace.txt", "--frames", "200", "--state", "10:title.json",
                           "--state", "65:menu.json", "--state", "85:back.json", "--screenshot", "65:page1.png"}),
                work.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work / "trace.txt"),
              "1 screen R_Title\n52 screen R_Menu\n70 screen R_Ready\n80 screen R_Menu\n90 quit\n");
    EXPECT_EQ(ReadFile(data.dir / "Pyrokit.cfg"), "V01L93\r\n 20 \r\nFalse\r\n");

    Json title = ParseJson(ReadFile(work / "title.json"));
    EXPECT_EQ(title["screen"].str(), "R_Title");
    EXPECT_EQ(title["title"]["FadeStep"].integer(), 72);
    EXPECT_EQ(title["title"]["FadeValue"].integer(), 720);
    EXPECT_FALSE(title["title"]["FadeInDone"].boolean());
    EXPECT_EQ(title["title"]["HoldCount"].integer(), 0);
    EXPECT_FALSE(title.has("menu"));

    Json menu = ParseJson(ReadFile(work / "menu.json"));
    EXPECT_FALSE(menu.has("title"));
    EXPECT_EQ(menu["menu"]["MenuPage"].integer(), 1);
    EXPECT_EQ(menu["menu"]["ItemChoice"].integer(), 4);
    EXPECT_EQ(menu["menu"]["WallChoice"].integer(), 0);
    EXPECT_EQ(menu["menu"]["GlowCounter"].integer(), 14);  // flips 52 to 65
    const Json& s = menu["settings"];
    EXPECT_EQ(s["GameSpeed"].integer(), 20);
    EXPECT_FALSE(s["SoundOn"].boolean());
    EXPECT_EQ(s["KickMode"].integer(), 2);
    EXPECT_EQ(s["StartStrength"].integer(), 0);
    EXPECT_EQ(s["HardWallPattern"].integer(), 5);
    EXPECT_EQ(s["ItemRate"].integer(), 67);  // stored on Enter only
    EXPECT_EQ(s["WallRate"].integer(), 67);

    // Enter stored the rates; the menu comes back on its page.
    Json back = ParseJson(ReadFile(work / "back.json"));
    EXPECT_EQ(back["screen"].str(), "R_Menu");
    EXPECT_EQ(back["settings"]["ItemRate"].integer(), 101);
    EXPECT_EQ(back["settings"]["WallRate"].integer(), 0);
    EXPECT_EQ(back["menu"]["MenuPage"].integer(), 1);
    EXPECT_EQ(back["menu"]["GlowCounter"].integer(), 6);  // flips 80 to 85

    apptest::Picture pic = apptest::ReadPng(work / "page1.png");
    EXPECT_EQ(pic.height, 480);
}

TEST(Session, MenuEnterReadyEnterBattle) {
    GameData data;
    TempDir work;
    WriteFile(work / "keys.txt", "3 down ENTER\n3 up ENTER\n6 down ENTER\n6 up ENTER\n");
    RunResult r = RunGame(data.Args({"--screen", "menu", "--input", "keys.txt", "--trace", "trace.txt", "--frames",
                                     "12", "--state", "12:battle.json", "/R"}),
                          work.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Screens(ReadFile(work / "trace.txt")),
              (std::vector<std::string>{"screen R_Menu", "screen R_Ready", "screen R_Battle"}));
    Json j = ParseJson(ReadFile(work / "battle.json"));
    EXPECT_EQ(j["screen"].str(), "R_Battle");
    EXPECT_EQ(j["settings"]["ScreenTop"].integer(), 0);
    EXPECT_TRUE(j.has("battle"));
    // A --frames end saves nothing.
    EXPECT_EQ(ReadFile(data.dir / "Pyrokit.cfg"), "V01L93\r\n 1 \r\nTrue\r\n");
}

// A key held past the keyboard's repeat delay: its repeats are further
// key-downs with no key-up between them.
std::string Held(const std::string& key, int from, int to) {
    std::string s = std::to_string(from) + " down " + key + "\n";
    for (int f = from + 30; f < to; f += 2) s += std::to_string(f) + " down " + key + "\n";
    return s + std::to_string(to) + " up " + key + "\n";
}

TEST(Session, AHeldKeyActsOnlyOnTheScreenItWasPressedOn) {
    const struct {
        const char* screen;
        std::string keys;
        std::vector<std::string> trace;
        int speed;  // GameSpeed at the end
    } cases[] = {
        // Esc held in a battle leaves it, and the menu stays.
        {"battle", Held("ESC", 5, 95), {"screen R_Battle", "round abandoned", "screen R_Menu"}, 1},
        // Enter held on the menu shows the ready screen, which stays.
        {"menu", Held("ENTER", 3, 93), {"screen R_Menu", "screen R_Ready"}, 1},
        // A fresh press after letting go acts as ever: the ready screen's
        // Esc takes it back to the menu.
        {"menu", Held("ENTER", 3, 40) + Held("ESC", 45, 100), {"screen R_Menu", "screen R_Ready", "screen R_Menu"}, 1},
        // Within one screen the repeats still count: F1 held steps the speed
        // from 1 on the press and at each of its three repeats.
        {"menu", Held("F1", 3, 39), {"screen R_Menu"}, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + ":\n" + c.keys);
        GameData data;
        TempDir work;
        WriteFile(work / "keys.txt", c.keys);
        RunResult r = RunGame(data.Args({"--screen", c.screen, "--seed", "3", "--input", "keys.txt", "--trace",
                                         "trace.txt", "--frames", "130", "--state", "130:end.json"}),
                              work.path());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Screens(ReadFile(work / "trace.txt")), c.trace);
        EXPECT_EQ(ParseJson(ReadFile(work / "end.json"))["settings"]["GameSpeed"].integer(), c.speed);
    }
}

TEST(Session, NoDisplayWithoutHeadlessIsRefused) {
    // Only what this test changes: put back after the run.
    struct Env {
        std::vector<std::pair<std::string, std::string>> saved;
        Env() {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
                if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
                ::unsetenv(name);
            }
        }
        ~Env() {
            for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
        }
    } env;
    GameData data;
    TempDir work;
    RunResult r = RunGame({"--data-dir", data.dir.path(), "--frames", "3"}, work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace
