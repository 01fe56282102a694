// Rounds as an environment for game-playing agents: a round set up from a
// seed with the menu's settings, stepped a frame (or a few) at a time with
// each player's keys, the computer players deciding in the seats given to
// them, what the screen shows copied into flat arrays, the episode's
// inputs and re-seeds kept so that it can be written as a demo the game
// plays back, and a vector of rounds stepped on several threads. Nothing
// here touches the live round or any state of the program: every round
// carries its own random word and its own seed, so rounds may be stepped
// on any threads at once.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/seats.h"
#include "com/com_view.h"
#include "round/round_state.h"
#include "round/step.h"

namespace pyenv {

// What a round is set up with.
struct EnvOptions {
    // The menu's settings.
    uint8_t gameSpeed = 12;
    uint8_t wallRate = 67;
    uint8_t itemRate = 67;
    uint8_t startStrength = 4;
    uint8_t hardWallPattern = 4;
    uint8_t kickMode = 1;
    bool soundOn = true;
    // Per seat 1-4 (index 0-3): 0 an agent, 1-3 a computer player of that
    // strength.
    Seats com{};
    // Frames a step runs with the same keys (at least 1).
    int frameSkip = 1;
    // Frames after which the episode is truncated; 0 never.
    int64_t timeLimit = 0;
    // Keep each frame's keys and re-seeds, for a demo.
    bool record = false;
};

// The discrete actions: 2 x 3 x 3, the bomb key times up / down / neither
// times left / right / neither (opposite keys together make no sense).
constexpr int kDiscreteActions = 18;
uint8_t KeysOfAction(int action);
int ActionOfKeys(uint8_t bits);

// The observation's shapes.
constexpr int kPlanes = 5;  // terrain, item, bomb, fuse, power
constexpr int kPlaneCells = kMapHeight * kMapWidth;
constexpr int kPlayerFields = 11;
constexpr int kObsBombs = 128;
constexpr int kBombFields = 12;
struct ObsView {
    int16_t* planes = nullptr;   // kPlanes x 19 x 35
    int16_t* players = nullptr;  // 4 x kPlayerFields
    int16_t* bombs = nullptr;    // kObsBombs x kBombFields, unused rows -1
    // The rows of `bombs` a bomb filled the last time (kept by the owner of
    // the arrays, kObsBombs at first): only those are blanked again. Null:
    // every row is written.
    int* bombRows = nullptr;
};
// The mode words in the order of the observation's mode numbers.
const std::vector<std::string>& ModeWords();

// One round, played as an episode.
class Episode {
public:
    explicit Episode(const EnvOptions& options = {});
    const EnvOptions& Options() const { return options_; }
    void SetOptions(const EnvOptions& options) { options_ = options; }

    // A fresh round from `seed` (the k-th re-seed sets (seed + 7919 k) mod
    // 2^24, as the game's fixed seed does). With `reseeds` the k-th re-seed
    // takes reseeds[k] while there are values (a demo's), the seed's after.
    void Reset(uint32_t seed, const std::vector<uint32_t>& reseeds = {});

    struct Step {
        std::array<float, 4> reward{};     // -1 a death, +1 the round's winner
        std::array<bool, 4> terminated{};  // dead, or the round is over
        bool truncated = false;            // the time limit
        bool over = false;                 // the round ended: win or draw
        int winner = 0;                    // 1-4, 0 a draw or no end
        int frames = 0;                    // frames run by this step
    };
    // Runs one step: frameSkip frames (fewer when the episode ends) with
    // each agent's keys `keys` (PlayerInput bits; a computer player's seat
    // ignores its entry).
    Step Advance(const std::array<uint8_t, 4>& keys);
    bool Done() const { return done_; }

    const RoundState& State() const { return s_; }
    // A round's bytes put back: the episode goes on from there.
    void SetState(const RoundState& s, int64_t frame, const std::array<uint8_t, 4>& comHeld, bool done, uint32_t seed,
                  const std::vector<uint32_t>& reseeds);
    uint32_t Seed() const { return seed_; }
    const std::vector<uint32_t>& GivenReseeds() const { return given_; }
    int64_t Frame() const { return frame_; }
    const std::array<uint8_t, 4>& ComHeld() const { return comHeld_; }
    uint64_t Checksum() const { return RoundChecksum(s_); }

    void Observe(const ObsView& out) const;

    // The recorded episode as a demo's text (app/record/demo.h's writer), or ""
    // when nothing was recorded.
    std::string DemoText() const;
    // Each frame's keys of the four players, as recorded.
    const std::vector<std::array<uint8_t, 4>>& RecordedKeys() const { return keys_; }

private:
    uint32_t ReseedValue(uint32_t k) const;
    void Frame1(const std::array<uint8_t, 4>& keys, Step& step);

    EnvOptions options_;
    RoundState s_;
    uint32_t seed_ = 0;
    std::vector<uint32_t> given_;
    std::array<uint8_t, 4> comHeld_{};
    int64_t frame_ = 0;
    bool done_ = false;
    FrameEvents events_{FrameEvents::Keep::Nothing};
    com::ComView view_;
    // Recording.
    std::vector<std::array<uint8_t, 4>> keys_;
    struct Reseed {
        int64_t frame;
        uint32_t value;
    };
    std::vector<Reseed> reseeds_;
    struct Sum {
        int64_t frame;
        uint64_t sum;
    };
    std::vector<Sum> sums_;
};

// Whether a round's bytes from outside are ones the rules can work on:
// every cell, player and bomb within the map and the tables, every word
// one of the rules' own. False with `why` naming the first field that is not.
bool PlausibleRound(const RoundState& s, std::string& why);

// A demo read back into an episode: what a round of the game started from
// and the keys each player held each frame of it.
struct DemoEpisode {
    EnvOptions options;
    std::vector<uint32_t> reseeds;
    std::vector<std::array<uint8_t, 4>> keys;  // frame 1 at index 0
    std::vector<bool> escape;                  // Esc held at the frame's check
    std::vector<std::pair<int64_t, uint64_t>> sums;
    int64_t last = 0;
};
// False with `error` when the text is no demo, or a demo that does not
// start on the battle screen.
bool ReadDemoEpisode(const std::string& text, const std::string& name, DemoEpisode& out, std::string& error);

// Several rounds stepped together, on `threads` threads (1: the caller's).
class RoundVector {
public:
    RoundVector(int rounds, const EnvOptions& options, uint32_t seed, int threads);
    ~RoundVector();
    RoundVector(const RoundVector&) = delete;
    RoundVector& operator=(const RoundVector&) = delete;

    int Size() const { return static_cast<int>(episodes_.size()); }
    int Threads() const { return threads_; }
    void Reset();
    // keys: rounds x 4 key bits. Out: rounds x 4 rewards and terminations,
    // rounds truncations, and with `obs` each round's observation (arrays
    // of rounds times the one round's shape). A round that ends is set up
    // anew from its next seed before the call returns (its observation is
    // the new round's); `ended` says which did, `winners` who won.
    void Step(const uint8_t* keys, float* rewards, uint8_t* terminated, uint8_t* truncated, uint8_t* ended,
              int8_t* winners, const ObsView* obs);
    Episode& At(int i) { return episodes_[i]; }

private:
    void Run();
    // Takes rounds of the current call until none is left.
    void Work();
    void StepRange(int from, int to);

    std::vector<Episode> episodes_;
    std::vector<uint32_t> nextSeed_;
    uint32_t seedStride_ = 0;
    int threads_ = 1;
    // The call being worked on.
    const uint8_t* keys_ = nullptr;
    float* rewards_ = nullptr;
    uint8_t* terminated_ = nullptr;
    uint8_t* truncated_ = nullptr;
    uint8_t* ended_ = nullptr;
    int8_t* winners_ = nullptr;
    const ObsView* obs_ = nullptr;
    // The workers.
    // The workers and the calling thread take the rounds of a call a few at
    // a time, so a worker the system runs late only finds less to do. A
    // call is short: each side spins a while before it sleeps.
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, finished_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> next_{0};
    std::atomic<int> stepped_{0};
    int chunk_ = 1;
    std::atomic<bool> waiting_{false};
    std::atomic<bool> quit_{false};
};

}  // namespace pyenv
