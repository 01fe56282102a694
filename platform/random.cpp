#include "platform/random.h"

#include <cmath>

#include "platform/display.h"
#include "platform/per_thread.h"

namespace plat {
namespace {
constexpr uint32_t kMask = 0xFFFFFF;
// The binding is each thread's own, so that rounds advanced on other
// threads (a search, a vector of rounds) never draw from each other's
// words; the fixed seed and the hooks are the program's.
PYRO_PER_THREAD uint32_t ownWord = 0x50000;  // the old runtime's start value, before any re-seed
PYRO_PER_THREAD uint32_t ownReseeds = 0;
std::optional<uint32_t> fixedSeed;
PYRO_PER_THREAD RandomBinding bound{&ownWord, &ownReseeds, true, nullptr};
PYRO_PER_THREAD PrivateReseed privateReseed = nullptr;
std::function<void(uint32_t)> seenHook;
std::function<std::optional<uint32_t>()> sourceHook;
}  // namespace

float Rnd() {
    uint32_t& x = *bound.word;
    // Unsigned wraparound keeps the low 24 bits right, so the mask gives the exact remainder. From
    // x = 0 the draw is 12820163 / 16777216, about 0.764.
    x = (x * 16598013u + 12820163u) & kMask;
    return static_cast<float>(x) / 16777216.0f;
}

void Randomize() {
    uint32_t& x = *bound.word;
    uint32_t& reseeds = *bound.reseeds;
    std::optional<uint32_t> given;
    if (privateReseed == nullptr) {
        if (bound.reseed != nullptr) given = (*bound.reseed)(reseeds);
        else if (bound.hooks && sourceHook) given = sourceHook();
    }
    if (privateReseed != nullptr) {
        x = privateReseed(x, reseeds) & kMask;
    } else if (given) {
        x = *given & kMask;
    } else if (fixedSeed) {
        x = (*fixedSeed + 7919u * reseeds) & kMask;
    } else {
        // Seeded from the clock: seconds since midnight with their fraction.
        double t = ClockSeconds();
        x = static_cast<uint32_t>(std::fmod(t * 1000.0, 16777216.0)) & kMask;
    }
    ++reseeds;
    if (privateReseed == nullptr && bound.hooks && seenHook) seenHook(x);
}

void SetReseedHooks(std::function<void(uint32_t)> seen, std::function<std::optional<uint32_t>()> source) {
    seenHook = std::move(seen);
    sourceHook = std::move(source);
}

void SetFixedSeed(std::optional<uint32_t> seed) {
    fixedSeed = seed;
    *bound.reseeds = 0;
}

uint32_t RandomState() { return *bound.word; }
void SetRandomState(uint32_t v) { *bound.word = v & kMask; }
uint32_t ReseedCount() { return *bound.reseeds; }

PrivateReseed SetPrivateReseed(PrivateReseed reseed) {
    const PrivateReseed before = privateReseed;
    privateReseed = reseed;
    return before;
}

RandomBinding BindRandom(const RandomBinding& binding) {
    const RandomBinding before = bound;
    bound.word = binding.word != nullptr ? binding.word : &ownWord;
    bound.reseeds = binding.reseeds != nullptr ? binding.reseeds : &ownReseeds;
    bound.hooks = binding.hooks;
    bound.reseed = binding.reseed;
    return before;
}

}  // namespace plat
