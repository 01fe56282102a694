#include "app/record/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
}

bool ReadWholeTextFile(const std::string& path, std::string& text, std::string& why) {
    // A read that fails part-way is as unusable as a file that will not open.
    text.clear();
    // Without blocking: a pipe or a device in the file's place is refused
    // below, not waited on or read without end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
        return false;
    }
    const std::string tooLarge = "it is larger than " + std::to_string(kInputFileLimit >> 20) + " MiB";
    if (static_cast<uint64_t>(st.st_size) > kInputFileLimit) {
        why = tooLarge;
        return false;
    }
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            text.clear();
            return false;
        }
        if (n == 0) return true;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<size_t>(n) > kInputFileLimit) {
            why = tooLarge;
            text.clear();
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}
