// The operating-system version query. Our system always reports a protected
// system (platform id 2), where port access has to be granted.
#pragma once

#include <cstdint>

namespace plat {

struct OsVersionInfo {
    uint32_t size = 0;  // must be 276 before asking
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    char servicePack[128] = {};
};

// Narrow and wide variants; both refuse a record whose size is not 276.
bool GetVersionExA(OsVersionInfo& info);
bool GetVersionExW(OsVersionInfo& info);
// How many times the system has been asked (for tests).
int VersionQueryCount();

}  // namespace plat
