// The state of a running round: the map, the five player records, the bomb
// table, the missile-rain counters and the frame-timing record. Every
// procedure of the battle reads and writes it here; there is no other copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/settings.h"
#include "platform/surface.h"

// One player. Record 5 is the spare player that owns the bombs of nobody
// (rain bombs, the MUTEKI and MEGANTE blocks).
struct ManRecord {
    uint8_t X = 0;
    uint8_t Y = 0;
    uint8_t Power = 0;         // blast power of each new bomb, at most 32
    uint8_t Bombs = 0;         // bombs in stock, at most 99
    std::string Mode;          // "NORMAL", an item mode word, or "- DIE -"
    int16_t ModeTimer = 0;     // timer units left in the mode
    int16_t DeathCount = 0;    // frames since death, held at 30 x GameSpeed
    uint8_t StepWait = 0;      // frames between two steps
    uint8_t TimerTick = 0;     // paces ModeTimer
    uint8_t AnimCount = 0;     // paces the walking animation
    std::string Direction;     // "↑", "↓", "→" or "←"
    uint8_t AnimFrame = 0;     // walking frame 0 or 1
    VBool Dead = False;
    uint8_t ModeClass = 0;     // item kind 1-4 that gave the mode
    VBool Shield = False;      // blasts do not kill
};

struct BombRecord {
    int16_t Fuse = 0;          // frames since placement
    uint8_t X = 0;
    uint8_t Y = 0;
    std::string Kind;          // the mode word the bomb was made with
    float GrowPace = 0;        // frames since the blast front last grew
    int16_t Radius = 0;        // ring reached by the blast front
    int16_t BurntOut = 0;      // rings 0 .. BurntOut have burnt out
    uint8_t SpriteFrame = 0;   // animation frame 0-3
    VBool Warning = False;     // drawn from the second sprite row
    uint8_t Power = 0;         // blast power in rings
    // Per-arm limits: left, up, right, down, up-left, up-right, down-left,
    // down-right.
    std::array<uint8_t, 8> Reach{};
    std::string KickDirection; // "" while resting
    VBool Cross = False;
    VBool Diagonal = False;
    VBool Pierce = False;
    VBool Warp = False;
    uint8_t Owner = 0;         // 0 free slot, 1-4 a player, 5 the spare record
};

struct FrameTimingRecord {
    int16_t FrameCount = 0;        // frames since the last rate measurement
    float LastTime = 0;            // clock at the last measurement; 0 before the first
    float FramesPerSecond = 0;
    int16_t Blink = 0;             // 0 to 30 and back
    VBool BlinkFalling = False;
    std::array<uint8_t, 4> StepCount{};  // per player, counted up to StepWait
    float ShrinkPace = 0;          // paces the burning out of every blast
};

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

struct BattleState {
    std::unique_ptr<plat::Surface> SpriteSheet;  // spr_R.bmp, colour key 0
    std::unique_ptr<plat::Surface> TileSheet;    // surf_r.bmp, no colour key

    std::array<ManRecord, 6> Man{};  // 1-5; record 0 is not used
    static inline const ManRecord ManBlank{};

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

    VBool RainOn = False;
    int16_t RainTick = 0;
    int16_t RainWave = 0;

    FrameTimingRecord FrameTiming;

    // Top-left pixel of cell (0, 0); round set-up sets the y to ScreenTop.
    int16_t PlayfieldX = 40;
    int16_t PlayfieldY = 0;
};

// The battle screen's state. It is created on first use, all zero, and
// lives as long as the program; from then on the --state dump has a
// "battle" section.
BattleState& Battle();

// Back to the state of a fresh program run (for tests).
void ResetBattleState();

// Writes the "battle" value of the --state dump.
class JsonWriter;
void WriteBattleState(JsonWriter& w, const BattleState& s);
