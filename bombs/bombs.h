// Bombs and blasts: placement, the life of a bomb counted in frames, kicked
// bombs, the blast ring by ring, the blast's work on each cell, and the
// missile rain. Everything here reads and writes the battle state.
#pragma once

#include <cstdint>
#include <string>

// Puts a new bomb of `owner` (1-4 a player, 5 the spare record) at
// (column, row), folded into the arena. `kind` replaces the owner's mode
// word as the bomb's kind when it is not empty. Places nothing when the
// owner (1-4) has no bomb in stock or the table is full. The caller decides
// whether the cell may take a bomb.
void CreateBomb(uint8_t owner, int16_t column, int16_t row, const std::string& kind);
