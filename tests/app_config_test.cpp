// The settings file: what it reads, what it refuses and how, and a save that
// never leaves a broken file.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/startup.h"
#include "app_support.h"
#include "platform/types.h"

namespace {

using apptest::ListDir;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process without root's rights, so that file
// permissions hold as they do for a player. The child's exit status comes
// back; 77 means the rights could not be dropped.
int RunUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
        }
        ::_exit(body());
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

struct BadFile {
    const char* name;
    const char* content;  // null: no file at all
    int32_t number;
    const char* says;     // part of the message
};

const BadFile kBadFiles[] = {
    {"missing", nullptr, 53, "not found"},
    {"empty", "", 62, "line 1"},
    {"tag only", "V01L93\r\n", 62, "line 2"},
    {"speed empty", "V01L93\r\n\r\nTrue\r\n", 13, "line 2"},
    {"speed blanks only", "V01L93\r\n   \r\nTrue\r\n", 13, "line 2"},
    {"speed negative", "V01L93\r\n -1 \r\nTrue\r\n", 6, "line 2"},
    {"speed 256", "V01L93\r\n 256 \r\nTrue\r\n", 6, "outside 0 to 255"},
    {"speed huge", "V01L93\r\n 99999999999999999999 \r\nTrue\r\n", 6, "line 2"},
    {"speed word", "V01L93\r\n fast \r\nTrue\r\n", 13, "\" fast \""},
    {"speed two numbers", "V01L93\r\n 1 2 \r\nTrue\r\n", 13, "line 2"},
    {"speed hex", "V01L93\r\n 0x10 \r\nTrue\r\n", 13, "line 2"},
    {"speed lone sign", "V01L93\r\n - \r\nTrue\r\n", 13, "line 2"},
    {"two lines", "V01L93\r\n 12 \r\n", 62, "line 3"},
    {"sound empty", "V01L93\r\n 12 \r\n\r\n", 13, "line 3"},
    {"sound word", "V01L93\r\n 12 \r\nyes\r\n", 13, "\"yes\""},
    {"sound control bytes", "V01L93\r\n 12 \r\nTr\x01ue\r\n", 13, "\"Tr?ue\""},
};

TEST(ConfigRead, BadFilesGiveTheirErrorNamingTheFile) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Pyrokit.cfg";
        if (c.content != nullptr) WriteFile(path, c.content);
        try {
            ReadConfigFile(path);
            ADD_FAILURE() << "no error";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.number, c.number);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(ConfigRead, AFolderOrAPipeInTheFilesPlaceIsAnAccessError) {
    TempDir dir;
    const std::string folder = dir / "Pyrokit.cfg";
    ::mkdir(folder.c_str(), 0755);
    const std::string pipe = dir / "pipe.cfg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& path : {folder, pipe}) {
        try {
            ReadConfigFile(path);
            ADD_FAILURE() << path << ": no error";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.number, cfgerr::PathAccess);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(ConfigRead, AnUnreadableFileIsAnAccessError) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "Pyrokit.cfg";
    WriteFile(path, "V01L93\r\n 12 \r\nTrue\r\n");
    ::chmod(path.c_str(), 0);
    int status = RunUnprivileged([&] {
        try {
            ReadConfigFile(path);
        } catch (const plat::Error& e) {
            return e.number == cfgerr::PathAccess ? 0 : 1;
        }
        return 2;
    });
    if (status == 77) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(status, 0);
}

struct GoodFile {
    const char* content;
    int speed;
    VBool sound;
};

const GoodFile kGoodFiles[] = {
    {"V01L93\r\n 12 \r\nTrue\r\n", 12, True},
    {"V01L93\n 12 \nTrue\n", 12, True},            // LF alone
    {"V01L93\r\n 7 \r\nFalse\r\n", 7, False},
    {"V01L93\r\n7\r\nFalse\r\n", 7, False},
    {"V01L93\r\n\t7\t\r\nFalse", 7, False},       // tabs, no final line end
    {"V01L93\r\n 0 \r\nTrue\r\n", 0, True},
    {"V01L93\r\n 255 \r\nTrue\r\n", 255, True},
    {"V01L93\r\n 007 \r\nTrue\r\n", 7, True},
    {"V01L93\r\n 12.5 \r\nTrue\r\n", 12, True},   // halves to the even number
    {"V01L93\r\n 13.5 \r\nTrue\r\n", 14, True},
    {"V01L93\r\n 12.51 \r\nTrue\r\n", 13, True},
    {"V01L93\r\n -0.4 \r\nTrue\r\n", 0, True},
    {"V01L93\r\n 10 \r\n true \r\n", 10, True},
    {"V01L93\r\n 10 \r\nFALSE\r\n", 10, False},
    {"V01L93\r\n 10 \r\n0\r\n", 10, False},
    {"V01L93\r\n 10 \r\n-1\r\n", 10, True},
    {"V01L93\r\n 10 \r\n0.25\r\n", 10, True},
    {"V01L93\r\n 10 \r\nTrue\r\nanything at all\r\n", 10, True},
};

TEST(ConfigRead, GoodFiles) {
    for (const GoodFile& c : kGoodFiles) {
        SCOPED_TRACE(c.content);
        TempDir dir;
        WriteFile(dir / "Pyrokit.cfg", c.content);
        ConfigRead r = ReadConfigFile(dir / "Pyrokit.cfg");
        EXPECT_TRUE(r.versionOk);
        EXPECT_EQ(r.gameSpeed, c.speed);
        EXPECT_EQ(r.soundOn, c.sound);
    }
}

TEST(ConfigRead, OnlyTheExactTagIsAccepted) {
    // A wrong tag stops the reading: what follows it is never looked at.
    const char* const tags[] = {"v01l93", "V01L93 ", " V01L93", "V01L94", "V01L9", "V01L93\r",
                                "\xEF\xBB\xBFV01L93", "V01L93\t"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        TempDir dir;
        WriteFile(dir / "Pyrokit.cfg", std::string(tag) + "\r\nnot a number\r\n");
        EXPECT_FALSE(ReadConfigFile(dir / "Pyrokit.cfg").versionOk);
    }
}

TEST(ConfigWrite, TheLinesAsTheGameWritesThem) {
    EXPECT_EQ(ConfigFileText(12, True), "V01L93\r\n 12 \r\nTrue\r\n");
    EXPECT_EQ(ConfigFileText(0, False), "V01L93\r\n 0 \r\nFalse\r\n");
    EXPECT_EQ(ConfigFileText(255, 1), "V01L93\r\n 255 \r\nTrue\r\n");
}

TEST(ConfigWrite, ReadsBackWhatItWrote) {
    const std::pair<int, VBool> cases[] = {{12, True}, {1, False}, {20, True}, {255, False}, {0, True}};
    TempDir dir;
    const std::string path = dir / "Pyrokit.cfg";
    WriteFile(path, "old");
    for (auto [speed, sound] : cases) {
        ASSERT_TRUE(WriteConfigFile(path, uint8_t(speed), sound));
        ConfigRead r = ReadConfigFile(path);
        EXPECT_TRUE(r.versionOk);
        EXPECT_EQ(r.gameSpeed, speed);
        EXPECT_EQ(r.soundOn, sound);
    }
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"Pyrokit.cfg"});
}

TEST(ConfigWrite, KeepsTheFilesPermissionsAndWritesThroughALink) {
    TempDir dir;
    const std::string real = dir / "real.cfg", link = dir / "Pyrokit.cfg";
    WriteFile(real, "old");
    ::chmod(real.c_str(), 0640);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WriteConfigFile(link, 12, True));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFile(real), "V01L93\r\n 12 \r\nTrue\r\n");
}

TEST(ConfigWrite, AProtectedFileOrFolderKeepsTheOldContentsAndNoTempFile) {
    const std::string old = "V01L93\r\n 5 \r\nFalse\r\n";
    struct Case {
        const char* name;
        mode_t fileMode, dirMode;
    };
    for (Case c : {Case{"read-only file", 0444, 0755}, Case{"read-only folder", 0644, 0555}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Pyrokit.cfg";
        WriteFile(path, old);
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(dir.path().c_str(), c.dirMode);
        EXPECT_FALSE(WriteConfigFile(path, 12, True));
        // Without root's rights too: the system itself refuses then.
        int status = RunUnprivileged([&] { return WriteConfigFile(path, 12, True) ? 1 : 0; });
        EXPECT_TRUE(status == 0 || status == 77) << status;
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"Pyrokit.cfg"});
    }
}

TEST(ConfigWrite, NoFileWhereNoneCanBe) {
    TempDir dir;
    ::mkdir((dir / "Pyrokit.cfg").c_str(), 0755);
    EXPECT_FALSE(WriteConfigFile(dir / "Pyrokit.cfg", 12, True));
    EXPECT_FALSE(WriteConfigFile(dir / "no-such-folder/Pyrokit.cfg", 12, True));
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"Pyrokit.cfg"});
    EXPECT_EQ(ListDir(dir / "Pyrokit.cfg"), std::vector<std::string>{});
}

TEST(ConfigPaths, TheUsersCopyOnlyForAReadOnlyGame) {
    struct Case {
        bool writable, userCopy;
        const char* userDir;
        const char *read, *save;
    };
    const Case cases[] = {
        {true, false, "/home/p/.config/pyrokit", "/opt/g/Pyrokit.cfg", "/opt/g/Pyrokit.cfg"},
        {true, true, "/home/p/.config/pyrokit", "/opt/g/Pyrokit.cfg", "/opt/g/Pyrokit.cfg"},
        {false, false, "/home/p/.config/pyrokit", "/opt/g/Pyrokit.cfg", "/home/p/.config/pyrokit/Pyrokit.cfg"},
        {false, true, "/home/p/.config/pyrokit", "/home/p/.config/pyrokit/Pyrokit.cfg",
         "/home/p/.config/pyrokit/Pyrokit.cfg"},
        {false, false, "", "/opt/g/Pyrokit.cfg", "/opt/g/Pyrokit.cfg"},
    };
    for (const Case& c : cases) {
        ConfigPaths p = ResolveConfigPaths("/opt/g", c.writable, c.userDir, c.userCopy);
        EXPECT_EQ(p.read, c.read);
        EXPECT_EQ(p.save, c.save);
    }
}

TEST(ConfigPaths, UserFolderFromTheEnvironment) {
    struct Case {
        const char *xdg, *home, *expected;
    };
    const Case cases[] = {
        {"/x/conf", "/home/p", "/x/conf/pyrokit"},
        {"relative", "/home/p", "/home/p/.config/pyrokit"},  // only an absolute one counts
        {nullptr, "/home/p", "/home/p/.config/pyrokit"},
        {nullptr, nullptr, ""},
    };
    std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr, hadHome = std::getenv("HOME") != nullptr;
    for (const Case& c : cases) {
        c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(UserConfigDir(), c.expected);
    }
    hadXdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    hadHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(ConfigSave, AReadOnlyGameSavesToTheUsersFolder) {
    TempDir game, user;
    ::chmod(game.path().c_str(), 0755);
    ::chmod(user.path().c_str(), 0777);
    const std::string shipped = "V01L93\r\n 10 \r\nTrue\r\n";
    WriteFile(game / "Pyrokit.cfg", shipped);
    ::chmod(game.path().c_str(), 0555);
    const std::string userDir = user / "conf";
    int status = RunUnprivileged([&] {
        ::setenv("XDG_CONFIG_HOME", userDir.c_str(), 1);
        SetProgramDir(game.path());
        if (ConfigPathsForRun().read != game / "Pyrokit.cfg") return 3;
        GameSpeed = 15;
        SoundOn = False;
        if (!SaveConfig()) return 1;
        return ConfigPathsForRun().read == userDir + "/pyrokit/Pyrokit.cfg" ? 0 : 2;
    });
    if (status == 77) GTEST_SKIP() << "cannot drop root's rights here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFile(userDir + "/pyrokit/Pyrokit.cfg"), "V01L93\r\n 15 \r\nFalse\r\n");
    EXPECT_EQ(ReadFile(game / "Pyrokit.cfg"), shipped);
}

TEST(ConfigSave, AWritableGameSavesBesideItself) {
    TempDir game;
    WriteFile(game / "Pyrokit.cfg", "V01L93\r\n 10 \r\nTrue\r\n");
    const std::string before = ProgramDir();
    SetProgramDir(game.path());
    const uint8_t speed = GameSpeed;
    const VBool sound = SoundOn;
    GameSpeed = 3;
    SoundOn = True;
    EXPECT_TRUE(SaveConfig());
    GameSpeed = speed;
    SoundOn = sound;
    SetProgramDir(before);
    EXPECT_EQ(ReadFile(game / "Pyrokit.cfg"), "V01L93\r\n 3 \r\nTrue\r\n");
}

}  // namespace
