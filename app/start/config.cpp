#include "app/start/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "app/settings/borrowed.h"
#include "app/start/ending.h"
#include "app/start/system.h"
#include "platform/types.h"
#include "platform/user_folders.h"
#include "platform/utf8.h"

std::string DirName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

// More than any real settings file; a huge file is not read past this, and
// its lines beyond it count as missing.
constexpr size_t kReadLimit = 64 * 1024;

std::string Shown(std::string_view line) {
    // Quoted back to the player: control bytes are escaped, so none reaches
    // the terminal or cuts the message short.
    constexpr size_t kMax = 40;
    std::string_view cut = line.substr(0, kMax);
    if (line.size() > kMax) {
        // Not in the middle of a character.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.remove_suffix(1);
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80) != 0) cut.remove_suffix(1);
    }
    return "\"" + plat::EscapeControls(cut) + (line.size() > kMax ? "...\"" : "\"");
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal number as the old conversions took it: an optional sign, digits
// and an optional fraction.
struct Decimal {
    bool negative = false;
    std::string_view whole;  // without leading zeros
    std::string_view fraction;
    bool IsZero() const { return whole.empty() && fraction.find_first_not_of('0') == std::string_view::npos; }
};

bool ParseDecimal(std::string_view s, Decimal& d) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        d.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9') return false;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    d.whole = whole;
    d.fraction = fraction;
    return true;
}

// The byte conversion: rounded to the nearest whole number, halves to the
// even one; false when the result is outside 0-255.
bool ToByte(const Decimal& d, uint8_t& out) {
    if (d.whole.size() > 3) return false;
    int v = 0;
    for (char c : d.whole) v = v * 10 + (c - '0');
    if (!d.fraction.empty()) {
        char first = d.fraction.front();
        bool restNonZero = d.fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
        if (first > '5' || (first == '5' && (restNonZero || v % 2 == 1))) ++v;
    }
    if (d.negative && v != 0) return false;
    if (v > 255) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

struct Lines {
    std::string text;
    size_t pos = 0;
    // The next line without its line end (LF, or CR LF); false at the end.
    bool Next(std::string_view& line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = std::string_view(text).substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        return true;
    }
};

std::string ReadWholeFile(const std::string& path) {
    // Non-blocking, so a pipe or device put in the file's place cannot hang
    // start-up; it is refused below as not a plain file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            throw plat::Error(cfgerr::FileNotFound,
                              path + ": file not found (the game needs its settings file " + kConfigFileName + ")");
        throw plat::Error(cfgerr::PathAccess, path + ": cannot be read (" + std::strerror(e) + ")");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw plat::Error(cfgerr::PathAccess, path + ": cannot be read (" + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw plat::Error(cfgerr::PathAccess, path + ": is a folder, not the settings file");
    if (!S_ISREG(st.st_mode)) throw plat::Error(cfgerr::PathAccess, path + ": is not a plain file");
    std::string text;
    char buf[4096];
    while (text.size() < kReadLimit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw plat::Error(cfgerr::PathAccess, path + ": cannot be read (" + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    if (text.size() > kReadLimit) text.resize(kReadLimit);
    return text;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(-1); }
    void Reset(int f) {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
};

std::string Why(int e) { return std::strerror(e); }

// No write permission for us, or no write bit for anyone: the owner has
// protected it, and we respect that even when running with rights that
// would let us write anyway. `name` "." is the folder itself.
bool WriteProtected(int dirFd, const char* name, const struct stat& st, int mode) {
    return (st.st_mode & 0222) == 0 || ::faccessat(dirFd, name, mode, 0) != 0;
}

bool WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a save of a path replaces: its folder, opened, and its name
// there. A link is followed only when it belongs to the user running the
// game, and so does every further link and the file at the end (a set-up
// of dotfiles); the file is then looked at through the folder without
// following anything, so what is checked is what is replaced.
struct SaveTarget {
    Fd dir;
    std::string dirName;
    std::string name;
    bool exists = false;
    struct stat st {};
};

constexpr int kMaxLinks = 8;

bool FindSaveTarget(const std::string& path, SaveTarget& t, std::string& why) {
    std::string current = path;
    bool followed = false;
    for (int hop = 0;; ++hop) {
        t.dirName = DirName(current);
        t.name = BaseName(current);
        t.dir.Reset(::open(t.dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (t.dir.fd < 0) {
            why = "the folder " + t.dirName + " cannot be opened (" + Why(errno) + ")";
            return false;
        }
        // The entry itself, not what it leads to: a link swapped in after
        // this look is never written through, as the new file is renamed
        // over the entry and a rename replaces a link, never its target.
        Fd entry(::openat(t.dir.fd, t.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.fd < 0) {
            if (errno != ENOENT) {
                why = Why(errno);
                return false;
            }
            t.exists = false;
            return true;
        }
        if (::fstat(entry.fd, &t.st) != 0) {
            why = Why(errno);
            return false;
        }
        const uid_t me = ::geteuid();
        if (!S_ISLNK(t.st.st_mode)) {
            t.exists = true;
            if (followed && t.st.st_uid != me) {
                why = "it is reached through a link, and " + t.dirName + "/" + t.name + " belongs to another user";
                return false;
            }
            return true;
        }
        if (t.st.st_uid != me) {
            why = "it is a link that belongs to another user";
            return false;
        }
        if (hop >= kMaxLinks) {
            why = "too many links";
            return false;
        }
        // The very link that was looked at, read through its own handle.
        char buf[PATH_MAX];
        const ssize_t n = ::readlinkat(entry.fd, "", buf, sizeof buf);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
            why = n < 0 ? Why(errno) : "the link cannot be read";
            return false;
        }
        const std::string to(buf, static_cast<size_t>(n));
        current = to[0] == '/' ? to : t.dirName + "/" + to;
        followed = true;
    }
}

// A name for the new file that no other file has: ".NAME.XXXXXX", created
// there without following anything.
int CreateTempFile(int dirFd, const std::string& name, mode_t mode, std::string& temp) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[6];
        if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return -1;
        temp = "." + name + ".";
        for (unsigned char c : r) temp += kChars[c % 62];
        const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool IsTempName(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() != head.size() + 6 || entry.compare(0, head.size(), head) != 0) return false;
    for (size_t i = head.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

}  // namespace

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = DirName(dir);
    if (parent != dir && !MakeFolders(parent)) return false;
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

ConfigRead ReadConfigFile(const std::string& path) { return ParseConfigText(ReadWholeFile(path), path); }

ConfigRead ParseConfigText(std::string_view text, const std::string& path) {
    Lines lines{std::string(text.substr(0, kReadLimit))};
    ConfigRead r;
    std::string_view line;
    if (!lines.Next(line))
        throw plat::Error(cfgerr::PastEndOfFile, path + ", line 1: the file is empty (input past end of file)");
    if (line != kConfigVersion) return r;
    r.versionOk = true;

    if (!lines.Next(line))
        throw plat::Error(cfgerr::PastEndOfFile,
                          path + ", line 2: the file ends before the game speed (input past end of file)");
    Decimal d;
    if (!ParseDecimal(Trim(line), d))
        throw plat::Error(cfgerr::TypeMismatch,
                          path + ", line 2: the game speed " + Shown(line) + " is not a number (type mismatch)");
    if (!ToByte(d, r.gameSpeed))
        throw plat::Error(cfgerr::Overflow,
                          path + ", line 2: the game speed " + Shown(line) + " is outside 0 to 255 (overflow)");

    if (!lines.Next(line))
        throw plat::Error(cfgerr::PastEndOfFile,
                          path + ", line 3: the file ends before the sound switch (input past end of file)");
    std::string_view word = Trim(line);
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
    };
    if (same(word, "True")) {
        r.soundOn = True;
    } else if (same(word, "False")) {
        r.soundOn = False;
    } else if (Decimal n; ParseDecimal(word, n)) {
        r.soundOn = n.IsZero() ? False : True;
    } else {
        throw plat::Error(cfgerr::TypeMismatch, path + ", line 3: the sound switch " + Shown(line) +
                                                    " is neither True, False nor a number (type mismatch)");
    }
    return r;
}

std::string ConfigFileText(uint8_t gameSpeed, VBool soundOn) {
    // The speed as the old runtime printed a number: a blank for the sign
    // before it and one blank after.
    return std::string(kConfigVersion) + "\r\n " + std::to_string(gameSpeed) + " \r\n" +
           (soundOn != False ? "True" : "False") + "\r\n";
}

bool ReplaceFileAtomically(const std::string& path, const std::string& text, std::string& why) {
    why.clear();
    SaveTarget t;
    if (!FindSaveTarget(path, t, why)) return false;
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        why = S_ISDIR(t.st.st_mode) ? "it is a folder" : "it is not a plain file";
        return false;
    }
    if (t.exists && WriteProtected(t.dir.fd, t.name.c_str(), t.st, W_OK)) {
        why = "it is write-protected";
        return false;
    }
    struct stat dst {};
    if (::fstat(t.dir.fd, &dst) != 0 || WriteProtected(t.dir.fd, ".", dst, W_OK | X_OK)) {
        why = "the folder " + t.dirName + " is write-protected";
        return false;
    }

    // A new file gets what the umask leaves of 0666, as any file the player
    // makes; a replaced one keeps its mode.
    std::string temp;
    Fd file(CreateTempFile(t.dir.fd, t.name, t.exists ? (t.st.st_mode & 0666) : 0666, temp));
    if (file.fd < 0) {
        why = Why(errno);
        return false;
    }
    int failure = 0;
    auto step = [&](bool ok) {
        if (!ok && failure == 0) failure = errno != 0 ? errno : EIO;
        return ok;
    };
    if (t.exists) step(::fchmod(file.fd, t.st.st_mode & 07777) == 0);
    if (failure == 0) step(WriteAll(file.fd, text));
    if (failure == 0) step(::fsync(file.fd) == 0);
    const int fd = file.fd;
    file.fd = -1;
    step(::close(fd) == 0);
    if (failure == 0) step(::renameat(t.dir.fd, temp.c_str(), t.dir.fd, t.name.c_str()) == 0);
    if (failure != 0) {
        ::unlinkat(t.dir.fd, temp.c_str(), 0);
        why = Why(failure);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(t.dir.fd);
    return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& text) {
    std::string why;
    return ReplaceFileAtomically(path, text, why);
}

void RemoveLeftoverTempFiles(const std::string& path) {
    constexpr time_t kAge = 60;
    const std::string dir = DirName(path), name = BaseName(path);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* d = ::fdopendir(dfd);
    if (d == nullptr) {
        ::close(dfd);
        return;
    }
    const time_t now = ::time(nullptr);
    std::vector<std::string> old;
    while (struct dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (!IsTempName(entry, name)) continue;
        // Only our own plain files that no save can still be writing.
        struct stat st {};
        if (::fstatat(dfd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kAge) old.push_back(entry);
    }
    for (const std::string& entry : old) ::unlinkat(dfd, entry.c_str(), 0);
    ::closedir(d);
}

bool WriteConfigFile(const std::string& path, uint8_t gameSpeed, VBool soundOn, std::string& why) {
    return ReplaceFileAtomically(path, ConfigFileText(gameSpeed, soundOn), why);
}

bool WriteConfigFile(const std::string& path, uint8_t gameSpeed, VBool soundOn) {
    std::string why;
    return WriteConfigFile(path, gameSpeed, soundOn, why);
}

ConfigPaths ResolveConfigPaths(const std::string& programDir, bool programDirWritable, const std::string& userConfigDir,
                               bool userCopyExists) {
    const std::string shipped = programDir + "/" + kConfigFileName;
    if (programDirWritable || userConfigDir.empty()) return {shipped, shipped};
    const std::string user = userConfigDir + "/" + kConfigFileName;
    return {userCopyExists ? user : shipped, user};
}

std::string UserConfigDir() { return plat::UserConfigDir(); }

namespace {
std::string RealFolder(const std::string& dir) {
    char* real = ::realpath(dir.c_str(), nullptr);
    if (real == nullptr) return dir;
    std::string r = real;
    std::free(real);
    return r;
}
}  // namespace

bool IsInstalledFolder(const std::string& dir, const std::string& prefix) {
    auto under = [&](const std::string& root) {
        return !root.empty() && root != "/" && root[0] == '/' &&
               (dir == root || dir.compare(0, root.size() + 1, root + "/") == 0);
    };
    return under("/usr") || under(prefix);
}

bool InInstalledLayout(const std::string& programDir, const std::string& dataDir) {
    // Wherever `cmake --install --prefix` put it: the layout is the same
    // under every prefix, the configured one or not.
    const std::string layoutData = DataDirFor(programDir, PYROKIT_INSTALLED_PROGRAM_DIR, PYROKIT_INSTALLED_DATA_DIR);
    return layoutData != programDir && RealFolder(layoutData) == dataDir;
}

ConfigPaths ConfigPathsFor(const std::string& dataDir, const std::string& programDir, const std::string& prefix) {
    // An installed game reads its shipped file but never writes into its
    // package, not even for root, who could.
    const std::string realData = RealFolder(dataDir), realProgram = RealFolder(programDir);
    const bool installed = IsInstalledFolder(realData, prefix) || IsInstalledFolder(realProgram, prefix) ||
                           InInstalledLayout(realProgram, realData);
    const bool writable = !installed && ::access(dataDir.c_str(), W_OK | X_OK) == 0;
    std::string user = UserConfigDir();
    struct stat st {};
    bool userCopy = !user.empty() && ::stat((user + "/" + kConfigFileName).c_str(), &st) == 0;
    ConfigPaths p = ResolveConfigPaths(dataDir, writable, user, userCopy);
    if (installed && user.empty()) p.save.clear();
    return p;
}

ConfigPaths ConfigPathsForRun() { return ConfigPathsFor(ProgramDir(), ExecutableDir(), PYROKIT_INSTALL_PREFIX); }

bool SaveConfig(std::string& why) {
    why.clear();
    // A demo's settings are the recording's, not the player's.
    if (PlayingDemo()) return false;
    ConfigPaths p = ConfigPathsForRun();
    if (p.save.empty()) {
        why = "the game is installed and neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    if (p.save != ProgramFile(kConfigFileName)) MakeFolders(DirName(p.save));
    return WriteConfigFile(p.save, GameSpeed, SoundOn, why);
}

bool SaveConfig() {
    std::string why;
    return SaveConfig(why);
}

void SaveConfigBeforeQuit() {
    // Not saving a playback's settings is no failure: nothing is said.
    if (PlayingDemo()) return;
#ifdef PYROKIT_NET
    // The speed and the sound of a session are the host's menu's.
    if (JoiningSession()) return;
#endif
    std::string why;
    bool saved = false;
    Quietly([&] { saved = SaveConfig(why); });
    if (saved) return;
    std::string where = kConfigFileName;
    Quietly([&] {
        const std::string save = ConfigPathsForRun().save;
        if (!save.empty()) where = save;
    });
    std::fprintf(stderr, "pyrokit: the settings could not be saved to %s (%s); quitting without them\n",
                 plat::EscapeControls(where).c_str(), why.empty() ? "unknown reason" : why.c_str());
}
