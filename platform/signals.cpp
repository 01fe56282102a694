#include "platform/signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace plat {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");
// Written by the handler, so that a wait on other things wakes at once.
int wakeRead = -1;
int wakeWrite = -1;

void OnStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    received.compare_exchange_strong(none, signal);
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

}  // namespace

void CatchStopSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // SDL would turn SIGINT and SIGTERM into a window-close request, and
    // ignore them while its message box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : kStopSignals) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &sa, nullptr);
    }
}

int StopSignal() { return received.load(); }

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: break;
    }
    static thread_local std::string other;
    other = "signal " + std::to_string(signal);
    return other.c_str();
}

bool RunInChildUntilStopSignal(const std::function<void()>& body) {
    if (StopSignal() != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        body();
        return true;
    }
    if (pid == 0) {
        // Its own process group, so that it and whatever it starts end
        // together; and it ends with the game however the game ends.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        for (int s : kStopSignals) ::signal(s, SIG_DFL);
        body();
        ::_exit(0);
    }
    ::setpgid(pid, pid);  // at once, whichever of the two runs first
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (StopSignal() != 0) break;
        struct pollfd p {
            wakeRead, POLLIN, 0
        };
        // The wake-up pipe answers a signal at once; the time-out notices
        // the child's end.
        ::poll(&p, wakeRead >= 0 ? 1 : 0, 50);
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace plat
