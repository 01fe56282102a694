// The round as one value: everything the rules of a round read or write -
// the map, the five player records, the bomb table, the missile rain, the
// rule fields of the frame timing, the tally, the random source's word and
// the round's settings. A copy is a snapshot; assigning it back restores the
// round exactly. What only drawing needs (the sheets, the playfield origin,
// the banner's clock readings) is the round's view (round/round_view.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/settings/settings.h"

// A word of at most N - 1 bytes of UTF-8 kept in place, the rest zero, so a
// record holding it copies as plain bytes and two equal words have equal
// bytes. Longer text is refused.
template <size_t N>
struct FixedWord {
    char text[N] = {};

    constexpr FixedWord() = default;
    FixedWord(std::string_view s) { Set(s); }    // NOLINT: a word is written like its text
    FixedWord(const char* s) { Set(s); }         // NOLINT
    FixedWord(const std::string& s) { Set(s); }  // NOLINT
    FixedWord& operator=(std::string_view s) {
        Set(s);
        return *this;
    }
    FixedWord& operator=(const char* s) { return *this = std::string_view(s); }
    FixedWord& operator=(const std::string& s) { return *this = std::string_view(s); }

    std::string_view view() const { return std::string_view(text, std::strlen(text)); }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return text; }
    size_t size() const { return view().size(); }
    bool empty() const { return text[0] == '\0'; }

    friend bool operator==(const FixedWord& a, const FixedWord& b) { return std::memcmp(a.text, b.text, N) == 0; }
    friend bool operator==(const FixedWord& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const FixedWord& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const FixedWord& a, const std::string& b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& o, const FixedWord& w) { return o << w.view(); }

private:
    void Set(std::string_view s) {
        if (s.size() >= N) throw std::length_error("the word \"" + std::string(s) + "\" is too long");
        std::memset(text, 0, N);
        std::memcpy(text, s.data(), s.size());
    }
};

using ModeWord = FixedWord<15>;      // "NORMAL", an item mode word, "- DIE -"
using DirectionWord = FixedWord<4>;  // "↑", "↓", "→", "←" or "" (three bytes each)

// One player. Record 5 is the spare player that owns the bombs of nobody
// (rain bombs, the MUTEKI and MEGANTE blocks). The fields are ordered so
// the record has no padding.
struct ManRecord {
    int16_t ModeTimer = 0;   // timer units left in the mode
    int16_t DeathCount = 0;  // frames since death, held at 30 x GameSpeed
    VBool Dead = False;
    VBool Shield = False;  // blasts do not kill
    uint8_t X = 0;
    uint8_t Y = 0;
    uint8_t Power = 0;        // blast power of each new bomb, at most 32
    uint8_t Bombs = 0;        // bombs in stock, at most 99
    uint8_t StepWait = 0;     // frames between two steps
    uint8_t TimerTick = 0;    // paces ModeTimer
    uint8_t AnimCount = 0;    // paces the walking animation
    uint8_t AnimFrame = 0;    // walking frame 0 or 1
    uint8_t ModeClass = 0;    // item kind 1-4 that gave the mode
    ModeWord Mode;            // "NORMAL", an item mode word, or "- DIE -"
    DirectionWord Direction;  // "↑", "↓", "→" or "←"
};

struct BombRecord {
    float GrowPace = 0;     // frames since the blast front last grew
    int16_t Fuse = 0;       // frames since placement
    int16_t Radius = 0;     // ring reached by the blast front
    int16_t BurntOut = 0;   // rings 0 .. BurntOut have burnt out
    VBool Warning = False;  // drawn from the second sprite row
    VBool Cross = False;
    VBool Diagonal = False;
    VBool Pierce = False;
    VBool Warp = False;
    uint8_t X = 0;
    uint8_t Y = 0;
    uint8_t SpriteFrame = 0;  // animation frame 0-3
    uint8_t Power = 0;        // blast power in rings
    uint8_t Owner = 0;        // 0 free slot, 1-4 a player, 5 the spare record
    // Per-arm limits: left, up, right, down, up-left, up-right, down-left,
    // down-right.
    std::array<uint8_t, 8> Reach{};
    ModeWord Kind;                // the mode word the bomb was made with
    DirectionWord KickDirection;  // "" while resting
};

// The fields of the frame timing the rules use. The clock readings of the
// frame-rate banner are the view's (RoundView).
struct FrameTimingRecord {
    int16_t FrameCount = 0;  // frames since the last rate measurement
    int16_t Blink = 0;       // 0 to 30 and back
    VBool BlinkFalling = False;
    std::array<uint8_t, 4> StepCount{};  // per player, counted up to StepWait
    float ShrinkPace = 0;                // paces the burning out of every blast
};

static_assert(std::is_trivially_copyable_v<ManRecord> && sizeof(ManRecord) == 36, "ManRecord has padding");
static_assert(std::is_trivially_copyable_v<BombRecord> && sizeof(BombRecord) == 52, "BombRecord has padding");

// Map layers.
constexpr int kTerrain = 0;
constexpr int kItem = 1;
constexpr int kBombNo = 2;
constexpr int kMapWidth = 35;
constexpr int kMapHeight = 19;
constexpr int kBombSlots = 600;

// Terrain values.
constexpr int16_t kFloor = 0;
constexpr int16_t kBreakable = 1;
constexpr int16_t kBlock = 2;
constexpr int16_t kBorder = 3;

struct RoundState {
    // Map(k, x, y) with the layer fastest: a cell holds its three layers
    // side by side and the cells follow row by row.
    int16_t Map[kMapHeight][kMapWidth][3] = {};
    int16_t& Terrain(int x, int y) { return Map[y][x][kTerrain]; }
    int16_t& Item(int x, int y) { return Map[y][x][kItem]; }
    int16_t& BombNo(int x, int y) { return Map[y][x][kBombNo]; }
    int16_t Terrain(int x, int y) const { return Map[y][x][kTerrain]; }
    int16_t Item(int x, int y) const { return Map[y][x][kItem]; }
    int16_t BombNo(int x, int y) const { return Map[y][x][kBombNo]; }

    std::array<BombRecord, kBombSlots> Bomb{};  // record 0 never holds a bomb
    static inline const BombRecord BombBlank{};
    int16_t BombCount = 0;

    std::array<ManRecord, 6> Man{};  // 1-5; record 0 is not used
    static inline const ManRecord ManBlank{};

    VBool RainOn = False;
    int16_t RainTick = 0;
    int16_t RainWave = 0;

    FrameTimingRecord FrameTiming;

    // The tally WinCheck writes.
    int32_t Wins[4] = {};
    VBool RoundWinner[4] = {};
    int32_t RoundNo = 0;

    // The random source: its word and how often it was re-seeded (the k of
    // a fixed seed's k-th re-seed).
    uint32_t RandomWord = 0x50000;
    uint32_t Reseeds = 0;

    // The settings the round reads.
    uint8_t GameSpeed = 0;
    uint8_t KickMode = 0;
    uint8_t ItemRate = 0;
    uint8_t WallRate = 0;
    uint8_t StartStrength = 0;
    uint8_t HardWallPattern = 0;
    VBool SoundOn = False;

    // The rules chosen besides the round's own (round/chosen_rules.h), off
    // unless chosen, and how far sudden death has come.
    VBool OpenCorners = False;
    uint8_t SuddenDeath = 0;  // minutes before the arena closes in, 0 never
    uint8_t RingsClosed = 0;
    int32_t RoundFrames = 0;  // frames of the round, counted while SuddenDeath is on
};

static_assert(std::is_trivially_copyable_v<RoundState>, "a snapshot is a plain copy");

// Whether a chosen rule is on (round/chosen_rules.h): only then do their
// fields enter the checksum and the state dump.
inline bool ChosenRulesOn(const RoundState& s) { return s.OpenCorners != False || s.SuddenDeath != 0; }

// The live round: the one the battle screen plays. It is created on first
// use, all zero, and lives as long as the program; from then on the --state
// dump has a "battle" section, and the program's random source keeps its
// word and re-seed count in it.
RoundState& Round();

// The round's settings and tally taken from the program's (app/settings/settings.h):
// round set-up does this for the live round.
void TakeProgramSettings(RoundState& s);
// The round's tally handed back to the program's, where the menu shows it.
void GiveTallyToProgram(const RoundState& s);

// The 64-bit checksum of a round: the record's canonical byte form (each
// field's bytes, little-endian, no padding) through xxHash.
uint64_t RoundChecksum(const RoundState& s);
// As 16 hex digits, small letters.
std::string ChecksumText(uint64_t sum);
