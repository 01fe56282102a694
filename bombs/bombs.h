// Bombs and blasts: placement, the life of a bomb counted in frames, kicked
// bombs, the blast ring by ring, the blast's work on each cell, and the
// missile rain. Everything here reads and writes the battle state.
#pragma once

#include <cstdint>
#include <string>

struct RoundState;
struct FrameEvents;

// Puts a new bomb of `owner` (1-4 a player, 5 the spare record) at
// (column, row), folded into the arena. `kind` replaces the owner's mode
// word as the bomb's kind when it is not empty. Places nothing when the
// owner (1-4) has no bomb in stock or the table is full. The caller decides
// whether the cell may take a bomb.
void CreateBomb(RoundState& s, uint8_t owner, int16_t column, int16_t row, const std::string& kind);

// What CreateBomb makes of a bomb of this kind word and the owner's power
// before the rain and the random cell: Power, Cross, Diagonal, Pierce,
// Warp, and the Fuse and Warning of the short-fused kinds.
struct BombRecord;
BombRecord BombOfKind(const std::string& kind, uint8_t power, uint8_t gameSpeed);

// The bomb pass of a frame: every live bomb's fuse advances, kicked bombs
// travel, blowing bombs run a blast step, finished bombs go back to their
// owners; the tiles of every bomb that is not blowing and of every burning
// cell go to `ev` in the order of the walk.
void BombPass(RoundState& s, FrameEvents& ev);

// One step of kicked bomb n along its KickDirection; a bomb that meets an
// unbreakable block or the border stays and turns. `owner` is not used.
void moveBomb(RoundState& s, uint8_t owner, int n);

// One blast step of bomb n: the front grows, the fire burns out, and every
// cell still burning goes to BurnCell. `owner` is not used.
void ExplodeBomb(RoundState& s, FrameEvents& ev, uint8_t owner, int n);

// The blast of one arm on ring i at (x, y). `reach` is that arm's limit,
// lowered where a wall, an item or a bomb ends the arm (99 again when the
// blast pierces); `front` is the ring the blast front has reached.
void BurnCell(RoundState& s, FrameEvents& ev, uint8_t& reach, bool pierce, uint8_t i, uint8_t x, uint8_t y,
              uint8_t front);

// The missile rain's step of a frame: while the rain is on, a rain bomb
// falls every 1.25 x GameSpeed frames (rounded up); the twentieth ends it.
void RainMissiles(RoundState& s);
