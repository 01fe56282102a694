// The real program under hostile conditions: input that never ends, files
// that are no files, outputs on a full disk, stop signals headless, in a
// window and while the start-up error box is up, and a capability that
// must not outlive the port start.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app_support.h"
#include "platform/privileges.h"
#include "platform/utf8.h"
#include "x_server.h"

namespace {

using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

const char* const kConfig = "V01L93\r\n 12 \r\nTrue\r\n";

// A data folder with the built game's bitmaps and a settings file.
struct GameData {
    TempDir dir;
    explicit GameData(const char* config = kConfig) {
        apptest::CopyGameBitmaps(dir);
        if (config != nullptr) WriteFile(dir / "Pyrokit.cfg", config);
        ::chmod(dir.path().c_str(), 0755);
    }
    std::vector<std::string> Args(std::vector<std::string> more, bool headless = true) const {
        std::vector<std::string> a{headless ? "--headless" : "--window", "--data-dir", dir.path()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

using Game = apptest::RunningGame;

// Waits until `path` holds `text`; false after `seconds`.
bool WaitForText(const std::string& path, const std::string& text, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// For a game in a real window. In a sanitized build its leak check is
// off: the X server's OpenGL driver and D-Bus leave memory behind, from
// modules that are gone before the check could name them. Every other
// sanitizer report still ends the run.
void WindowEnvironment(const std::string& display) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string_view rest = text, line;
    while (NextLine(rest, line)) lines.emplace_back(line);
    return lines;
}

// ---- input that never ends, and files that are no files ----

TEST(HostileInput, ScriptsAndDemosAreReadAsPlainFilesOfAtMost64MiB) {
    TempDir work;
    const std::string fifo = work / "fifo", big = work / "big.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Sparse: 64 MiB and one byte of nothing, at no cost.
    WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), (64 << 20) + 1), 0);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--input", "/dev/zero"}, "/dev/zero: the input script cannot be read (it is not a plain file)"},
        {{"--timedemo", "/dev/zero"}, "/dev/zero: the demo cannot be read (it is not a plain file)"},
        {{"--playdemo", fifo}, "the demo cannot be read (it is not a plain file)"},
        {{"--input", fifo}, "the input script cannot be read (it is not a plain file)"},
        {{"--input", big}, "the input script cannot be read (it is larger than 64 MiB)"},
        {{"--timedemo", big}, "the demo cannot be read (it is larger than 64 MiB)"},
        {{"--input", work.path()}, "the input script cannot be read (it is a folder)"},
    };
    GameData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // Little memory, so an unbounded read fails at once rather than late
        // (not for AddressSanitizer, which reserves far more to start with).
        Game g(data.Args(c.args), work.path(), [] {
#ifndef __SANITIZE_ADDRESS__
            struct rlimit r {
                1u << 30, 1u << 30
            };
            ::setrlimit(RLIMIT_AS, &r);
#endif
        });
        ASSERT_EQ(g.Wait(20), 2) << g.Err();
        EXPECT_NE(g.Err().find(c.says), std::string::npos) << g.Err();
    }
}

// The game's own files in the settings folders: a pyrokit.ini that is no
// plain file is said and passed over, and a controller mapping file past
// the cap of every input is refused unread.
TEST(HostileInput, SettingsAndMappingFilesThatCannotBeUsedAreSaidSo) {
    TempDir work;
    for (const char* kind : {"folder", "fifo", "device"}) {
        SCOPED_TRACE(kind);
        GameData data;
        const std::string ini = data.dir / "pyrokit.ini";
        if (std::string(kind) == "folder") {
            ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);
        }
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
        }
        if (std::string(kind) == "device") {
            ASSERT_EQ(::symlink("/dev/zero", ini.c_str()), 0);
        }
        Game g(data.Args({"--frames", "2"}), work.path());
        ASSERT_EQ(g.Wait(20), 0) << g.Err();
        EXPECT_NE(
            g.Err().find(ini + " cannot be read (not a plain file); the game's own settings stay at their defaults"),
            std::string::npos)
            << g.Err();
    }
    TempDir config;
    ASSERT_EQ(::mkdir((config / "pyrokit").c_str(), 0755), 0);
    const std::string db = config / "pyrokit/gamecontrollerdb.txt";
    WriteFile(db, "");
    ASSERT_EQ(::truncate(db.c_str(), (64 << 20) + 1), 0);  // sparse: no cost
    Game g({"--list-controllers"}, work.path(), [&] {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    });
    ASSERT_EQ(g.Wait(20), 0) << g.Err();
    EXPECT_NE(g.Err().find(db + ": the controller mappings cannot be read: larger than 64 MiB"), std::string::npos)
        << g.Err();
}

TEST(HostileInput, ABitmapThatIsAPipeIsRefusedAtOnce) {
    GameData data;
    TempDir work;
    std::filesystem::remove(data.dir / "FONT.bmp");
    ASSERT_EQ(::mkfifo((data.dir / "FONT.bmp").c_str(), 0644), 0);
    Game g(data.Args({"--frames", "2"}), work.path());
    ASSERT_EQ(g.Wait(20), 1) << g.Err();
    EXPECT_NE(g.Err().find(data.dir / "FONT.bmp: is not a plain file"), std::string::npos) << g.Err();
}

TEST(HostileInput, ControlBytesOfAFileAreEscapedWhenQuotedBack) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J\x07", "\\x1B[2J\\x07"},
        {"tab\there\r", "tab\\x09here\\x0D"},
        {"del\x7f", "del\\x7F"},
        {"lone \x9b csi", "lone \\x9B csi"},
        {"c1 \xc2\x9b as UTF-8", "c1 \\xC2\\x9B as UTF-8"},
        {"caf\xc3\xa9 \xe3\x81\x82 \xf0\x9f\x92\xa3", "caf\xc3\xa9 \xe3\x81\x82 \xf0\x9f\x92\xa3"},  // kept
        {"nbsp \xc2\xa0 stray \xa9 \xe3\x81", "nbsp \xc2\xa0 stray \xa9 \xe3\\x81"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::EscapeControls(c.in), c.out) << c.out;

    // The demo and the script readers quote their lines that way.
    std::vector<ScriptedKey> keys;
    std::string error;
    const std::string evil = std::string("1 down \x1b]0;owned\x07") + std::string("\0x", 2) + "\n";
    EXPECT_FALSE(ParseInputScript(evil, "keys.txt", keys, error));
    EXPECT_EQ(error, "keys.txt:1: unknown key \"\\x1B]0;owned\\x07\\x00x\"");
    // A word of megabytes is quoted as far as Pyrokit.cfg's lines are, cut
    // before a character, never inside one.
    const std::string huge = "1 down " + std::string(39, 'K') + "\xc3\xa9" + std::string(5 << 20, 'K') + "\n";
    EXPECT_FALSE(ParseInputScript(huge, "keys.txt", keys, error));
    EXPECT_EQ(error, "keys.txt:1: unknown key \"" + std::string(39, 'K') + "…\"");
    EXPECT_FALSE(ParseInputScript("1 " + std::string(5 << 20, 'd') + " A\n", "keys.txt", keys, error));
    EXPECT_EQ(error, "keys.txt:1: \"" + std::string(40, 'd') + "…\" is neither down nor up");
    Demo d;
    const std::string demo = std::string("PYROKIT DEMO 1\nclock 0\nheight 480\nscreen t\x9bitle\n");
    EXPECT_FALSE(ParseDemo(demo, "d.txt", d, error));
    EXPECT_EQ(error, "d.txt:4: \"t\\x9Bitle\" is not a screen (title, menu, ready or battle)");
}

// ---- outputs that must not be lost ----

struct OutputCase {
    const char* name;
    std::vector<std::string> args;  // FILE stands for the output's path
    const char* option;             // as the line names it
};

std::vector<std::string> WithPath(std::vector<std::string> args, const std::string& path) {
    for (std::string& a : args)
        if (size_t at = a.find("FILE"); at != std::string::npos) a.replace(at, 4, path);
    return args;
}

const OutputCase kOutputs[] = {
    {"trace", {"--trace", "FILE"}, "--trace"},
    {"record", {"--record", "FILE"}, "--record"},
    {"wav", {"--wav", "FILE"}, "--wav"},
    {"state", {"--state", "2:FILE"}, "--state 2:"},
    {"screenshot", {"--screenshot", "2:FILE"}, "--screenshot 2:"},
};

TEST(LostOutput, AFullDiskIsOneLineNamingTheFileAndStatus1) {
    GameData data;
    TempDir work;
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = WithPath(c.args, "/dev/full");
        args.insert(args.end(), {"--frames", "3"});
        Game g(data.Args(args), work.path());
        ASSERT_EQ(g.Wait(), 1) << g.Err();
        const std::string err = g.Err();
        // The option is named, then the file: "--trace /dev/full", "--state 2:/dev/full".
        EXPECT_NE(err.find(std::string("pyrokit: ") + c.option +
                           (c.option[std::strlen(c.option) - 1] == ':' ? "" : " ") + "/dev/full"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
        EXPECT_EQ(err.find("libpng"), std::string::npos) << err;
        EXPECT_EQ(Lines(err).size(), 1u) << err;
    }
}

TEST(LostOutput, APartialFileIsRemoved) {
    GameData data;
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.name);
        TempDir work;
        std::vector<std::string> args = WithPath(c.args, work / "out");
        args.insert(args.end(), {"--frames", "3"});
        // The size limit stands in for a full disk: each output is larger.
        // Standard error goes through a pipe, which the limit leaves alone.
        Game g(data.Args(args), work.path(), [] {
            int p[2];
            if (::pipe(p) != 0) ::_exit(125);
            if (::fork() == 0) {
                ::close(p[1]);
                char buf[4096];
                for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
                    if (::write(2, buf, static_cast<size_t>(n)) != n) break;
                ::_exit(0);
            }
            ::dup2(p[1], 2);
            ::close(p[0]);
            ::close(p[1]);
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit r {
                10, RLIM_INFINITY
            };
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
        ASSERT_EQ(g.Wait(), 1) << g.Err();
        ASSERT_TRUE(WaitForText(g.ErrPath(), "\n", 5));
        EXPECT_NE(g.Err().find(work / "out"), std::string::npos) << g.Err();
        EXPECT_NE(g.Err().find(std::strerror(EFBIG)), std::string::npos) << g.Err();
        EXPECT_EQ(apptest::ListDir(work.path()), std::vector<std::string>{});
    }
}

// ---- stop signals ----

struct WavSizes {
    size_t file = 0;
    uint32_t riff = 0, data = 0;
};

WavSizes ReadWavSizes(const std::string& path) {
    const std::string b = ReadFile(path);
    WavSizes w;
    w.file = b.size();
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
        return v;
    };
    if (b.size() >= 44) {
        w.riff = u32(4);
        w.data = u32(40);
    }
    return w;
}

TEST(StopSignal, HeadlessTheFrameIsFinishedEveryOutputClosedNothingSaved) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        GameData data;
        TempDir work;
        const auto before = apptest::ListDir(data.dir.path());
        // The menu, where leaving saves: a signal must not.
        Game g(
            data.Args({"--screen", "menu", "--seed", "5", "--trace", "t.txt", "--record", "d.txt", "--wav", "s.wav"}),
            work.path());
        ASSERT_TRUE(WaitForText(work / "t.txt", "screen R_Menu"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(g.pid(), sig);
        ASSERT_EQ(g.Wait(), 128 + sig) << g.Err();

        std::vector<std::string> trace = Lines(ReadFile(work / "t.txt"));
        ASSERT_FALSE(trace.empty());
        EXPECT_NE(trace.back().find(std::string("signal SIG") + sigabbrev_np(sig)), std::string::npos) << trace.back();
        const WavSizes w = ReadWavSizes(work / "s.wav");
        EXPECT_GT(w.data, 0u);
        EXPECT_EQ(w.data, w.file - 44);
        EXPECT_EQ(w.riff, w.file - 8);
        const std::vector<std::string> demo = Lines(ReadFile(work / "d.txt"));
        ASSERT_FALSE(demo.empty());
        EXPECT_EQ(demo.back().rfind("end ", 0), 0u) << demo.back();
        EXPECT_EQ(ReadFile(data.dir / "Pyrokit.cfg"), kConfig);
        EXPECT_EQ(apptest::ListDir(data.dir.path()), before);

        // The demo plays back to the very frame the signal ended.
        Game play(data.Args({"--playdemo", "d.txt", "--trace", "p.txt"}), work.path());
        ASSERT_EQ(play.Wait(), 0) << play.Err();
        std::vector<std::string> played = Lines(ReadFile(work / "p.txt"));
        trace.pop_back();
        EXPECT_EQ(played, std::vector<std::string>(trace.begin(), trace.end()));
    }
}

using apptest::Xserver;

std::vector<pid_t> Children(pid_t pid) {
    std::vector<pid_t> out;
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t c; in >> c;) out.push_back(c);
    return out;
}

TEST(StopSignal, InAWindowTheGameTakesTheQuitPath) {
    Xserver x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb to show a window on";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        GameData data;
        TempDir work;
        const std::string display = x.display();
        Game g(data.Args({"--speaker", "emulated", "--trace", "t.txt", "--scale", "1"}, false), work.path(),
               [&] { WindowEnvironment(display); });
        ASSERT_TRUE(WaitForText(work / "t.txt", "screen R_Title")) << g.Err();
        ::kill(g.pid(), sig);
        ASSERT_EQ(g.Wait(), 128 + sig) << g.Err();
        const std::vector<std::string> trace = Lines(ReadFile(work / "t.txt"));
        ASSERT_FALSE(trace.empty());
        EXPECT_NE(trace.back().find(std::string("signal SIG") + sigabbrev_np(sig)), std::string::npos) << trace.back();
    }
}

TEST(StopSignal, TheStartUpErrorBoxGoesWithTheProgram) {
    Xserver x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb to show the box on";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        GameData data("not a settings file\r\n");
        TempDir work;
        const std::string display = x.display();
        Game g(data.Args({}, false), work.path(), [&] { WindowEnvironment(display); });
        // The box is up once the game has a child showing it.
        std::vector<pid_t> box;
        for (int i = 0; i < 2000 && box.empty(); ++i) {
            box = Children(g.pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(box.empty()) << g.Err();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const pid_t group = ::getpgid(box[0]);
        ::kill(g.pid(), sig);
        ASSERT_EQ(g.Wait(10), 128 + sig) << g.Err();
        // Nothing of the box is left: not its process, nor what it started.
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = ::kill(box[0], 0) != 0 && (group <= 0 || group == ::getpgrp() || ::kill(-group, 0) != 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone);
        if (!gone) {
            ::kill(box[0], SIGKILL);
            if (group > 0 && group != ::getpgrp()) ::kill(-group, SIGKILL);
        }
    }
}

// ---- privileges ----

// The capability lines of /proc/PID/status, or of the probe's report.
std::map<std::string, std::string> CapabilityLines(const std::string& text, const std::string& prefix) {
    std::map<std::string, std::string> caps;
    for (const std::string& line : Lines(text)) {
        if (line.rfind(prefix + "Cap", 0) != 0) continue;
        const std::string rest = line.substr(prefix.size());
        const size_t colon = rest.find(':');
        std::string value = rest.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        caps[rest.substr(0, colon)] = value;
    }
    return caps;
}

TEST(Privileges, EveryCapabilityIsDroppedEvenTheBoundingSetAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root's capabilities to drop";
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!plat::DropCapabilities()) ::_exit(2);
        for (const auto& [name, value] : CapabilityLines(ReadFile("/proc/self/status"), ""))
            if (value != "0000000000000000") ::_exit(1);
        ::_exit(0);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
}

TEST(Privileges, ThePrivilegedEnvironmentIsClearedToItsList) {
    pid_t pid = ::fork();
    if (pid == 0) {
        const char* gone[] = {"SDL_OPENGL_LIBRARY", "SDL_VIDEO_GL_DRIVER", "SDL_VIDEO_EGL_DRIVER", "SDL_DYNAMIC_API",
                              "SDL_GAMECONTROLLERCONFIG_FILE", "LIBGL_DRIVERS_PATH", "__EGL_VENDOR_LIBRARY_FILENAMES",
                              "MESA_LOADER_DRIVER_OVERRIDE", "ALSA_CONFIG_PATH", "PULSE_CLIENTCONFIG",
                              "VK_ICD_FILENAMES", "SPA_PLUGIN_DIR",
                              // what no list of libraries' variables named
                              "LIBDECOR_PLUGIN_DIR", "GIO_EXTRA_MODULES", "PYROKIT_SOME_PLUGIN_PATH"};
        const char* kept[] = {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                              "DISPLAY",         "WAYLAND_DISPLAY",
                              "XDG_RUNTIME_DIR", "HOME",
                              "XDG_CONFIG_HOME", "LANG",
                              "LC_ALL",          "PATH"};
        for (const char* n : gone) ::setenv(n, "/tmp/evil.so", 1);
        for (const char* n : kept) ::setenv(n, "x", 1);
        const std::vector<std::string> removed = plat::ScrubLibraryEnvironment();
        for (const char* n : gone)
            if (std::getenv(n) != nullptr) ::_exit(1);
        for (const char* n : kept)
            if (std::getenv(n) == nullptr) ::_exit(2);
        ::_exit(removed.size() >= std::size(gone) ? 0 : 3);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
}

// The game, its library and data in a folder of their own, as an installed
// copy: `pyrokit` with the port capability, `plain` without, and the probe
// library beside them. The player is nobody.
struct PrivilegedCopy {
    TempDir game;
    std::string skip;  // why the test cannot run here
    PrivilegedCopy() {
        if (::geteuid() != 0) {
            skip = "needs root to set a file capability and run as another user";
            return;
        }
        if (::access("/usr/sbin/setcap", X_OK) != 0) {
            skip = "no setcap (libcap2-bin)";
            return;
        }
        ::chmod(game.path().c_str(), 0755);
        for (const char* f : {"pyrokit", "libportgate.so"}) {
            WriteFile(game / f, ReadFile(std::string(PYROKIT_GAME_DIR) + "/" + f));
            ::chmod((game / f).c_str(), 0755);
        }
        WriteFile(probe(), ReadFile(PYROKIT_CAPPROBE));
        ::chmod(probe().c_str(), 0755);
        WriteFile(game / "plain", ReadFile(game / "pyrokit"));
        ::chmod((game / "plain").c_str(), 0755);
        const std::string setcap = "/usr/sbin/setcap cap_sys_rawio+ep " + game / "pyrokit" + " 2>/dev/null";
        if (std::system(setcap.c_str()) != 0) skip = "this file system takes no file capabilities";
    }
    std::string probe() const { return game / "probe.so"; }
    std::string exe(bool privileged) const { return game / (privileged ? "pyrokit" : "plain"); }
    static void AsNobody() {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    }
};

// Every thread of a running process with its CapEff line: thread id, value.
std::map<std::string, std::string> ThreadCapabilities(pid_t pid) {
    std::map<std::string, std::string> out;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
        const std::map<std::string, std::string> caps = CapabilityLines(ReadFile(t.path() / "status"), "");
        if (caps.count("CapEff") != 0) out[t.path().filename().string()] = caps.at("CapEff");
    }
    return out;
}

// A session in a window, host and joiner both the privileged copy: while
// the title plays, every thread of either (the main one, the network
// thread, SDL's) holds no capability, and the probe named by a decoration
// plug-in folder or SDL's library variables is never loaded.
TEST(Privileges, EveryThreadOfASessionAndAWindowHoldsNoCapability) {
    PrivilegedCopy copy;
    if (!copy.skip.empty()) GTEST_SKIP() << copy.skip;
    Xserver x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb to show a window on";
    GameData data;
    TempDir work;
    ::chmod(work.path().c_str(), 0777);
    ::mkdir((copy.game / "plugins").c_str(), 0755);
    WriteFile(copy.game / "plugins/libdecor-probe.so", ReadFile(copy.probe()));
    ::chmod((copy.game / "plugins/libdecor-probe.so").c_str(), 0755);
    const std::string display = x.display();
    const std::string port = std::to_string(40000 + ::getpid() % 20000);
    auto environment = [&] {
        WindowEnvironment(display);
        ::setenv("LIBDECOR_PLUGIN_DIR", (copy.game / "plugins").c_str(), 1);
        ::setenv("SDL_OPENGL_LIBRARY", copy.probe().c_str(), 1);
        ::setenv("PYROKIT_SOME_PLUGIN_PATH", copy.probe().c_str(), 1);
        PrivilegedCopy::AsNobody();
    };
    Game host(data.Args({"--host", "--port", port, "--code", "c0d3c0d3", "--frames", "600", "--scale", "1", "--trace",
                         work / "host.txt"},
                        false),
              work.path(), environment, copy.exe(true));
    for (int i = 0; i < 2000 && host.Out().find("hosting on UDP port") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(host.Out().find("hosting on UDP port"), std::string::npos) << host.Err();
    Game joiner(data.Args({"--join", "127.0.0.1", "--port", port, "--code", "c0d3c0d3", "--frames", "600", "--trace",
                           work / "joiner.txt"}),
                work.path(), environment, copy.exe(true));
    ASSERT_TRUE(WaitForText(work / "host.txt", "screen R_Title")) << host.Err();
    ASSERT_TRUE(WaitForText(work / "joiner.txt", "screen R_Title")) << joiner.Err();
    for (const Game* g : {&host, &joiner}) {
        const std::map<std::string, std::string> threads = ThreadCapabilities(g->pid());
        EXPECT_GE(threads.size(), 2u) << "no network thread to look at";
        for (const auto& [tid, value] : threads) EXPECT_EQ(value, "0000000000000000") << "thread " << tid;
    }
    ::kill(host.pid(), SIGKILL);
    ::kill(joiner.pid(), SIGKILL);
    host.Wait();
    joiner.Wait();
    EXPECT_EQ(host.Err().find("capprobe"), std::string::npos) << host.Err();
    EXPECT_EQ(joiner.Err().find("capprobe"), std::string::npos) << joiner.Err();
}

// --list-controllers starts SDL's controllers and reads the player's
// mapping file; by then the capability is gone. Its standard output is a
// full pipe, so the listing waits in its write, where the test looks.
TEST(Privileges, TheControllerListHoldsNoCapability) {
    PrivilegedCopy copy;
    if (!copy.skip.empty()) GTEST_SKIP() << copy.skip;
    TempDir config;
    ::chmod(config.path().c_str(), 0755);
    ::mkdir((config / "pyrokit").c_str(), 0755);
    WriteFile(config / "pyrokit/gamecontrollerdb.txt", "# none\n");
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    Game g(
        {"--list-controllers"}, config.path(),
        [&] {
            ::dup2(fds[1], 1);
            ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            ::setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
            PrivilegedCopy::AsNobody();
        },
        copy.exe(true));
    ::close(fds[1]);
    // Waiting in write(2) on standard output: "1 0x1 ..." in its system call.
    const std::string syscall = "/proc/" + std::to_string(g.pid()) + "/syscall";
    bool writing = false;
    for (int i = 0; i < 2000 && !writing; ++i) {
        writing = ReadFile(syscall).rfind("1 0x1 ", 0) == 0;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(writing) << g.Err();
    const std::map<std::string, std::string> threads = ThreadCapabilities(g.pid());
    EXPECT_FALSE(threads.empty());
    for (const auto& [tid, value] : threads) EXPECT_EQ(value, "0000000000000000") << "thread " << tid;
    ::close(fds[0]);
    g.Wait();
}

TEST(Privileges, ALibraryTheEnvironmentNamesNeverRunsWithThePortCapability) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability and run as another user";
    if (::access("/usr/sbin/setcap", X_OK) != 0) GTEST_SKIP() << "no setcap (libcap2-bin)";
    Xserver x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb: SDL loads the OpenGL library only for a window";
    // The game, its library and data in a folder of their own, as an
    // installed copy; the player is nobody, the capability the file's.
    GameData data;
    TempDir game;
    ::chmod(game.path().c_str(), 0755);
    for (const char* f : {"pyrokit", "libportgate.so"}) {
        WriteFile(game / f, ReadFile(std::string(PYROKIT_GAME_DIR) + "/" + f));
        ::chmod((game / f).c_str(), 0755);
    }
    const std::string probe = game / "probe.so";
    WriteFile(probe, ReadFile(PYROKIT_CAPPROBE));
    ::chmod(probe.c_str(), 0755);
    WriteFile(game / "plain", ReadFile(game / "pyrokit"));
    ::chmod((game / "plain").c_str(), 0755);
    const std::string setcap = "/usr/sbin/setcap cap_sys_rawio+ep " + game / "pyrokit" + " 2>/dev/null";
    if (std::system(setcap.c_str()) != 0) GTEST_SKIP() << "this file system takes no file capabilities";

    const std::string display = x.display();
    auto run = [&](const std::string& exe, bool privileged) {
        Game g(
            data.Args({"--frames", "5", "--scale", "1"}, false), game.path(),
            [&] {
                WindowEnvironment(display);
                ::setenv("SDL_OPENGL_LIBRARY", probe.c_str(), 1);
                ::setenv("SDL_VIDEO_GL_DRIVER", probe.c_str(), 1);
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
            },
            exe);
        const std::optional<int> status = g.Wait();
#ifdef __SANITIZE_ADDRESS__
        // A privileged process may not read its own environment, so its
        // sanitizer keeps the leak check the window's drivers fail.
        if (!privileged) {
            EXPECT_EQ(status, 0) << g.Err();
        }
#else
        (void)privileged;
        EXPECT_EQ(status, 0) << g.Err();
#endif
        return CapabilityLines(g.Err(), "capprobe ");
    };
    // Without the capability the probe is loaded: the test sees what SDL loads.
    std::map<std::string, std::string> plain = run(game / "plain", false);
    ASSERT_EQ(plain.count("CapEff"), 1u) << "SDL did not load the named library";
    // With it, the library is not loaded, or it holds nothing.
    for (const auto& [name, value] : run(game / "pyrokit", true)) EXPECT_EQ(value, "0000000000000000") << name;
}

}  // namespace
