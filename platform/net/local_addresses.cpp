// This machine's addresses, from the system's list of interfaces.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/net.h"

namespace plat::net {

std::vector<std::string> LocalAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<std::string> v4, v6;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET6_ADDRSTRLEN] = "";
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr) v4.emplace_back(text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&a->sin6_addr)) continue;
            if (::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text) != nullptr) v6.emplace_back(text);
        }
    }
    ::freeifaddrs(list);
    std::vector<std::string> out;
    for (const std::vector<std::string>* part : {&v4, &v6})
        for (const std::string& a : *part)
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    return out;
}

}  // namespace plat::net
