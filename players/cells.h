// The map cells the player procedures touch, checked against the map's
// size: a player record pointing off the map makes that action fail
// instead of writing beside the map.
#pragma once

#include <stdexcept>
#include <string>

#include "round/rules.h"

namespace players_detail {

inline int16_t& MapCell(int layer, int x, int y) {
    if (x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight)
        throw std::out_of_range("cell " + std::to_string(x) + "," + std::to_string(y) + " is off the map");
    return Rules().Map[y][x][layer];
}
inline int16_t& TerrainAt(int x, int y) { return MapCell(kTerrain, x, y); }
inline int16_t& ItemAt(int x, int y) { return MapCell(kItem, x, y); }
inline int16_t& BombNoAt(int x, int y) { return MapCell(kBombNo, x, y); }

inline bool HoldsBomb(int16_t bombNo) { return bombNo >= 1 && bombNo < kBombSlots; }

}  // namespace players_detail
