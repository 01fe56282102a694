// The pictures folder as xdg-user-dir names it (a desktop's; the web
// build has none: its screenshot key downloads the picture).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/user_folders.h"

extern char** environ;

namespace plat {

std::string XdgPicturesAnswer() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A fixed program and argument: nothing of the environment's text is
    // ever read as a command.
    char program[] = "xdg-user-dir";
    char folder[] = "PICTURES";
    char* argv[] = {program, folder, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    if (spawned == 0) {
        char buf[512];
        for (;;) {
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // A path is far shorter; a tool that talks on and on is not answering.
            if (answer.size() < 4096) answer.append(buf, size_t(n));
        }
    }
    ::close(out[0]);
    if (spawned != 0) return {};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    answer = answer.substr(0, answer.find('\n'));
    return answer;
}

}  // namespace plat
