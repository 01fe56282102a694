// The settings file: what it reads, what it refuses and how, and a save that
// never leaves a broken file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/start/config.h"
#include "app/start/startup.h"
#include "app_support.h"
#include "platform/types.h"

namespace {

using apptest::ListDir;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

// The customary uid of the nobody user on Linux. It serves both as the account without rights and
// as the "other user" who owns links and files, and its number is used as the group id too.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process without root's rights, so that file
// permissions hold as they do for a player. The child's exit status comes
// back; 77 means the rights could not be dropped.
int RunUnprivileged(const std::function<int()>& body) {
    // The body runs in the child, so whatever it changes in globals, environment or limits is gone
    // when it ends. A failed expectation there would not reach the parent's test result either,
    // which is why bodies report through their return value; that value must not be 77.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            // The order matters: dropping the groups and changing the gid both need root's rights,
            // so setuid comes last. When the tests don't run as root, the body runs under the
            // current user.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
        }
        ::_exit(body());
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    // -1 stands for a child that did not exit by itself, for instance one killed by a signal, and
    // equals none of the statuses the tests expect.
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

// One file that must be refused. In the table 53 goes with a missing file, 62 with a file that
// ends before the line sought, 6 with a number out of range and 13 with text that can't be read as
// the value.
struct BadFile {
    const char* name;
    const char* content;  // null: no file at all
    int32_t number;
    const char* says;  // part of the message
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
    {"sound control bytes", "V01L93\r\n 12 \r\nTr\x01ue\r\n", 13, "\"Tr\\x01ue\""},
    {"sound escape and C1", "V01L93\r\n 12 \r\n\x1b[2J\x7f\x9b\xc2\x9b\r\n", 13, "\"\\x1B[2J\\x7F\\x9B\\xC2\\x9B\""},
};

TEST(ConfigRead, BadFilesGiveTheirErrorNamingTheFile) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so the "missing" row really finds nothing and no row sees the
        // file of the one before.
        TempDir dir;
        const std::string path = dir / "Pyrokit.cfg";
        if (c.content != nullptr) WriteFile(path, c.content);
        try {
            ReadConfigFile(path);
            // Reached when nothing was thrown. An exception of another type isn't caught here and
            // fails the test through the framework.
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
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. A reader that just opened the path would hang this test, so the kind of file has
    // to be found out without waiting.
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
    // The folder is opened to other users below, so that the child can reach the file and the
    // refusal comes from the file's own mode 0. A child is needed because root may read a file
    // whatever its mode.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "Pyrokit.cfg";
    WriteFile(path, "V01L93\r\n 12 \r\nTrue\r\n");
    ::chmod(path.c_str(), 0);
    int status = RunUnprivileged([&] {
        try {
            ReadConfigFile(path);
        } catch (const plat::Error& e) {
            // 0 is the expected error, 1 an error with another number and 2 no error at all.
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

// The speed is rounded before its range matters: -0.4 is accepted as 0, while -1 in the table of
// bad files is refused. The sound line takes True or False without regard to case, or a number,
// where anything but zero counts as True, even 0.25. Lines after the third are ignored.
const GoodFile kGoodFiles[] = {
    {"V01L93\r\n 12 \r\nTrue\r\n", 12, True},
    {"V01L93\n 12 \nTrue\n", 12, True},  // LF alone
    {"V01L93\r\n 7 \r\nFalse\r\n", 7, False},
    {"V01L93\r\n7\r\nFalse\r\n", 7, False},
    {"V01L93\r\n\t7\t\r\nFalse", 7, False},  // tabs, no final line end
    {"V01L93\r\n 0 \r\nTrue\r\n", 0, True},
    {"V01L93\r\n 255 \r\nTrue\r\n", 255, True},
    {"V01L93\r\n 007 \r\nTrue\r\n", 7, True},
    {"V01L93\r\n 12.5 \r\nTrue\r\n", 12, True},  // halves to the even number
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
    const char* const tags[] = {"v01l93",  "V01L93 ", " V01L93", "V01L94", "V01L9", "V01L93\r", "\xEF\xBB\xBFV01L93",
                                "V01L93\t"};
    // The second line would raise error 13 if it were read, so a plain return with versionOk false
    // shows that the reading stopped at the tag. "V01L93\r" puts two carriage returns before the
    // line feed, and just one of them belongs to the line end.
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
    // A plain 1 is written as True as well, so the text depends on the flag being non-zero and not
    // on its exact value.
    EXPECT_EQ(ConfigFileText(255, 1), "V01L93\r\n 255 \r\nTrue\r\n");
}

TEST(ConfigWrite, ReadsBackWhatItWrote) {
    const std::pair<int, VBool> cases[] = {{12, True}, {1, False}, {20, True}, {255, False}, {0, True}};
    TempDir dir;
    const std::string path = dir / "Pyrokit.cfg";
    // The first save replaces a file that is no valid settings file, so a save must not depend on
    // what it finds. The later cases overwrite one another, and a longer text such as 255 with
    // False must leave nothing behind when 0 with True follows.
    WriteFile(path, "old");
    for (auto [speed, sound] : cases) {
        ASSERT_TRUE(WriteConfigFile(path, uint8_t(speed), sound));
        ConfigRead r = ReadConfigFile(path);
        EXPECT_TRUE(r.versionOk);
        EXPECT_EQ(r.gameSpeed, speed);
        EXPECT_EQ(r.soundOn, sound);
    }
    // The listing would show a temporary file that outlived any of the five saves.
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"Pyrokit.cfg"});
}

TEST(ConfigWrite, KeepsTheFilesPermissionsAndWritesThroughALink) {
    TempDir dir;
    const std::string real = dir / "real.cfg", link = dir / "Pyrokit.cfg";
    WriteFile(real, "old");
    ::chmod(real.c_str(), 0640);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WriteConfigFile(link, 12, True));
    // lstat looks at the link itself and stat at the file behind it. Renaming a new file over the
    // link's name would leave a plain file there and "old" in the target, so the save has to work
    // on the resolved path.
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
    // Renaming over a file asks for write permission on the folder and not on the file, so the
    // read-only file is refused just when the save checks the file's own mode.
    for (Case c : {Case{"read-only file", 0444, 0755}, Case{"read-only folder", 0644, 0555}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Pyrokit.cfg";
        WriteFile(path, old);
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(dir.path().c_str(), c.dirMode);
        // Root normally passes over permission bits, so under root this refusal has to come from
        // the save's own look at the modes.
        EXPECT_FALSE(WriteConfigFile(path, 12, True));
        // Without root's rights too: the system itself refuses then.
        int status = RunUnprivileged([&] { return WriteConfigFile(path, 12, True) ? 1 : 0; });
        // The child returns 1 when the save went through, so 0 means refused; 77 is let pass
        // because the check in this process has already run. The folder is made writable again
        // afterwards so that it can be cleared.
        EXPECT_TRUE(status == 0 || status == 77) << status;
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"Pyrokit.cfg"});
    }
}

// The first name is taken by a folder, and the second lies in a folder that doesn't exist. The
// listings show that the save neither creates the missing parent nor drops a temporary file beside
// or inside the folder that is there.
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
    // A writable game ignores the user's copy even when there is one. A read-only game saves to
    // the user's folder and reads from it once a copy exists, and until then reads the shipped
    // file. Without a user folder both paths fall back to the game's own.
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
    // The values are copied because setenv and unsetenv may invalidate the pointer getenv
    // returned. The two flags tell an unset variable from an empty one, so that each is put back
    // as it was.
    std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr, hadHome = std::getenv("HOME") != nullptr;
    for (const Case& c : cases) {
        c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        // EXPECT and not ASSERT: an early return would skip the lines that restore the environment
        // for the tests that follow.
        EXPECT_EQ(UserConfigDir(), c.expected);
    }
    hadXdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    hadHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(ConfigSave, AReadOnlyGameSavesToTheUsersFolder) {
    // The user's folder is opened to everyone so that the child, running as another user, can
    // create folders in it. The game's folder becomes read-only after the shipped file has been
    // written.
    TempDir game, user;
    ::chmod(game.path().c_str(), 0755);
    ::chmod(user.path().c_str(), 0777);
    const std::string shipped = "V01L93\r\n 10 \r\nTrue\r\n";
    WriteFile(game / "Pyrokit.cfg", shipped);
    ::chmod(game.path().c_str(), 0555);
    // This folder doesn't exist yet, so the save has to create both it and the pyrokit folder
    // below it.
    const std::string userDir = user / "conf";
    int status = RunUnprivileged([&] {
        ::setenv("XDG_CONFIG_HOME", userDir.c_str(), 1);
        SetProgramDir(game.path());
        // The statuses tell the steps apart: 3 means the shipped file wasn't the one to read at
        // first, 1 that the save failed, and 2 that the new copy wasn't picked up afterwards.
        if (ConfigPathsForRun().read != game / "Pyrokit.cfg") return 3;
        GameSpeed = 15;
        SoundOn = False;
        if (!SaveConfig()) return 1;
        // The same call must now give another answer, because the save has just created the user's
        // copy.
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
    // This test runs in the test process itself, so the program folder and both settings are kept
    // and put back. The check on SaveConfig doesn't stop the test, so the restoring lines run even
    // when the save fails.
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

// ---- links, modes, left-overs and the reasons of a failed save ----

struct LinkCase {
    const char* name;
    uid_t linkOwner, targetOwner;  // 0: ours (the test runs as root or as itself)
    bool followed;
};

TEST(ConfigWrite, ALinkIsFollowedOnlyWhenItAndItsTargetAreOurs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    const LinkCase cases[] = {
        {"ours to ours (dotfiles)", 0, 0, true},
        {"another user's link", kNobody, 0, false},
        {"our link to another user's file", 0, kNobody, false},
    };
    const std::string old = "V01L93\r\n 5 \r\nFalse\r\n";
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "target.cfg", link = dir / "Pyrokit.cfg";
        WriteFile(target, old);
        ASSERT_EQ(::chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
        // The target is relative and is resolved from the link's own folder, so the link works
        // wherever the temporary folder lies.
        ASSERT_EQ(::symlink("target.cfg", link.c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it and change the target
        // a second time.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string why;
        EXPECT_EQ(WriteConfigFile(link, 12, True, why), c.followed) << why;
        // A refused save leaves the target at speed 5, and the link must still be a link whether
        // the save was refused or not.
        EXPECT_EQ(ReadFile(target), c.followed ? "V01L93\r\n 12 \r\nTrue\r\n" : old);
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        if (!c.followed) {
            EXPECT_NE(why.find("another user"), std::string::npos) << why;
        }
        EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"Pyrokit.cfg", "target.cfg"}));
    }
}

TEST(ConfigWrite, ALinkPlantedBetweenTheReadAndTheSaveIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    TempDir dir, elsewhere;
    const std::string path = dir / "Pyrokit.cfg", victim = elsewhere / "victim";
    const std::string secret = "not the settings\n";
    WriteFile(victim, secret);
    WriteFile(path, "V01L93\r\n 5 \r\nFalse\r\n");
    // The read succeeds while the name is still a plain file, so the save can't rely on what was
    // found then and has to look again.
    ASSERT_TRUE(ReadConfigFile(path).versionOk);
    // Another user swaps the file for a link to the victim: the save is refused.
    const std::string planted = dir / "planted";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
    // rename puts the link in the file's place in one step, with no moment at which the name is
    // missing.
    ASSERT_EQ(::rename(planted.c_str(), path.c_str()), 0);
    std::string why;
    EXPECT_FALSE(WriteConfigFile(path, 12, True, why));
    EXPECT_NE(why.find("link"), std::string::npos) << why;
    EXPECT_EQ(ReadFile(victim), secret);

    // The swap going on while the game saves: file, link, file, ... Whatever
    // the save finds, the victim is never written.
    WriteFile(dir / "file", "V01L93\r\n 5 \r\nFalse\r\n");
    // The settings name still holds the first planted link, so the swapping starts with two links
    // and one plain file going round the three names.
    ASSERT_EQ(::symlink(victim.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::lchown((dir / "link").c_str(), kNobody, kNobody), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Both names swap with the settings file by turns (renameat2 exchange).
        for (int i = 0; !stop; ++i)
            ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (dir / (i % 2 ? "file" : "link")).c_str(), RENAME_EXCHANGE);
    });
    // No fatal check may stand between starting the thread and joining it: leaving the test with
    // the thread still joinable would end the whole program.
    int saved = 0;
    // How many saves succeed depends on timing, so the count is recorded and not checked; what
    // must hold is that the victim's text is unchanged.
    for (int i = 0; i < 400; ++i) saved += WriteConfigFile(path, 12, True) ? 1 : 0;
    stop = true;
    swapper.join();
    EXPECT_EQ(ReadFile(victim), secret);
    std::error_code ec;
    // Names starting with ".Pyrokit.cfg." are the saves' temporary files; rfind with position 0
    // tests the beginning of the name alone. Refused saves have to clean up after themselves too.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".Pyrokit.cfg.", 0), std::string::npos) << e.path();
    RecordProperty("saves", saved);
}

TEST(ConfigWrite, ANewFileHasTheUmasksModeAndAReplacedOneKeepsItsOwn) {
    struct Case {
        mode_t umask, before;  // before 0: no file yet
        mode_t after;
    };
    // A new file gets 0666 without the umask's bits: 022 gives 0644 and 002 gives 0664. In the
    // fourth case a new file would get 0600, but the replaced one keeps its 0640.
    const Case cases[] = {{022, 0, 0644}, {077, 0, 0600}, {002, 0, 0664}, {077, 0640, 0640}, {022, 0600, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        TempDir dir;
        const std::string path = dir / "Pyrokit.cfg";
        if (c.before != 0) {
            WriteFile(path, "old");
            ::chmod(path.c_str(), c.before);
        }
        // The umask belongs to the whole process, so it is put back before the ASSERT, which could
        // leave the test early.
        const mode_t saved = ::umask(c.umask);
        const bool ok = WriteConfigFile(path, 12, True);
        ::umask(saved);
        ASSERT_TRUE(ok);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
}

TEST(ConfigWrite, AFailedSaveSaysWhy) {
    TempDir dir;
    ::mkdir((dir / "Pyrokit.cfg").c_str(), 0755);
    std::string why;
    EXPECT_FALSE(WriteConfigFile(dir / "Pyrokit.cfg", 12, True, why));
    EXPECT_EQ(why, "it is a folder");
    EXPECT_FALSE(WriteConfigFile(dir / "none/Pyrokit.cfg", 12, True, why));
    // The rest of the message is free, but it must contain the system's own words for the error.
    EXPECT_NE(why.find(std::strerror(ENOENT)), std::string::npos) << why;
    // A disk that is full: the file size limit stands in for it.
    const std::string path = dir / "full.cfg";
    WriteFile(path, "V01L93\r\n 5 \r\nFalse\r\n");
    // The size limit and the ignored signal affect a whole process, so they are set in a child
    // that ends right after the save.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The text to save is 20 bytes and the limit 4, so a write is cut short and the next one
        // fails with EFBIG; a save that took the short write for success would be caught here.
        // SIGXFSZ is ignored because by default it would kill the child before the error came
        // back.
        struct rlimit r {
            4, 4
        };
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string w;
        const bool ok = WriteConfigFile(path, 12, True, w);
        ::_exit(!ok && w == std::strerror(EFBIG) ? 0 : 1);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    // The old settings must still be whole, so the failed write can't have gone into the file
    // itself, and the listing shows that the half-written one is gone.
    EXPECT_EQ(ReadFile(path), "V01L93\r\n 5 \r\nFalse\r\n");
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"Pyrokit.cfg", "full.cfg"}));
}

TEST(ConfigSave, LeftOverTempFilesOlderThanAMinuteAreRemoved) {
    TempDir dir;
    const std::string path = dir / "Pyrokit.cfg";
    WriteFile(path, "V01L93\r\n 5 \r\nFalse\r\n");
    // Writes a file and then sets its access and modification times back by the given number of
    // seconds, which spares the test a real wait.
    auto make = [&](const std::string& name, int ageSeconds) {
        WriteFile(dir / name, "half");
        struct timespec t[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), t, 0);
    };
    make(".Pyrokit.cfg.a1B2c3", 120);  // a killed save: removed
    make(".Pyrokit.cfg.Zz9Yy8", 10);   // maybe a save going on now: kept
    // The pattern is the settings file's name followed by six letters or digits: this ending has
    // five and the next one seven. The third belongs to another file's name.
    make(".Pyrokit.cfg.short", 120);   // not our pattern
    make(".Pyrokit.cfg.a1B2c3d", 120);
    make(".other.cfg.a1B2c3", 120);
    ASSERT_EQ(::symlink("Pyrokit.cfg", (dir / ".Pyrokit.cfg.LnK123").c_str()), 0);
    RemoveLeftoverTempFiles(path);
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{".Pyrokit.cfg.LnK123", ".Pyrokit.cfg.Zz9Yy8", ".Pyrokit.cfg.a1B2c3d",
                                        ".Pyrokit.cfg.short", ".other.cfg.a1B2c3", "Pyrokit.cfg"}));
}

TEST(ConfigPaths, AnInstalledGameNeverSavesIntoItsFolderEvenAsRoot) {
    struct Case {
        const char* dir;
        const char* prefix;
        bool installed;
    };
    // A folder counts as installed when it is /usr or the prefix, or lies below one of them. Whole
    // path parts are compared, so /opt/pyrokit2 and /usrx don't match, and a prefix of "/" or ""
    // matches nothing by itself.
    const Case cases[] = {
        {"/usr/lib/pyrokit", "/usr/local", true},          // today's package
        {"/usr/share/games/pyrokit", "/usr/local", true},  // Debian's games layout
        {"/usr/lib/games/pyrokit", "", true},
        {"/usr", "", true},
        {"/usr/local/lib/pyrokit", "/usr/local", true},
        {"/opt/pyrokit/lib/pyrokit", "/opt/pyrokit", true},
        {"/opt/pyrokit", "/opt/pyrokit", true},
        {"/opt/pyrokit2", "/opt/pyrokit", false},
        {"/usrx/pyrokit", "", false},
        {"/home/p/pyrokit", "/", false},
        {"/home/p/pyrokit", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInstalledFolder(c.dir, c.prefix), c.installed) << c.dir;

    // A writable folder installed under a prefix: the shipped file is read,
    // and the save goes to the user's folder, whoever runs the game.
    TempDir root, user;
    const std::string game = root / "lib/pyrokit";
    ASSERT_TRUE(MakeFolders(game));
    WriteFile(game + "/Pyrokit.cfg", "V01L93\r\n 10 \r\nTrue\r\n");
    const char* had = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = had != nullptr ? had : "";
    ::setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    // The arguments are the data folder, the program's folder and the install prefix. Nothing is
    // saved in this test, so the user's folder stays without a copy and the shipped file remains
    // the one to read.
    ConfigPaths p = ConfigPathsFor(game, "/nowhere", root.path());
    EXPECT_EQ(p.read, game + "/Pyrokit.cfg");
    EXPECT_EQ(p.save, user / "pyrokit/Pyrokit.cfg");
    TempDir data;  // only the program's folder is installed
    WriteFile(data / "Pyrokit.cfg", "V01L93\r\n 10 \r\nTrue\r\n");
    // One installed folder of the two is enough: the data folder lies outside the prefix, yet the
    // save still goes to the user's folder.
    p = ConfigPathsFor(data.path(), game, root.path());
    EXPECT_EQ(p.read, data / "Pyrokit.cfg");
    EXPECT_EQ(p.save, user / "pyrokit/Pyrokit.cfg");
    EXPECT_EQ(ConfigPathsFor(game, "/nowhere", "/elsewhere").save, game + "/Pyrokit.cfg");  // not installed
    // Installed with another prefix than the build's: its own place says so.
    TempDir other;
    // No prefix matches here. The pair lib/games/pyrokit and share/games/pyrokit below one common
    // root is what marks the game as installed.
    const std::string program = other / "lib/games/pyrokit", shared = other / "share/games/pyrokit";
    ASSERT_TRUE(MakeFolders(program));
    ASSERT_TRUE(MakeFolders(shared));
    WriteFile(shared + "/Pyrokit.cfg", "V01L93\r\n 10 \r\nTrue\r\n");
    p = ConfigPathsFor(shared, program, "/elsewhere");
    EXPECT_EQ(p.read, shared + "/Pyrokit.cfg");
    EXPECT_EQ(p.save, user / "pyrokit/Pyrokit.cfg");
    // The same folders, but --data-dir naming another one: that one is the player's.
    EXPECT_EQ(ConfigPathsFor(game, program, "/elsewhere").save, game + "/Pyrokit.cfg");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ::unsetenv("HOME");
    // An installed game gets an empty path here, unlike the plain read-only game in the table for
    // ResolveConfigPaths, which falls back to its own folder.
    EXPECT_EQ(ConfigPathsFor(game, "/nowhere", root.path()).save, "");  // nowhere to save: nothing saved
    // Both variables are unset at this point, so one that was missing at the start needs nothing
    // more. The pointers serve just to tell whether there was a value; the text comes from the
    // copies.
    if (home != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
    if (had != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
