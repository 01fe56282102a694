// The one random source of the program: the 24-bit linear congruential
// generator x := (x * 16598013 + 12820163) mod 2^24, r = x / 2^24.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace plat {

// A draw in [0, 1).
float Rnd();
// Re-seed: from the clock, or with a fixed seed S the k-th re-seed of the
// run sets x := (S + 7919 * k) mod 2^24.
void Randomize();
void SetFixedSeed(std::optional<uint32_t> seed);  // resets the re-seed count
uint32_t RandomState();                           // x, for tests and the state dump
void SetRandomState(uint32_t x);                  // for tests
uint32_t ReseedCount();
// Demos: `seen` is told the value every re-seed sets; while `source` gives
// values, they replace the clock and the fixed seed. Null hooks: neither.
void SetReseedHooks(std::function<void(uint32_t)> seen, std::function<std::optional<uint32_t>()> source);

// Where the generator keeps its word and its re-seed count, and whether its
// re-seeds go through the demo hooks. The program's source keeps them in
// the live round; a round advanced on its own binds its own, hooks off.
// Null pointers: the generator's own storage. Gives the binding before.
// The binding (and the own storage) is the calling thread's: a thread
// that binds nothing draws from a word of its own.
// `reseed`, when set, gives the value of the binding's k-th re-seed (k the
// re-seed count before it) in place of the hooks, the fixed seed and the
// clock: a round advanced on its own thread keeps its own seed this way.
struct RandomBinding {
    uint32_t* word = nullptr;
    uint32_t* reseeds = nullptr;
    bool hooks = true;
    const std::function<uint32_t(uint32_t)>* reseed = nullptr;
};
RandomBinding BindRandom(const RandomBinding& binding);

// A thread that advances rounds of its own choosing (a computer player's
// look ahead) may take every re-seed on it away from the fixed seed, the
// clock and the hooks: with `reseed` set, a re-seed sets x := reseed(x,
// count), from the word it had. Null: the program's re-seeds again. The
// setting is the calling thread's and outlasts any binding.
using PrivateReseed = uint32_t (*)(uint32_t word, uint32_t count);
PrivateReseed SetPrivateReseed(PrivateReseed reseed);

}  // namespace plat
