// A library that tells, the moment it is loaded, which capabilities the
// process holds: the test names it where SDL looks for the OpenGL library.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

__attribute__((constructor)) void TellCapabilities() {
    char status[8192];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t n = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    if (n <= 0) return;
    status[n] = 0;
    for (char* line = status; line != nullptr && *line != 0;) {
        char* end = std::strchr(line, '\n');
        const size_t len = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        if (std::strncmp(line, "Cap", 3) == 0) {
            [[maybe_unused]] ssize_t w = ::write(2, "capprobe ", 9);
            w = ::write(2, line, len);
            w = ::write(2, "\n", 1);
        }
        line = end != nullptr ? end + 1 : nullptr;
    }
}

}  // namespace
