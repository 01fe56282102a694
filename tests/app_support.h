// Helpers for the application-frame tests: temporary folders, running the
// real program, reading back its PNG and JSON.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    // `mkdtemp` replaces the six X's in place, so it needs a writable buffer ending in a zero
    // byte, hence the copy. Each object gets a new name, which keeps tests running side by side
    // apart.
    TempDir() {
        std::string t = (fs::temp_directory_path() / "pyrokit-app-XXXXXX").string();
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = buf.data();
    }
    ~TempDir() {
        // Errors are collected here and not thrown, because an exception leaving a destructor ends
        // the program. The walk reaches a folder before entering it, so its mode is restored
        // before the next step has to open it.
        std::error_code ec;
        // Give back write bits a test took away, so the folder can go.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec))
            ::chmod(it->path().c_str(), 0755);
        ::chmod(path_.c_str(), 0755);
        fs::remove_all(path_, ec);
    }
    // Two objects with one path would each remove the folder, so copying is ruled out.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Plain joining with a slash. Unlike `fs::path`, a name that starts with a slash does not
    // replace the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary, so that CRLF line ends and picture bytes reach the file unchanged. The parent folder
    // must exist already; an open that fails is reported by the throw below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Returns an empty string both for an empty file and for one that cannot be opened; it does not
// throw.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The directory iterator promises no order, so names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

struct RunResult {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

// PYROKIT_GAME_DIR must be defined as a string literal when the tests are compiled.
inline std::string GameExecutable() { return std::string(PYROKIT_GAME_DIR) + "/pyrokit"; }

// Copies the built game's bitmaps into `dir`, for a run with a settings
// file of its own there.
inline void CopyGameBitmaps(const TempDir& dir) {
    for (const char* f : {"FONT.bmp", "spr_R.bmp", "surf_r.bmp", "kop.bmp"})
        WriteFile(dir / f, ReadFile(std::string(PYROKIT_GAME_DIR) + "/" + f));
}

// The built game (or `exe`) started with `args` in folder `cwd` as a child
// of the test, standard input empty, its output in files; `inChild` runs
// in the child just before the program starts. It is killed if it
// outlives the test's patience or the object.
class RunningGame {
public:
    RunningGame(const std::vector<std::string>& args, const std::string& cwd, const std::function<void()>& inChild = {},
                std::string exe = GameExecutable()) {
        // Both paths are set before the fork because both processes need them: the child opens the
        // files and the parent reads them later.
        out_ = io_ / "out";
        err_ = io_ / "err";
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // From here on relative paths in `args` are resolved against `cwd`. Failures leave
            // through `_exit`, 126 here and 127 when the program cannot be started, so that the
            // child does not carry on as a second test runner.
            if (::chdir(cwd.c_str()) != 0) ::_exit(126);
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // Whatever the test runner ignores, the game starts as from a shell.
            for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
            // Runs after the redirection and the signal resets, so whatever it changes is not
            // undone by them. A signal it sets to be ignored stays ignored through `execv`.
            if (inChild) inChild();
            // `execv` wants writable, null-terminated strings, so the arguments are copied.
            // Pointers are taken once the copy is complete, since a vector that grows could move
            // its strings.
            std::vector<std::string> copy = args;
            std::vector<char*> argv{exe.data()};
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~RunningGame() {
        // Once a status has been collected the system may give the process number to another
        // process, so only an uncollected child is killed. It is also waited for, which leaves no
        // zombie and means the child is gone before `io_` removes the output files.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    pid_t pid() const { return pid_; }
    // The exit status, -N when killed by signal N; nullopt when it did not
    // end within `seconds` (it is then killed). A negative `seconds` waits
    // as long as it takes.
    std::optional<int> Wait(double seconds = 20) {
        // A child can be collected only once, so later calls answer from the kept status. A
        // timeout is remembered too and gives nullopt again.
        if (status_) return *status_ == kTimedOut ? std::nullopt : status_;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int ws = 0;
            // With a limit this only polls and returns 0 while the child runs; a negative
            // `seconds` makes it block. An interrupted call returns -1, and the loop simply tries
            // again.
            if (::waitpid(pid_, &ws, seconds < 0 ? 0 : WNOHANG) == pid_) {
                // Exit status 3 is kept as 3, death by signal 9 as -9, so the sign tells the two
                // apart.
                status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : -WTERMSIG(ws);
                return status_;
            }
            // Checked after `waitpid`, so a child that ended near the deadline still has its
            // status collected, and even a limit of zero gets one look. For a negative `seconds`
            // the deadline lies in the past and must be ignored.
            if (seconds >= 0 && std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                status_ = kTimedOut;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // May be called while the child still runs; it then gives what has been written so far.
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }
    const std::string& ErrPath() const { return err_; }

private:
    // Outside the values a real end can give: exit statuses run from 0 to 255 and signal numbers
    // are small.
    static constexpr int kTimedOut = -1000;
    // Separate from `cwd`, so the captured output does not appear among the files the game leaves
    // there.
    TempDir io_;
    std::string out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs the built game (or `exe`) to its end: RunningGame without a limit.
inline RunResult RunGame(const std::vector<std::string>& args, const std::string& cwd,
                         const std::function<void()>& inChild = {}, std::string exe = GameExecutable()) {
    RunningGame g(args, cwd, inChild, std::move(exe));
    const std::optional<int> status = g.Wait(-1);
    RunResult r;
    // Flattens every death by signal to -1: a child ended by signal 11 gives -11 from `Wait` and
    // -1 here.
    r.status = status && *status >= 0 ? *status : -1;
    r.out = g.Out();
    r.err = g.Err();
    return r;
}

// An RGB picture read back from a PNG file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // Rows run from the top, three bytes a pixel: in a picture 640 wide, (1, 2) starts at (2 * 640
    // + 1) * 3 = 3843. The caller must keep x and y inside the picture, as nothing is checked.
    std::array<int, 3> At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline Picture ReadPng(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("not a PNG: " + path);
    // Set between the two libpng calls: it asks for three bytes a pixel whatever the file stores.
    // The buffer size below is worked out from it, so it must come first.
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows from the top down, the layout `At` relies on.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("PNG cannot be read: " + path);
    }
    return p;
}

// A small JSON reader, enough for the state dumps.
struct Json {
    // A default Json is null. Numbers are kept as double, with no separate integer type.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>, std::map<std::string, Json>> v;
    bool operator==(const Json&) const = default;
    // Strict access: a missing key or index throws, and so does asking for the wrong kind of
    // value, so a test fails at once and does not compare a made-up default.
    const Json& operator[](const std::string& k) const { return std::get<std::map<std::string, Json>>(v).at(k); }
    const Json& operator[](size_t i) const { return std::get<std::vector<Json>>(v).at(i); }
    size_t size() const {
        if (auto a = std::get_if<std::vector<Json>>(&v)) return a->size();
        return std::get<std::map<std::string, Json>>(v).size();
    }
    // The lenient counterpart of `[]`: a value that is not an object answers false and does not
    // throw.
    bool has(const std::string& k) const {
        auto m = std::get_if<std::map<std::string, Json>>(&v);
        return m != nullptr && m->count(k) != 0;
    }
    double num() const { return std::get<double>(v); }
    // Cuts a fraction off towards zero, so 2.9 would read as 2.
    int integer() const { return static_cast<int>(std::get<double>(v)); }
    bool boolean() const { return std::get<bool>(v); }
    const std::string& str() const { return std::get<std::string>(v); }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v); }
};

// Recursive descent over one string: `Value` calls itself for nested values, and the methods share
// the position `i_`. The text is held by reference and must outlive the parser.
class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}
    Json Parse() {
        Json j = Value();
        Space();
        // Only blanks may follow the value; a second value or stray bracket is an error.
        if (i_ != s_.size()) throw std::runtime_error("JSON: trailing text");
        return j;
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Skips blanks and shows the next character without taking it. It throws at the end of the
    // text, so a caller may use the result without a length check.
    char Peek() {
        Space();
        if (i_ >= s_.size()) throw std::runtime_error("JSON: unexpected end");
        return s_[i_];
    }
    void Expect(char c) {
        if (Peek() != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++i_;
    }
    std::string String() {
        Expect('"');
        std::string out;
        // Works on raw characters, because `Peek` would swallow blanks that belong to the string.
        // If the text ends first, the closing `Expect` throws.
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\') {
                ++i_;
                char e = s_.at(i_);
                // Turns n, t and r into control characters and takes anything else as itself,
                // which covers an escaped quote or backslash. `at` throws if the text stops right
                // after the backslash.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            } else {
                out += s_[i_];
            }
            ++i_;
        }
        Expect('"');
        return out;
    }
    Json Value() {
        char c = Peek();
        Json j;
        if (c == '{') {
            ++i_;
            std::map<std::string, Json> m;
            // The empty object needs its own test, since the loop insists on a key. For the same
            // reason a comma before the closing brace is refused.
            if (Peek() == '}') {
                ++i_;
            } else {
                for (;;) {
                    std::string k = String();
                    Expect(':');
                    // A key that occurs twice keeps the later value.
                    m[k] = Value();
                    if (Peek() == ',') {
                        ++i_;
                        continue;
                    }
                    Expect('}');
                    break;
                }
            }
            j.v = std::move(m);
        } else if (c == '[') {
            ++i_;
            std::vector<Json> a;
            if (Peek() == ']') {
                ++i_;
            } else {
                for (;;) {
                    a.push_back(Value());
                    if (Peek() == ',') {
                        ++i_;
                        continue;
                    }
                    Expect(']');
                    break;
                }
            }
            j.v = std::move(a);
        } else if (c == '"') {
            j.v = String();
        } else if (s_.compare(i_, 4, "true") == 0) {
            // `compare` stops at the end of the text, so a short remainder simply does not match.
            // Letters directly after the word are left for the caller, which rejects them as a
            // missing separator or trailing text.
            i_ += 4;
            j.v = true;
        } else if (s_.compare(i_, 5, "false") == 0) {
            i_ += 5;
            j.v = false;
        } else if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
            j.v = nullptr;
        } else {
            size_t used = 0;
            // `stod` reads the longest number at the front and reports its length: for "12, 5"
            // `used` is 2 and the comma stays for the caller. Text that starts no number makes
            // `stod` throw. At most 32 characters are copied, so a number has to fit in that many.
            j.v = std::stod(s_.substr(i_, 32), &used);
            if (used == 0) throw std::runtime_error("JSON: bad value");
            i_ += used;
        }
        return j;
    }
    const std::string& s_;
    // Index of the next unread character; it equals the text's size once everything is taken.
    size_t i_ = 0;
};

// The parser lives only within this expression, so its reference to `text` stays valid, and the
// result owns its strings.
inline Json ParseJson(const std::string& text) { return JsonParser(text).Parse(); }

}  // namespace apptest
