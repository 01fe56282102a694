#include "app/media/portio.h"

#include <dlfcn.h>

#include <cstdio>

#include "app/record/trace.h"
#include "app/start/system.h"
#include "platform/libraries.h"
#include "platform/speaker.h"
#include "portgate/exports.h"

namespace {

struct Portgate {
    bool tried = false;
    void* handle = nullptr;
    StartIO_fn startIO = nullptr;
    SetIO_Integer_fn setIOInteger = nullptr;
    StopIO_fn stopIO = nullptr;
};

struct PortIO {
    Portgate lib;
    bool realPorts = false;
    std::function<void(uint16_t, uint16_t)> observer;
};

PortIO& io() {
    static PortIO p;
    return p;
}

// Loads the library once; false (and one line on standard error) when it
// is missing or lacks an export. Where no library can be loaded at all (a
// web page) there is none to miss: false, and nothing said.
bool LoadPortgate() {
    Portgate& g = io().lib;
    if (g.tried) return g.handle != nullptr;
    g.tried = true;
    if (!plat::LoadsSharedLibraries()) return false;
    const std::string path = PortgatePath();
    // Only an absolute path into our own folder: never a search of the
    // library path or of the working folder.
    if (path.empty() || path[0] != '/') return false;
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "pyrokit: %s cannot be loaded (%s): no port access\n", path.c_str(),
                     why != nullptr ? why : "unknown reason");
        return false;
    }
    // The five exports are one library: without any of them it is broken.
    const char* const names[] = {"StartIO", "SetIO_Byte", "SetIO_Integer", "SetIO_Long", "StopIO"};
    void* found[5] = {};
    for (int i = 0; i < 5; ++i) {
        found[i] = ::dlsym(h, names[i]);
        if (found[i] == nullptr) {
            std::fprintf(stderr, "pyrokit: %s has no %s: no port access\n", path.c_str(), names[i]);
            ::dlclose(h);
            return false;
        }
    }
    g.handle = h;
    g.startIO = reinterpret_cast<StartIO_fn>(found[0]);
    g.setIOInteger = reinterpret_cast<SetIO_Integer_fn>(found[2]);
    g.stopIO = reinterpret_cast<StopIO_fn>(found[4]);
    return true;
}

std::string Hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

}  // namespace

std::string PortgatePath() {
    const std::string dir = ExecutableDir();
    return dir == "/" ? "/libportgate.so" : dir + "/libportgate.so";
}

uint8_t StartIO(const std::string& driverPath, int32_t platformId) {
    if (!LoadPortgate()) return kNoPortLibrary;
    return io().lib.startIO(driverPath.c_str(), platformId);
}

int32_t StopIO() {
    if (!LoadPortgate()) return 0;
    io().realPorts = false;
    return io().lib.stopIO();
}

void SetIO_Integer(uint16_t port, uint16_t value) {
    PortIO& p = io();
    TraceEvent("port " + Hex(port) + " " + Hex(value));
    if (p.observer) p.observer(port, value);
    // The emulation hears every write, so --wav records the real speaker's
    // tune too; only its sound card stays shut when the real one plays.
    plat::SpeakerWrite(port, uint8_t(value & 0xFF));
    plat::SpeakerWrite(uint16_t(port + 1), uint8_t(value >> 8));
    if (p.realPorts) p.lib.setIOInteger(port, value);
}

std::string ChooseSpeakerSink(SpeakerSink wanted, bool granted, bool headless) {
    PortIO& p = io();
    std::string note;
    const bool ports = wanted == SpeakerSink::Ports || (wanted == SpeakerSink::Auto && !headless);
    p.realPorts = ports && granted && p.lib.setIOInteger != nullptr;
    if (wanted == SpeakerSink::Ports && !p.realPorts)
        note = "no port access (see docs/sound.md): the speaker is emulated";
    std::string warning;
    plat::StartSpeaker(!p.realPorts && !headless, warning);
    if (!warning.empty()) note = warning + ": the sound stays silent";
    return note;
}

bool WritingRealPorts() { return io().realPorts; }

void SetPortWriteObserver(std::function<void(uint16_t, uint16_t)> observer) { io().observer = std::move(observer); }

void ResetPortIO() {
    PortIO& p = io();
    p.realPorts = false;
    p.observer = nullptr;
}
