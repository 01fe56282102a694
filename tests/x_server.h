// An X server of the test's own (Xvfb), for tests that show a real window
// or the message box. display() is empty when there is none.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace apptest {

class Xserver {
public:
    Xserver() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        // A display number of this test process's own. Left to choose one
        // (-displayfd alone), servers of tests run side by side pick the
        // lowest free number, and one stopping as another starts can take
        // the other's display down with it: the game then fails to show
        // anything at all. No two living processes share a pid.
        const std::string display = ":" + std::to_string(kFirstDisplay + ::getpid());
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                    "-screen", "0", "800x600x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[16] = {};
        ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n <= 0) return;
        const std::string number(buf, static_cast<size_t>(n - (buf[n - 1] == '\n' ? 1 : 0)));
        // Told its number, the server may still refuse a client for a
        // moment: it is ready once it accepts a connection's set-up.
        for (int i = 0; i < 500; ++i) {
            if (AcceptsClients("/tmp/.X11-unix/X" + number)) {
                display_ = ":" + number;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Xserver() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    // Above the numbers desktops and servers left to choose pick.
    static constexpr int kFirstDisplay = 1000;

    static bool AcceptsClients(const std::string& socketPath) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        bool ok = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // The connection set-up of the X protocol, version 11.0, no
            // authorization; the answer's first byte is 1 for success.
            const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            unsigned char reply = 0;
            ok = ::write(fd, setup, sizeof setup) == sizeof setup && ::read(fd, &reply, 1) == 1 && reply == 1;
        }
        ::close(fd);
        return ok;
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace apptest
