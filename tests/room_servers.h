// The room servers of tools/room-server (Debian's mosquitto and coturn) on
// 127.0.0.1, on ports free at the time, in a folder of their own; stopped
// when this goes. A machine without them gets `skipped` and its reason.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace roomtest {

// A port nobody holds on 127.0.0.1, TCP and UDP, as the system gives one.
inline int FreePort() {
    for (int tries = 0; tries < 20; ++tries) {
        const int t = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (t < 0 || bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(t, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            if (t >= 0) close(t);
            continue;
        }
        close(t);
        const int u = socket(AF_INET, SOCK_DGRAM, 0);
        const bool udpFree = u >= 0 && bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (u >= 0) close(u);
        if (udpFree) return ntohs(a.sin_port);
    }
    return 0;
}

inline std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        *status = -1;
        return out;
    }
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

class RoomServers {
public:
    // `script` is tools/room-server.
    explicit RoomServers(const std::string& script) : script_(script) {
        char tmpl[] = "/tmp/pyrokit-rooms-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            why_ = "no folder for the servers";
            return;
        }
        dir_ = tmpl;
        // A port chosen free may be taken before the servers bind it (by
        // another test's servers): a start that fails is tried again on
        // other ports. The relays' ports lie above the system's range of
        // chosen ports, so no relay takes one of those.
        for (int attempt = 0; attempt < 3 && !up && !skipped; ++attempt) {
            mqtt = FreePort();
            ws = FreePort();
            turn = FreePort();
            int status = 0;
            const std::string out = Run(script_ + " start --no-install --dir " + dir_ + " --mqtt-port " +
                                            std::to_string(mqtt) + " --ws-port " + std::to_string(ws) +
                                            " --turn-port " + std::to_string(turn) + " --relay-ports 61000-65535 2>&1",
                                        &status);
            if (status == 77) {
                skipped = true;
                why_ = out;
            } else if (status != 0) {
                why_ = "tools/room-server start failed: " + out;
            } else {
                up = true;
                why_.clear();
            }
        }
    }
    ~RoomServers() {
        if (dir_.empty()) return;
        int status = 0;
        Run(script_ + " stop --dir " + dir_ + " 2>&1", &status);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RoomServers(const RoomServers&) = delete;
    RoomServers& operator=(const RoomServers&) = delete;

    std::string Broker() const { return "mqtt://127.0.0.1:" + std::to_string(mqtt); }
    // A TURN address with short-lived credentials for `name`, as
    // webrtcbin takes it (user and password percent-encoded); empty when
    // the script gave none.
    std::string Turn(const std::string& name) const {
        int status = 0;
        std::string out = Run(script_ + " turn-user " + name + " --dir " + dir_, &status);
        const size_t space = out.find(' ');
        if (status != 0 || space == std::string::npos) return "";
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return "turn://" + Escape(out.substr(0, space)) + ":" + Escape(out.substr(space + 1)) +
               "@127.0.0.1:" + std::to_string(turn);
    }
    std::string Log(const std::string& name) const {
        int status = 0;
        return Run("cat " + dir_ + "/" + name, &status);
    }
    const std::string& Why() const { return why_; }
    const std::string& Dir() const { return dir_; }

    bool up = false;
    bool skipped = false;
    int mqtt = 0, ws = 0, turn = 0;

private:
    static std::string Escape(const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : s) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    std::string script_, dir_, why_;
};

}  // namespace roomtest
