/*
 * Reads and writes the three-line settings file: version, game speed, sound switch. Reading loads
 * a bounded amount of text, splits it into lines and converts each by hand, raising plat::Error
 * with the path and line when one does not fit. Saving builds the same three lines and puts them
 * in place through a temporary file and a rename, reporting failure as false instead of an
 * exception. Which path is used depends on whether the program's folder can be written; the choice
 * is made afresh for every save.
 */
#include "app/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/demo.h"
#include "app/startup.h"
#include "platform/types.h"
#include "platform/user_folders.h"

namespace {

// More than any real settings file; a huge file is not read past this, and
// its lines beyond it count as missing.
constexpr size_t kReadLimit = 64 * 1024;

// Quotes at most 40 bytes of the line. The limit counts bytes, not characters, so a longer line
// may be cut inside a UTF-8 character.
std::string Shown(std::string_view line) {
    // Quoted back to the player: control bytes would garble the message.
    constexpr size_t kMax = 40;
    std::string s;
    for (char c : line.substr(0, kMax)) s += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (line.size() > kMax) {
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        // The loop above stopped at the lead byte of the last character, or at plain ASCII. A lead
        // byte goes too, since its continuation bytes are gone; ASCII stays.
        if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80) != 0) s.pop_back();
        s += "...";
    }
    return "\"" + s + "\"";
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
    std::string_view whole;     // without leading zeros
    std::string_view fraction;
    bool IsZero() const {
        return whole.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
    }
};

// Splits the text without computing a value, so length cannot overflow anything. "-007.50" gives
// negative, whole "7" and fraction "50"; "5." and ".5" pass, while "", "." and "1e3" fail. The
// views in d point into the caller's text, which must outlive d. On failure d may already hold the
// sign.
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
    // Leading zeros are already gone, so four digits mean at least 1000. Refusing them here also
    // keeps v small.
    if (d.whole.size() > 3) return false;
    int v = 0;
    for (char c : d.whole) v = v * 10 + (c - '0');
    if (!d.fraction.empty()) {
        char first = d.fraction.front();
        bool restNonZero = d.fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
        // 2.5 stays 2 because 2 is even, 3.5 becomes 4, and 2.501 becomes 3 because something
        // follows the 5.
        if (first > '5' || (first == '5' && (restNonZero || v % 2 == 1))) ++v;
    }
    // The sign is judged after rounding: -0.5 rounds to 0 and is accepted, -0.6 rounds to 1 and is
    // refused. Likewise 255.4 passes as 255, but 255.5 becomes 256 and fails.
    if (d.negative && v != 0) return false;
    if (v > 255) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

// Owns the text and hands out views into it, so a line is valid only while this object lives and
// text is unchanged.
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
        // Steps over the LF. After a last line without one, pos lands past the end, which the
        // first test of the next call catches. A final LF adds no empty line after it.
        pos = end + 1;
        return true;
    }
};

std::string ReadWholeFile(const std::string& path) {
    // Non-blocking, so a pipe or device put in the file's place cannot hang
    // start-up; it is refused below as not a plain file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Kept at once, because building the message strings could change errno.
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            throw plat::Error(cfgerr::FileNotFound,
                              path + ": file not found (the game needs its settings file " +
                                  kConfigFileName + ")");
        throw plat::Error(cfgerr::PathAccess, path + ": cannot be read (" + std::strerror(e) + ")");
    }
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the answer is about the very file that
    // is read.
    if (::fstat(fd, &st) != 0)
        throw plat::Error(cfgerr::PathAccess, path + ": cannot be read (" + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode))
        throw plat::Error(cfgerr::PathAccess, path + ": is a folder, not the settings file");
    if (!S_ISREG(st.st_mode))
        throw plat::Error(cfgerr::PathAccess, path + ": is not a plain file");
    std::string text;
    char buf[4096];
    while (text.size() < kReadLimit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw plat::Error(cfgerr::PathAccess,
                              path + ": cannot be read (" + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    // The loop tests the size before each read, so after short reads the last block can carry the
    // text past the limit.
    if (text.size() > kReadLimit) text.resize(kReadLimit);
    return text;
}

// Works on the text alone. "a/b" gives "a", "a" gives "." and "/a" gives "/". Both "." and "/"
// give themselves back, which is what ends the recursion in MakeFolders.
std::string DirName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No write permission for us, or no write bit for anyone: the owner has
// protected it, and we respect that even when running with rights that
// would let us write anyway.
bool WriteProtected(const std::string& path, const struct stat& st, int mode) {
    // The bits are tested first because access() lets root write even a file with mode 0444.
    // Callers pass W_OK for a file, and W_OK | X_OK for a folder in which entries are to be made.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), mode) != 0;
}

// A write may take only part of the data, so each round goes on from what is done; an interrupted
// call is repeated.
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

}  // namespace

// Creates missing parents first, working up the path until a folder exists. True means dir is
// there at the end, whether or not it was made here; an existing non-folder gives false.
bool MakeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = DirName(dir);
    if (parent != dir && !MakeFolders(parent)) return false;
    // EEXIST counts as success: the folder may have appeared since the stat, or dir may end in a
    // slash, where the parent step for "a/b/" has already made "a/b".
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

ConfigRead ReadConfigFile(const std::string& path) { return ParseConfigText(ReadWholeFile(path), path); }

ConfigRead ParseConfigText(std::string_view text, const std::string& path) {
    // The copy keeps the views in line and word valid for the whole parse, and applies the read
    // limit to text that did not come from a file.
    Lines lines{std::string(text.substr(0, kReadLimit))};
    ConfigRead r;
    std::string_view line;
    if (!lines.Next(line))
        throw plat::Error(cfgerr::PastEndOfFile, path + ", line 1: the file is empty (input past end of file)");
    // Another version is no error: the result goes back without versionOk being set and the
    // remaining lines are not looked at. The match is exact, so even a trailing blank makes it
    // fail.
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
        // The views are not null-terminated, so the sizes must match first and then bound the
        // comparison.
        return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
    };
    if (same(word, "True")) {
        r.soundOn = True;
    } else if (same(word, "False")) {
        r.soundOn = False;
    } else if (Decimal n; ParseDecimal(word, n)) {
        // No rounding or range here: "0.001", "-1" and "300" all mean True, while "0.00" and "-0"
        // mean False.
        r.soundOn = n.IsZero() ? False : True;
    } else {
        throw plat::Error(cfgerr::TypeMismatch, path + ", line 3: the sound switch " + Shown(line) +
                                                    " is neither True, False nor a number (type mismatch)");
    }
    return r;
}

// ParseConfigText takes this text back, since Lines drops the CR and Trim the blanks: speed 7 is
// written as " 7 ". Any soundOn other than False is written as True.
std::string ConfigFileText(uint8_t gameSpeed, VBool soundOn) {
    // The speed as the old runtime printed a number: a blank for the sign
    // before it and one blank after.
    return std::string(kConfigVersion) + "\r\n " + std::to_string(gameSpeed) + " \r\n" +
           (soundOn != False ? "True" : "False") + "\r\n";
}

// Writes a complete new file beside the target and renames it over the old one, so a reader finds
// either the old text or the new, never half of it. Until the rename succeeds the old file is
// untouched.
bool ReplaceFileAtomically(const std::string& path, const std::string& text) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) return false;
        target = real;
        std::free(real);
    }
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || WriteProtected(target, st, W_OK))) return false;
    const std::string dir = DirName(target);
    // The folder matters as much as the file: the temporary file is created there, and rename
    // works only within one file system.
    struct stat dst {};
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode) || WriteProtected(dir, dst, W_OK | X_OK))
        return false;

    std::string temp = dir + "/." + BaseName(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp has replaced the X's in the buffer with the name it chose.
    temp = name.data();
    // mkstemp creates the file with mode 0600, so the old file's permissions are carried over; a
    // new file gets 0644 whatever the umask.
    mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, text);
    // The data must be on disk before the rename, or a crash could leave the new name on an empty
    // file.
    ok = ok && ::fsync(fd) == 0;
    // The close stands first so that it runs even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not change the result, as the new file is already in
    // place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool WriteConfigFile(const std::string& path, uint8_t gameSpeed, VBool soundOn) {
    return ReplaceFileAtomically(path, ConfigFileText(gameSpeed, soundOn));
}

// Decides from its arguments alone, without touching the disk. Both paths are the shipped file if
// its folder is writable or there is no user folder. Otherwise saves go to the user folder, and
// the shipped file is read until a copy exists there.
ConfigPaths ResolveConfigPaths(const std::string& programDir, bool programDirWritable,
                               const std::string& userConfigDir, bool userCopyExists) {
    const std::string shipped = programDir + "/" + kConfigFileName;
    if (programDirWritable || userConfigDir.empty()) return {shipped, shipped};
    const std::string user = userConfigDir + "/" + kConfigFileName;
    return {userCopyExists ? user : shipped, user};
}

std::string UserConfigDir() { return plat::UserConfigDir(); }

ConfigPaths ConfigPathsForRun() {
    const std::string& dir = ProgramDir();
    bool writable = ::access(dir.c_str(), W_OK | X_OK) == 0;
    std::string user = UserConfigDir();
    struct stat st {};
    bool userCopy = !user.empty() && ::stat((user + "/" + kConfigFileName).c_str(), &st) == 0;
    return ResolveConfigPaths(dir, writable, user, userCopy);
}

bool SaveConfig() {
    // A demo's settings are the recording's, not the player's.
    if (PlayingDemo()) return false;
    ConfigPaths p = ConfigPathsForRun();
    // The user folder may not exist yet. The result can be ignored, since a missing folder makes
    // the write below return false.
    if (p.save != ProgramFile(kConfigFileName)) MakeFolders(DirName(p.save));
    return WriteConfigFile(p.save, GameSpeed, SoundOn);
}
