// portgate, the port I/O library: its exports found by name, access asked
// for and given back, and the game falling back to the emulated speaker
// when the system refuses the ports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "portgate/exports.h"
#include "tests/sound_support.h"

namespace {

const std::string kLibrary = std::string(PYROKIT_GAME_DIR) + "/libportgate.so";

// Takes CAP_SYS_RAWIO (the right to ask for ports) from this process and
// from anything it runs. False when it cannot be taken.
bool DropPortRight() {
    prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (auto& d : data) {
        d.effective &= ~(1u << CAP_SYS_RAWIO);
        d.permitted &= ~(1u << CAP_SYS_RAWIO);
        d.inheritable &= ~(1u << CAP_SYS_RAWIO);
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a child process without the port right; its result is
// the child's exit status (0 on success). The child never writes a port.
int WithoutPortRight(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int result = 98;
        try {
            result = DropPortRight() ? body() : 99;
        } catch (...) {
        }
        _exit(result);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Library {
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) dlclose(handle);
    }
    template <typename F>
    F Find(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

TEST(Portgate, ExportsAreFoundByName) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name : {"StartIO", "SetIO_Byte", "SetIO_Integer", "SetIO_Long", "StopIO"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    // C linkage: nothing of the game and no C++ names leak out.
    EXPECT_EQ(dlsym(lib.handle, "_ZN12_GLOBAL__N_18GiveBackEv"), nullptr);
}

TEST(Portgate, StopWithoutAccessGivesNothingBack) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_EQ(lib.Find<StopIO_fn>("StopIO")(), 0);
}

TEST(Portgate, WithoutTheRightStartIsRefusedAndStopHasNothingToGiveBack) {
    const int status = WithoutPortRight([] {
        Library lib;
        if (lib.handle == nullptr) return 1;
        const uint8_t start = lib.Find<StartIO_fn>("StartIO")("/nowhere\\giveio.sys", 2);
        // 20 refused; 21 where the kernel has no port access at all (not
        // x86, or built without it).
        if (start != 20 && start != 21) return 2;
        return lib.Find<StopIO_fn>("StopIO")() == 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

TEST(Portgate, GrantedAccessIsGivenBackOnceAndASecondStartGrantsAgain) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto start = lib.Find<StartIO_fn>("StartIO");
    auto stop = lib.Find<StopIO_fn>("StopIO");
    if (start("", 2) != 0) GTEST_SKIP() << "this process may not ask for port access";
    EXPECT_EQ(start("", 2), 0);
    EXPECT_NE(stop(), 0);
    EXPECT_EQ(stop(), 0);
}

// The game's side: refused, the tone goes to the emulated speaker and into
// the recording; nothing reaches the real ports.
TEST(Portgate, RefusedTheGamePlaysThroughTheEmulatedSpeaker) {
    apptest::TempDir dir;
    const std::string wavPath = dir / "tone.wav";
    const int status = WithoutPortRight([&] {
        plat::DisplayOptions o;
        o.headless = true;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(8, 8);
        std::string error;
        if (!plat::RecordSpeaker(wavPath, error)) return 1;
        if (StartIO("giveio.sys", 2) == 0) return 2;
        const std::string note = ChooseSpeakerSink(SpeakerSink::Ports, false, true);
        if (note.find("emulated") == std::string::npos || WritingRealPorts()) return 3;
        SpeakerTone(440);
        static const plat::Surface back = plat::MakeSurface(8, 8);
        static const plat::Palette palette;
        for (int i = 0; i < 30; ++i) plat::Present(back, palette);
        if (!plat::StopSpeaker(error)) return 4;
        return StopIO() == 0 ? 0 : 5;
    });
    ASSERT_EQ(status, 0);
    const soundtest::Wav wav = soundtest::ReadWav(wavPath);
    const auto notes = soundtest::FindNotes(wav);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].hz, 440, 4.4);
    EXPECT_NEAR(notes[0].length, 0.5, 1.0 / 60);
}

}  // namespace

namespace {

const std::string kGameDir = PYROKIT_GAME_DIR;

TEST(SpeakerProgram, RefusedPortsTheRealProgramRunsOnTheEmulatedSpeaker) {
    apptest::TempDir dir;
    const apptest::RunResult r = apptest::RunGame({"--headless", "--speaker", "ports", "--frames", "30", "--data-dir",
                                                   kGameDir, "--wav", dir / "o.wav", "--trace", dir / "t.txt"},
                                                  dir.path(), [] { DropPortRight(); });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no port access"), std::string::npos) << r.err;
    // Thirty frames of the virtual clock, silent: nothing has played.
    const soundtest::Wav wav = soundtest::ReadWav(dir / "o.wav");
    EXPECT_EQ(wav.samples.size(), 30u * 800u);
    EXPECT_EQ(std::count(wav.samples.begin(), wav.samples.end(), 0), 30 * 800);
}

TEST(SpeakerProgram, AMissingOrBrokenLibraryMeansNoPortAccessNotAFailure) {
    struct Case {
        const char* name;
        const char* library;  // null: none beside the program
    };
    const Case cases[] = {{"missing", nullptr}, {"not a library", "not a shared object"}};
    for (const Case& c : cases) {
        apptest::TempDir dir;
        const std::string exe = dir / "pyrokit";
        std::filesystem::copy_file(apptest::GameExecutable(), exe);
        if (c.library != nullptr) apptest::WriteFile(dir / "libportgate.so", c.library);
        const apptest::RunResult r = apptest::RunGame(
            {"--headless", "--speaker", "ports", "--frames", "5", "--data-dir", kGameDir}, dir.path(), {}, exe);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("libportgate.so"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("the speaker is emulated"), std::string::npos) << c.name << ": " << r.err;
    }
}

// A window whose sound card ALSA cannot open (its default device names
// one that is not there): alsa-lib's own reports stay off standard error,
// and the game's one line says why the sound is silent.
TEST(SpeakerProgram, WithoutASoundCardStandardErrorHasTheGamesOneLineOnly) {
    apptest::TempDir dir;
    apptest::WriteFile(dir / "asound.conf", "pcm.!default { type plug slave.pcm \"nosuch\" }\n");
    const std::string config = dir / "asound.conf";
    const apptest::RunResult r = apptest::RunGame(
        {"--window", "--speaker", "emulated", "--frames", "3", "--data-dir", kGameDir}, dir.path(), [config] {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "alsa", 1);
            setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("no sound card"), std::string::npos) << r.err;
}

TEST(SpeakerProgram, AWavFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    apptest::TempDir dir;
    const apptest::RunResult r = apptest::RunGame(
        {"--headless", "--frames", "1", "--data-dir", kGameDir, "--wav", dir / "no/such/folder.wav"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("folder.wav"), std::string::npos) << r.err;
}

}  // namespace
