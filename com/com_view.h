// What a computer player sees of a round: what a person at the screen could
// see, copied out of the round state by one adapter so the decisions never
// touch the round itself. Everything here is read-only input to com/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "round/round_state.h"

namespace com {

// The round's map.
constexpr int kWidth = kMapWidth;
constexpr int kHeight = kMapHeight;
constexpr int kCells = kWidth * kHeight;

inline int CellOf(int x, int y) { return y * kWidth + x; }
inline int XOf(int cell) { return cell % kWidth; }
inline int YOf(int cell) { return cell / kWidth; }

// The round's terrain codes, held in a byte a cell.
constexpr int8_t kFloor = static_cast<int8_t>(::kFloor);
constexpr int8_t kWall = static_cast<int8_t>(::kBreakable);
constexpr int8_t kBlock = static_cast<int8_t>(::kBlock);  // unbreakable
constexpr int8_t kBorder = static_cast<int8_t>(::kBorder);
static_assert(kFloor == ::kFloor && kWall == ::kBreakable && kBlock == ::kBlock && kBorder == ::kBorder,
              "a terrain code does not fit the view's byte");

// Directions as the key bits order them; kStay is no step.
enum Dir : int8_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kStay = 4 };
constexpr int kDx[5] = {0, 0, -1, 1, 0};
constexpr int kDy[5] = {-1, 1, 0, 0, 0};

struct ViewBomb {
    int no = 0;  // its number in the bomb table
    uint8_t x = 0, y = 0;
    uint8_t power = 0;
    int16_t fuse = 0;                // frames since placement (or since the kick)
    int16_t radius = 0;              // while blowing: the ring the front has reached
    int16_t burntOut = 0;            // while blowing: rings 0 to burntOut have gone out
    float growPace = 0;              // while blowing: steps since the front grew
    std::array<uint8_t, 8> reach{};  // per-arm limits, in the order of the bomb record
    bool cross = false, diagonal = false, pierce = false;
    int8_t kick = kStay;  // direction of travel, kStay while resting
    uint8_t owner = 0;
};

struct ViewMan {
    uint8_t x = 0, y = 0;
    uint8_t power = 0, bombs = 0;
    uint8_t stepWait = 1, stepCount = 0;
    int16_t modeTimer = 0;
    std::string mode;
    bool dead = false, shield = false;
};

struct ComView {
    std::array<int8_t, kCells> terrain{};
    std::array<int8_t, kCells> item{};
    std::array<int16_t, kCells> bombNo{};
    std::vector<ViewBomb> bombs;   // the live bombs, in table order
    std::array<ViewMan, 5> man{};  // players 1-4 at index 0-3, the spare record at 4
    uint8_t gameSpeed = 12;
    uint8_t kickMode = 1;
    bool rainOn = false;
    uint32_t randomWord = 0;  // the round's random word, read, never drawn from
    uint8_t blink = 0;        // where the frame stands in the blink's cycle, 0-59
};

// The one adapter: fills `v` from a round's state.
void FillComView(const RoundState& s, ComView& v);

}  // namespace com
