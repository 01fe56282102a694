/*
 * Plays rounds without the game's screens and turns them into numbers. An Episode owns one round
 * record: Reset or SetState puts a round in place, Advance steps it through Frame1, and Observe
 * reads it out without changing it. Frame1 can record keys, re-seeds and checksums, which DemoText
 * writes as a demo; ReadDemoEpisode takes a demo's text back to keys by frame. A RoundVector
 * shares many episodes out among threads through atomic counters, so that one thread at a time
 * steps a given episode.
 */
#include "python/round_env.h"

#include <algorithm>
#include <cstring>

#include "app/record/demo.h"
#include "app/settings/player_keys.h"
#include "com/com_player.h"
#include "com/decide.h"
#include "platform/random.h"
#include "round/round_frame.h"
#include "round/rule_words.h"

namespace pyenv {

namespace {

constexpr uint32_t kWordMask = 0xFFFFFF;

// The round's random source works on its own word, with its own re-seeds,
// for the life of the scope.
class OwnRandom {
public:
    // BindRandom returns the binding it replaces, and the destructor puts that one back. The
    // re-seed function is bound by address, so the caller must declare it before this object and
    // keep it alive as long.
    OwnRandom(RoundState& s, const std::function<uint32_t(uint32_t)>& reseed)
        : before_(plat::BindRandom({&s.RandomWord, &s.Reseeds, false, &reseed})) {}
    ~OwnRandom() { plat::BindRandom(before_); }
    OwnRandom(const OwnRandom&) = delete;
    OwnRandom& operator=(const OwnRandom&) = delete;

private:
    plat::RandomBinding before_;
};

// 4 stands for an empty or unknown word, and PlausibleRound relies on that to refuse a facing.
int8_t FacingOf(std::string_view w) {
    if (w == facing::Up) return 0;
    if (w == facing::Down) return 1;
    if (w == facing::Left) return 2;
    if (w == facing::Right) return 3;
    return 4;
}

int16_t ModeNumber(std::string_view w) {
    const std::vector<std::string>& words = ModeWords();
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == w) return static_cast<int16_t>(i);
    return -1;
}

}  // namespace

// An action is 9 * bomb + 3 * vertical + horizontal. Example: 14 gives 14 / 9 = 1, 14 / 3 % 3 = 1
// and 14 % 3 = 2, so bomb, up and right. A number outside the range presses nothing.
uint8_t KeysOfAction(int action) {
    if (action < 0 || action >= kDiscreteActions) return 0;
    const int bomb = action / 9, vertical = action / 3 % 3, horizontal = action % 3;
    uint8_t bits = 0;
    if (bomb) bits |= PlayerInput::Bomb;
    if (vertical == 1) bits |= PlayerInput::Up;
    if (vertical == 2) bits |= PlayerInput::Down;
    if (horizontal == 1) bits |= PlayerInput::Left;
    if (horizontal == 2) bits |= PlayerInput::Right;
    return bits;
}

// Undoes KeysOfAction. An action has no room for opposite keys, so up wins over down and left over
// right: up, down and right together give 0 + 3 + 2 = 5.
int ActionOfKeys(uint8_t bits) {
    const PlayerInput in{bits};
    const int vertical = in.Held(PlayerInput::Up) ? 1 : in.Held(PlayerInput::Down) ? 2 : 0;
    const int horizontal = in.Held(PlayerInput::Left) ? 1 : in.Held(PlayerInput::Right) ? 2 : 0;
    return (in.Held(PlayerInput::Bomb) ? 9 : 0) + vertical * 3 + horizontal;
}

// A word's place here is its number in the observation, so a new order changes what the numbers
// mean to a reader. PlausibleRound also refuses a non-empty mode word that is missing from this
// list.
const std::vector<std::string>& ModeWords() {
    static const std::vector<std::string> words = {
        mode::Normal,   mode::Die,       mode::Auto,    mode::Stop,      mode::Daiku,    mode::Sheeld,
        mode::Warp,     mode::WarpKing,  mode::Megante, mode::Min,       mode::MaxHyper, mode::Kyonsee,
        mode::Naname,   mode::WarpHyper, mode::Mlrs,    mode::Arara,     mode::Fast,     mode::Dump,
        mode::Overheat, mode::Hyper,     mode::Muteki,  mode::Hazure,    mode::Kageki,   mode::Max,
        mode::Mahi,     mode::KingBomb,  mode::NanaHyp, mode::KingHyper, mode::Kick,     mode::Tunnel,
    };
    return words;
}

Episode::Episode(const EnvOptions& options) : options_(options) {}

// The value of re-seed k: the given one while the list lasts, then one worked out from the seed,
// cut to 24 bits. Example: seed 5, nothing given, k = 2 gives 5 + 15838 = 15843.
uint32_t Episode::ReseedValue(uint32_t k) const {
    if (k < given_.size()) return given_[k] & kWordMask;
    return (seed_ + 7919u * k) & kWordMask;
}

void Episode::Reset(uint32_t seed, const std::vector<uint32_t>& reseeds) {
    s_ = RoundState{};
    s_.GameSpeed = options_.gameSpeed;
    s_.WallRate = options_.wallRate;
    s_.ItemRate = options_.itemRate;
    s_.StartStrength = options_.startStrength;
    s_.HardWallPattern = options_.hardWallPattern;
    s_.KickMode = options_.kickMode;
    s_.SoundOn = options_.soundOn ? True : False;
    seed_ = seed;
    given_ = reseeds;
    comHeld_ = {};
    frame_ = 0;
    done_ = false;
    keys_.clear();
    reseeds_.clear();
    sums_.clear();
    {
        const std::function<uint32_t(uint32_t)> reseed = [this](uint32_t k) { return ReseedValue(k); };
        // Randomize and ArrangeRound both draw from the round's own word here, so the map follows
        // from the options, the seed and the given values. The scope ends before anything else is
        // done.
        const OwnRandom random(s_, reseed);
        plat::Randomize();
        ArrangeRound(s_);
    }
    // The game sets the round up in its first frame.
    if (options_.record) reseeds_.push_back({1, ReseedValue(0)});
}

// Puts a round back and cuts the recording to match: 500 recorded frames and a state of frame 300
// leave 300 entries of keys. The re-seeds are cut at frame 1 at the lowest, because the set-up's
// own entry carries frame 1 and must survive a return to frame 0. A recording shorter than the
// frame is not filled up.
void Episode::SetState(const RoundState& s, int64_t frame, const std::array<uint8_t, 4>& comHeld, bool done,
                       uint32_t seed, const std::vector<uint32_t>& reseeds) {
    s_ = s;
    seed_ = seed;
    given_ = reseeds;
    frame_ = frame;
    comHeld_ = comHeld;
    done_ = done;
    // What was recorded after that frame did not happen.
    if (keys_.size() > static_cast<size_t>(std::max<int64_t>(frame, 0))) keys_.resize(frame);
    while (!reseeds_.empty() && reseeds_.back().frame > std::max<int64_t>(frame, 1)) reseeds_.pop_back();
    while (!sums_.empty() && sums_.back().frame > frame) sums_.pop_back();
}

// Runs one frame and adds its results to step, which may already hold those of earlier frames of
// the same Advance. Needs the random source to be bound, as Advance does.
void Episode::Frame1(const std::array<uint8_t, 4>& keys, Step& step) {
    std::array<uint8_t, 4> in = keys;
    bool anyCom = false;
    for (uint8_t level : options_.com) anyCom |= level != 0;
    if (anyCom) {
        // As the battle does at the frame's first yield: each computer
        // player decides from the round as it stands.
        com::FillComView(s_, view_);
        for (int p = 1; p <= 4; ++p) {
            const uint8_t level = options_.com[p - 1];
            if (level == 0) continue;
            const com::ViewMan& m = view_.man[p - 1];
            // Between the frames it acts on, a computer player goes on holding its last keys. That
            // makes comHeld_ part of the state to save and restore; a dead player lets go of
            // everything.
            if (m.dead) comHeld_[p - 1] = 0;
            else if (com::ActsThisFrame(m)) comHeld_[p - 1] = com::Decide(view_, p, level);
            in[p - 1] = comHeld_[p - 1];
        }
    }
    std::array<bool, 4> deadBefore{};
    // Compared after the step, so a death costs its point once, in the frame it happens, and not
    // again in later ones.
    for (int p = 1; p <= 4; ++p) deadBefore[p - 1] = s_.Man[p].Dead != False;
    const uint32_t reseedsBefore = s_.Reseeds;
    FrameInput fi;
    for (int p = 0; p < 4; ++p) fi.players[p].bits = static_cast<uint8_t>(in[p] & 31);
    const FrameResult r = StepRound(s_, fi, events_);
    ++frame_;
    ++step.frames;
    for (int p = 1; p <= 4; ++p)
        if (!deadBefore[p - 1] && s_.Man[p].Dead != False) {
            step.reward[p - 1] -= 1;
            step.terminated[p - 1] = true;
        }
    // Any outcome but Continue ends the episode, though step.over is set for RoundOver alone. If
    // player 2 dies and player 1 wins in the same frame, the rewards are +1 and -1; a winner
    // number outside 1 to 4 pays nobody.
    const bool over = r.outcome != FrameOutcome::Continue;
    if (options_.record) {
        keys_.push_back(in);
        for (uint32_t k = reseedsBefore; k < s_.Reseeds; ++k) reseeds_.push_back({frame_, ReseedValue(k)});
        // The game writes the checksum after a flip while the battle runs:
        // a frame that ends the round has no flip of the battle.
        if (!over && frame_ % kDemoSumEvery == 0) sums_.push_back({frame_, RoundChecksum(s_)});
    }
    if (over) {
        step.over = r.outcome == FrameOutcome::RoundOver;
        step.winner = r.winner;
        if (r.winner >= 1 && r.winner <= 4) step.reward[r.winner - 1] += 1;
        step.terminated.fill(true);
        done_ = true;
    } else if (options_.timeLimit > 0 && frame_ >= options_.timeLimit) {
        // Reached only if the round did not end by itself, so a round decided on the very last
        // frame counts as ended and not as cut off. A limit of 0 means none.
        step.truncated = true;
        done_ = true;
    }
}

Episode::Step Episode::Advance(const std::array<uint8_t, 4>& keys) {
    Step step;
    // A finished episode runs no frame until Reset or SetState; calling again is harmless and
    // reports all four seats as terminated.
    if (done_) {
        step.terminated.fill(true);
        return step;
    }
    const std::function<uint32_t(uint32_t)> reseed = [this](uint32_t k) { return ReseedValue(k); };
    const OwnRandom random(s_, reseed);
    const int skip = std::max(1, options_.frameSkip);
    // The same keys are held for all skipped frames. The loop stops at the end of the round, so
    // step.frames can be smaller than skip.
    for (int f = 0; f < skip && !done_; ++f) Frame1(keys, step);
    // Frame1 marks a death in the call where it happens; this keeps the mark up in later calls
    // while the others play on.
    for (int p = 1; p <= 4; ++p)
        if (s_.Man[p].Dead != False) step.terminated[p - 1] = true;
    return step;
}

void Episode::Observe(const ObsView& out) const {
    if (out.planes != nullptr) {
        int16_t* terrain = out.planes;
        int16_t* item = terrain + kPlaneCells;
        int16_t* bomb = item + kPlaneCells;
        int16_t* fuse = bomb + kPlaneCells;
        int16_t* power = fuse + kPlaneCells;
        const int16_t* cell = &s_.Map[0][0][0];
        for (int c = 0; c < kPlaneCells; ++c) {
            const int16_t t = cell[3 * c + kTerrain];
            terrain[c] = t;
            // An item shows only on an open cell.
            item[c] = t == kFloor ? cell[3 * c + kItem] : int16_t{0};
        }
        // The bomb, fuse and power planes lie next to each other, so one fill clears all three.
        // Without it, bombs of the last observation would stay.
        std::fill(bomb, bomb + 3 * kPlaneCells, int16_t{0});
        // A bomb shows where the map holds its number (a blast's bomb has
        // left its cell).
        for (int i = 1, live = 0; i < kBombSlots && live < s_.BombCount; ++i) {
            const BombRecord& b = s_.Bomb[i];
            if (b.Owner == 0) continue;
            ++live;
            if (b.X >= kMapWidth || b.Y >= kMapHeight || s_.BombNo(b.X, b.Y) != i) continue;
            const int c = b.Y * kMapWidth + b.X;
            bomb[c] = 1;
            fuse[c] = b.Fuse;
            power[c] = b.Power;
        }
    }
    if (out.players != nullptr) {
        for (int p = 1; p <= 4; ++p) {
            const ManRecord& m = s_.Man[p];
            int16_t* o = out.players + (p - 1) * kPlayerFields;
            o[0] = m.X;
            o[1] = m.Y;
            o[2] = m.Dead != False ? 0 : 1;
            o[3] = m.Power;
            o[4] = m.Bombs;
            o[5] = m.StepWait;
            o[6] = m.ModeTimer;
            o[7] = ModeNumber(m.Mode.view());
            o[8] = m.Shield != False ? 1 : 0;
            o[9] = FacingOf(m.Direction.view());
            o[10] = m.DeathCount;
        }
    }
    if (out.bombs != nullptr) {
        // The rows the caller's table still holds from last time; with no count passed, the whole
        // table is taken as used. Rows go by slot order, so when a slot is freed, later bombs move
        // up a row.
        const int before = out.bombRows != nullptr ? std::clamp(*out.bombRows, 0, kObsBombs) : kObsBombs;
        int row = 0;
        for (int i = 1, live = 0; i < kBombSlots && live < s_.BombCount && row < kObsBombs; ++i) {
            const BombRecord& b = s_.Bomb[i];
            if (b.Owner == 0) continue;
            ++live;
            int16_t* o = out.bombs + row++ * kBombFields;
            o[0] = b.X;
            o[1] = b.Y;
            o[2] = b.Owner;
            o[3] = b.Fuse;
            o[4] = b.Power;
            o[5] = b.Radius;
            o[6] = b.BurntOut;
            o[7] = FacingOf(b.KickDirection.view());
            o[8] = b.Cross != False ? 1 : 0;
            o[9] = b.Diagonal != False ? 1 : 0;
            o[10] = b.Pierce != False ? 1 : 0;
            o[11] = b.Warning != False ? 1 : 0;
        }
        // Example: 5 rows before and 3 now, so rows 3 and 4 become -1 and those from 5 on are left
        // alone, being -1 already.
        if (row < before)
            std::fill(out.bombs + row * kBombFields, out.bombs + before * kBombFields, static_cast<int16_t>(-1));
        if (out.bombRows != nullptr) *out.bombRows = row;
    }
}

// Turns the keys held in each frame into key changes. With version 2 the reader takes the keys
// from these events and not from a list of players' inputs.
std::string Episode::DemoText() const {
    if (!options_.record) return "";
    Demo d;
    d.clock = 0;
    d.height = 480;
    d.screen = "battle";
    d.gameSpeed = options_.gameSpeed;
    d.soundOn = options_.soundOn;
    d.wallRate = options_.wallRate;
    d.itemRate = options_.itemRate;
    d.startStrength = options_.startStrength;
    d.hardWallPattern = options_.hardWallPattern;
    d.kickMode = options_.kickMode;
    d.version = 2;
    d.com = options_.com;
    // A person's keys as the keyboard's default keys; a computer player's
    // as its own, each change written at the start of its frame, as the
    // game records them.
    std::array<uint8_t, 4> held{};
    for (size_t f = 0; f < keys_.size(); ++f) {
        for (int p = 0; p < 4; ++p) {
            const uint8_t bits = keys_[f][p];
            const uint8_t change = static_cast<uint8_t>(bits ^ held[p]);
            const PlayerKeys& k = kPlayerKeys[p];
            // In the order of the key bits, bit 0 for up to bit 4 for bomb. If the held bits go
            // from 1 to 17, change is 16 and one event is written, the bomb key going down.
            const uint8_t vks[5] = {k.up, k.down, k.left, k.right, k.bomb};
            for (int i = 0; i < 5; ++i) {
                if ((change & (1u << i)) == 0) continue;
                DemoInput in;
                // Entry 0 of keys_ is frame 1. Yield 0 puts the change ahead of the frame's first
                // yield, so all four players see it in that frame.
                in.frame = static_cast<int64_t>(f) + 1;
                in.yield = 0;
                in.key.down = (bits & (1u << i)) != 0;
                in.key.vk = vks[i];
                in.key.source = options_.com[p] != 0 ? com::ComSource(p + 1) : 0;
                d.input.push_back(in);
            }
            held[p] = bits;
        }
    }
    for (const Reseed& r : reseeds_) d.seeds.push_back({r.frame, r.value});
    for (const Sum& s : sums_) d.sums.push_back({s.frame, s.sum});
    d.last = frame_;
    d.endsAtFlip = true;
    return ::DemoText(d);
}

// Checks what the rules use as an index, a word or a setting, and stops at the first thing out of
// range, with the reason in why.
bool PlausibleRound(const RoundState& s, std::string& why) {
    auto fail = [&](const std::string& what) {
        why = what;
        return false;
    };
    auto wordEnds = [](const char* text, size_t n) { return std::memchr(text, 0, n) != nullptr; };
    const std::vector<std::string>& modes = ModeWords();
    auto knownMode = [&](const ModeWord& w) {
        // The search for the closing zero must come first: view() and the comparisons are reached
        // only for text that ends inside its field.
        return wordEnds(w.text, sizeof w.text) &&
               (w.empty() || std::find(modes.begin(), modes.end(), w.view()) != modes.end());
    };
    auto knownFacing = [&](const DirectionWord& w) {
        return wordEnds(w.text, sizeof w.text) && (w.empty() || FacingOf(w.view()) != 4);
    };
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) {
            if (s.Terrain(x, y) < kFloor || s.Terrain(x, y) > kBorder)
                return fail("the terrain of cell " + std::to_string(x) + "," + std::to_string(y) + " is no terrain");
            if (s.Item(x, y) < 0 || s.Item(x, y) > 7)
                return fail("the item of cell " + std::to_string(x) + "," + std::to_string(y) + " is no item");
            if (s.BombNo(x, y) < 0 || s.BombNo(x, y) >= kBombSlots)
                return fail("the bomb number of cell " + std::to_string(x) + "," + std::to_string(y) +
                            " is outside the table");
        }
    if (s.BombCount < 0 || s.BombCount >= kBombSlots) return fail("the bomb count is outside the table");
    // All slots are checked, free ones included, since a number on the map may point to any of
    // them.
    for (int i = 0; i < kBombSlots; ++i) {
        const BombRecord& b = s.Bomb[i];
        if (b.X >= kMapWidth || b.Y >= kMapHeight) return fail("bomb " + std::to_string(i) + " lies outside the map");
        if (b.Owner > 5) return fail("bomb " + std::to_string(i) + " has no owner 0 to 5");
        if (!knownMode(b.Kind) || !knownFacing(b.KickDirection))
            return fail("bomb " + std::to_string(i) + " has a word the rules do not know");
    }
    for (int p = 1; p <= 5; ++p) {
        const ManRecord& m = s.Man[p];
        if (m.X >= kMapWidth || m.Y >= kMapHeight)
            return fail("player " + std::to_string(p) + " stands outside the map");
        if (!knownMode(m.Mode) || !knownFacing(m.Direction))
            return fail("player " + std::to_string(p) + " has a word the rules do not know");
    }
    if (s.HardWallPattern > 8 || s.StartStrength > 4 || s.KickMode > 2 || s.WallRate > 101 || s.ItemRate > 101)
        return fail("a setting is outside its range");
    why.clear();
    return true;
}

// The result is built in a local and moved to out at the end, so a refused demo leaves out as it
// was.
bool ReadDemoEpisode(const std::string& text, const std::string& name, DemoEpisode& out, std::string& error) {
    Demo d;
    if (!ParseDemo(text, name, d, error)) return false;
    if (d.screen != "battle") {
        error = name + ": the demo starts on the " + d.screen + " screen, not in a round (screen battle)";
        return false;
    }
    DemoEpisode e;
    e.options.gameSpeed = d.gameSpeed;
    e.options.soundOn = d.soundOn;
    e.options.wallRate = d.wallRate;
    e.options.itemRate = d.itemRate;
    e.options.startStrength = d.startStrength;
    e.options.hardWallPattern = d.hardWallPattern;
    e.options.kickMode = d.kickMode;
    e.options.com = d.com;
    // The frames of the seeds are dropped: the k-th re-seed of the round takes the k-th value,
    // whenever it comes.
    for (const DemoSeed& s : d.seeds) e.reseeds.push_back(s.value);
    for (const DemoSum& s : d.sums) e.sums.emplace_back(s.frame, s.sum);
    e.last = d.last;
    // The key table as the battle reads it: player p's keys at the frame's
    // first yield (and, in demos of the old kind, its p-th), from whoever
    // holds them, or only from its computer player's holder in its seat.
    std::array<uint16_t, 256> holders{};
    size_t next = 0;
    // From version 3 on each player's input is in the demo by frame, held
    // from the frame it changed on.
    std::array<uint8_t, 4> inputs{};
    size_t nextInput = 0;
    const int64_t frames = d.last;
    for (int64_t f = 1; f <= frames; ++f) {
        while (next < d.input.size() &&
               (d.input[next].frame < f || (d.input[next].frame == f && d.input[next].yield <= 1))) {
            const DemoInput& in = d.input[next++];
            if (in.close) continue;
            const uint16_t mine = static_cast<uint16_t>(1u << (in.key.source & 15));
            uint16_t& h = holders[in.key.vk];
            // One bit for each source that holds the key, so it stays down until the last lets go.
            // Example: sources 0 and 2 give 1 | 4 = 5; when 0 releases it, 4 is left and the key
            // is still down.
            h = static_cast<uint16_t>(in.key.down ? (h | mine) : (h & ~mine));
        }
        std::array<uint8_t, 4> keys{};
        bool escape = holders[0x1B] != 0;
        for (int p = 1; p <= 4; ++p) {
            // Later yields of this frame go into a copy, because a player must not see changes
            // made after its own turn. Example: a change at yield 3 of frame 7 reaches players 3
            // and 4 in frame 7, and the shared table takes it in at frame 8 for everyone.
            std::array<uint16_t, 256> h = holders;
            for (size_t k = next; k < d.input.size() && d.input[k].frame == f; ++k) {
                const DemoInput& in = d.input[k];
                if (in.close || in.yield > p) continue;
                const uint16_t mine = static_cast<uint16_t>(1u << (in.key.source & 15));
                uint16_t& x = h[in.key.vk];
                x = static_cast<uint16_t>(in.key.down ? (x | mine) : (x & ~mine));
            }
            const PlayerKeys& k = kPlayerKeys[p - 1];
            const uint8_t vks[5] = {k.up, k.down, k.left, k.right, k.bomb};
            const bool comSeat = d.com[p - 1] != 0;
            for (int i = 0; i < 5; ++i) {
                const uint16_t held = h[vks[i]];
                // A computer player's seat listens to its own source alone, so someone pressing
                // the same key does not move it.
                const bool down = comSeat ? (held & (1u << com::ComSource(p))) != 0 : held != 0;
                if (down) keys[p - 1] |= static_cast<uint8_t>(1u << i);
            }
            if (p == 1) escape = h[0x1B] != 0;
        }
        if (d.version >= 3) {
            for (; nextInput < d.players.size() && d.players[nextInput].frame <= f; ++nextInput)
                inputs[d.players[nextInput].player - 1] = static_cast<uint8_t>(d.players[nextInput].keys);
            keys = inputs;
        }
        e.keys.push_back(keys);
        e.escape.push_back(escape);
    }
    out = std::move(e);
    error.clear();
    return true;
}

RoundVector::RoundVector(int rounds, const EnvOptions& options, uint32_t seed, int threads) {
    rounds = std::max(1, rounds);
    // rounds is at least 1 by now, which clamp needs for its bounds. More threads than rounds
    // would have nothing to do.
    threads_ = std::clamp(threads, 1, rounds);
    episodes_.reserve(rounds);
    for (int i = 0; i < rounds; ++i) episodes_.emplace_back(options);
    seedStride_ = static_cast<uint32_t>(rounds);
    // Example: 3 rounds from seed 10 start with 10, 11 and 12, and each then moves on by 3, so
    // round 0 goes 10, 13, 16 and no two rounds share a seed until the numbers wrap.
    for (int i = 0; i < rounds; ++i) nextSeed_.push_back(seed + static_cast<uint32_t>(i));
    // About four portions for each thread, so that one slow portion does not hold up the rest: 64
    // rounds on 4 threads give 64 / 16 = 4 rounds at a time.
    chunk_ = std::max(1, rounds / (threads_ * 4));
    // Both counters start as used up, so a worker that looks before the first Step finds nothing
    // to take. The calling thread works too, hence one worker fewer than threads_.
    next_ = rounds;
    stepped_ = rounds;
    for (int w = 1; w < threads_; ++w) workers_.emplace_back([this] { Run(); });
}

RoundVector::~RoundVector() {
    {
        // Set under the mutex, so that a worker cannot miss the notice between testing its
        // condition and falling asleep.
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void RoundVector::Reset() {
    for (int i = 0; i < Size(); ++i) {
        episodes_[i].Reset(nextSeed_[i]);
        nextSeed_[i] += seedStride_;
    }
}

void RoundVector::StepRange(int from, int to) {
    for (int i = from; i < to; ++i) {
        Episode& e = episodes_[i];
        std::array<uint8_t, 4> k{};
        for (int p = 0; p < 4; ++p) k[p] = keys_[i * 4 + p];
        const Episode::Step st = e.Advance(k);
        for (int p = 0; p < 4; ++p) {
            rewards_[i * 4 + p] = st.reward[p];
            terminated_[i * 4 + p] = st.terminated[p] ? 1 : 0;
        }
        truncated_[i] = st.truncated ? 1 : 0;
        ended_[i] = e.Done() ? 1 : 0;
        winners_[i] = static_cast<int8_t>(st.winner);
        // A finished round is set up anew before it is observed: the rewards, flags and winner
        // tell of the old round, the observation shows the first frame of the new one. ended_ is
        // also set when the time limit cut the round off.
        if (e.Done()) {
            e.Reset(nextSeed_[i]);
            nextSeed_[i] += seedStride_;
        }
        if (obs_ != nullptr) {
            ObsView v;
            if (obs_->planes != nullptr) v.planes = obs_->planes + static_cast<size_t>(i) * kPlanes * kPlaneCells;
            if (obs_->players != nullptr) v.players = obs_->players + static_cast<size_t>(i) * 4 * kPlayerFields;
            if (obs_->bombs != nullptr) {
                v.bombs = obs_->bombs + static_cast<size_t>(i) * kObsBombs * kBombFields;
                if (obs_->bombRows != nullptr) v.bombRows = obs_->bombRows + i;
            }
            e.Observe(v);
        }
    }
}

namespace {

// Spins up to about 20 microseconds for `done`, then gives up.
template <typename Done>
bool SpinFor(Done done) {
    // The first 201 tries do not yield, for waits that end almost at once; after that the
    // processor is offered to other threads.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        if (i > 200) std::this_thread::yield();
    }
    return done();
}

}  // namespace

void RoundVector::Work() {
    const int n = Size();
    for (;;) {
        // fetch_add gives a range to one thread alone. Example: 10 rounds in portions of 4 are
        // taken as 0-3, 4-7 and 8-9, and the next caller gets 12 and leaves.
        const int from = next_.fetch_add(chunk_);
        if (from >= n) return;
        const int to = std::min(n, from + chunk_);
        StepRange(from, to);
        // Only the thread that completes the count can wake the caller, and only if it sleeps. The
        // count goes up before waiting_ is read, while Step sets waiting_ before it reads the
        // count, so at least one of them sees the other.
        if (stepped_.fetch_add(to - from) + (to - from) == n && waiting_.load()) {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

void RoundVector::Run() {
    uint64_t seen = 0;
    for (;;) {
        auto due = [&] { return quit_.load() || generation_.load() != seen; };
        if (!SpinFor(due)) {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, due);
        }
        if (quit_) return;
        // A worker that slept through a whole step finds the rounds used up in Work and simply
        // waits for the next generation.
        seen = generation_.load();
        Work();
    }
}

void RoundVector::Step(const uint8_t* keys, float* rewards, uint8_t* terminated, uint8_t* truncated, uint8_t* ended,
                       int8_t* winners, const ObsView* obs) {
    // The call's arrays first, then the rounds are opened to the workers.
    keys_ = keys;
    rewards_ = rewards;
    terminated_ = terminated;
    truncated_ = truncated;
    ended_ = ended;
    winners_ = winners;
    obs_ = obs;
    const int n = Size();
    // stepped_ must be cleared before next_, and both after the arrays are set: next_ = 0 opens
    // the rounds at once, even to a worker still inside Work from the last step, and its count
    // would otherwise be wiped out.
    stepped_ = 0;
    next_ = 0;
    if (threads_ > 1) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
        }
        start_.notify_all();
    }
    // The caller takes portions like the workers; with one thread it does them all here. One Step
    // at a time may run, as the arrays and counters are members.
    Work();
    auto finished = [&] { return stepped_.load() == n; };
    if (!SpinFor(finished)) {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        finished_.wait(lock, finished);
        waiting_ = false;
    }
}

}  // namespace pyenv
