#include "platform/random.h"

#include <cmath>

#include "platform/display.h"

namespace plat {
namespace {
constexpr uint32_t kMask = 0xFFFFFF;
uint32_t x = 0x50000;  // the old runtime's start value, before any re-seed
std::optional<uint32_t> fixedSeed;
uint32_t reseeds = 0;
std::function<void(uint32_t)> seenHook;
std::function<std::optional<uint32_t>()> sourceHook;
}  // namespace

float Rnd() {
    x = (x * 16598013u + 12820163u) & kMask;
    return static_cast<float>(x) / 16777216.0f;
}

void Randomize() {
    std::optional<uint32_t> given;
    if (sourceHook) given = sourceHook();
    if (given) {
        x = *given & kMask;
    } else if (fixedSeed) {
        x = (*fixedSeed + 7919u * reseeds) & kMask;
    } else {
        // Seeded from the clock: seconds since midnight with their fraction.
        double t = ClockSeconds();
        x = static_cast<uint32_t>(std::fmod(t * 1000.0, 16777216.0)) & kMask;
    }
    ++reseeds;
    if (seenHook) seenHook(x);
}

void SetReseedHooks(std::function<void(uint32_t)> seen, std::function<std::optional<uint32_t>()> source) {
    seenHook = std::move(seen);
    sourceHook = std::move(source);
}

void SetFixedSeed(std::optional<uint32_t> seed) {
    fixedSeed = seed;
    reseeds = 0;
}

uint32_t RandomState() { return x; }
void SetRandomState(uint32_t v) { x = v & kMask; }
uint32_t ReseedCount() { return reseeds; }

}  // namespace plat
