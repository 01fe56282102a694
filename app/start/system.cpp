/*
 * Answers which system the program runs on and where its files lie. The platform id and the data
 * folder are each worked out on first use and then kept, the folder from the executable's place
 * unless SetProgramDir names another.
 */
#include "app/start/system.h"

#include <unistd.h>

PlatformIdRecord PlatformRecord;

namespace {

std::string& programDir() {
    static std::string dir;
    return dir;
}

}  // namespace

int32_t GetPlatformId() {
    PlatformIdRecord& r = PlatformRecord;
    if (r.filled == False) {
        r.info.size = 276;
        if (!plat::GetVersionExA(r.info)) {
            if (plat::GetVersionExW(r.info)) plat::GetVersionExA(r.info);
        }
        // Set even when the calls above fail, so the question is put to the system only once.
        r.filled = True;
    }
    return static_cast<int32_t>(r.info.platformId);
}

std::string ExecutableDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DataDirFor(const std::string& executableDir, std::string_view programDir, std::string_view dataDir) {
    const std::string tail = "/" + std::string(programDir);
    // With programDir "bin" and dataDir "share/x", "/opt/p/bin" gives "/opt/p/share/x"; a bare
    // "/bin" has nothing before the tail and comes back unchanged.
    if (executableDir.size() <= tail.size() ||
        executableDir.compare(executableDir.size() - tail.size(), tail.size(), tail) != 0)
        return executableDir;
    return executableDir.substr(0, executableDir.size() - tail.size()) + "/" + std::string(dataDir);
}

const std::string& ProgramDir() {
    std::string& dir = programDir();
    // An empty string means not worked out yet, so SetProgramDir("") brings the derived folder
    // back.
    if (dir.empty()) dir = DataDirFor(ExecutableDir(), PYROKIT_INSTALLED_PROGRAM_DIR, PYROKIT_INSTALLED_DATA_DIR);
    return dir;
}

void SetProgramDir(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    programDir() = d;
}

std::string ProgramFile(const std::string& name) {
    const std::string& dir = ProgramDir();
    return dir == "/" ? "/" + name : dir + "/" + name;
}
