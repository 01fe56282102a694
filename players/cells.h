// The map cells the player procedures touch, checked against the map's
// size: a player record pointing off the map makes that action fail
// instead of writing beside the map.
#pragma once

#include <stdexcept>
#include <string>

#include "round/round_state.h"

namespace players_detail {

inline int16_t& MapCell(RoundState& s, int layer, int x, int y) {
    if (x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight)
        throw std::out_of_range("cell " + std::to_string(x) + "," + std::to_string(y) + " is off the map");
    return s.Map[y][x][layer];
}
inline int16_t& TerrainAt(RoundState& s, int x, int y) { return MapCell(s, kTerrain, x, y); }
inline int16_t& ItemAt(RoundState& s, int x, int y) { return MapCell(s, kItem, x, y); }
inline int16_t& BombNoAt(RoundState& s, int x, int y) { return MapCell(s, kBombNo, x, y); }

inline bool HoldsBomb(int16_t bombNo) { return bombNo >= 1 && bombNo < kBombSlots; }

}  // namespace players_detail
