/*
 * Answers both variants of the version query through one helper with fixed values, and keeps a
 * running count of the calls.
 */
#include "platform/os.h"

#include <cstring>

namespace plat {
namespace {
int queries = 0;

bool Answer(OsVersionInfo& info) {
    ++queries;
    // A refused query has already been counted, and it leaves the caller's record untouched.
    if (info.size != 276) return false;
    info.majorVersion = 5;
    info.minorVersion = 1;
    info.buildNumber = 2600;
    info.platformId = 2;  // a protected system: port access must be granted
    std::memset(info.servicePack, 0, sizeof info.servicePack);
    return true;
}
}  // namespace

bool GetVersionExA(OsVersionInfo& info) { return Answer(info); }
bool GetVersionExW(OsVersionInfo& info) { return Answer(info); }
int VersionQueryCount() { return queries; }

}  // namespace plat
