// pyrokit_soak N [SEED]: plays N frames of random battle and checks the
// battle's invariants after each; exits 1 at the first broken rule.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings/settings.h"
#include "soak.h"

// Turns the command line into soak options, runs the soak once and turns its report into an exit
// status. The totals are printed before the failure is looked at, so a run that stopped early
// still shows how far it got.
int main(int argc, char** argv) {
    SoakOptions o;
    o.dataDir = PYROKIT_GAME_DIR;
    auto number = [](const char* s, long long& out) {
        auto [p, ec] = std::from_chars(s, s + std::strlen(s), out);
        // from_chars stops at the first character it cannot use, so 12x parses as 12 and fails the
        // terminator check.
        return ec == std::errc() && *p == '\0' && out >= 0;
    };
    long long n = 0, seed = 1;
    // A seed of 4294967296 is refused, since the cast below would wrap it to 0.
    if (argc < 2 || argc > 3 || !number(argv[1], n) || n < 1 ||
        (argc == 3 && (!number(argv[2], seed) || seed > 0xFFFFFFFFLL))) {
        std::fprintf(stderr, "usage: pyrokit_soak FRAMES [SEED]\n");
        return 2;
    }
    o.frames = n;
    o.seed = static_cast<uint32_t>(seed);
    SoakReport r = RunSoak(o);
    std::printf(
        "%lld frames, %lld rounds ended (%lld given up): RoundNo %d, Wins %d %d %d %d; fullest bomb "
        "table %d, %lld frames with all 599 records live, %lld frames of missile rain\n",
        static_cast<long long>(r.frames), static_cast<long long>(r.rounds), static_cast<long long>(r.cut), RoundNo,
        Wins[0], Wins[1], Wins[2], Wins[3], r.maxBombCount, static_cast<long long>(r.fullTable),
        static_cast<long long>(r.rainFrames));
    if (!r.failure.empty()) {
        std::printf("broken: %s\n", r.failure.c_str());
        return 1;
    }
    return 0;
}
