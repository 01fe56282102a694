/*
 * Builds the game's 256 colours once, on first use, and hands out the same table both as plain
 * entries and as a palette object. It needs no display object, so bitmap loading can use it at any
 * time.
 */
#include "app/media/game_palette.h"

namespace {
std::array<plat::PaletteEntry, 256> BuildTable() {
    std::array<plat::PaletteEntry, 256> t{};
    // Entries without a row below, 23 to 254, stay black but still carry flags 2.
    for (auto& e : t) e = {0, 0, 0, 2};
    struct Row {
        int index;
        uint8_t r, g, b;
    };
    static const Row rows[] = {
        {0, 0, 0, 0},        {1, 0, 162, 0},    {2, 255, 255, 0},    {3, 165, 165, 0},     {4, 0, 164, 255},
        {5, 0, 65, 165},     {6, 255, 0, 0},    {7, 165, 0, 0},      {8, 0, 255, 0},       {9, 214, 214, 0},
        {10, 0, 146, 214},   {11, 214, 0, 0},   {12, 0, 214, 0},     {13, 20, 20, 20},     {14, 132, 132, 132},
        {15, 255, 255, 255}, {16, 255, 0, 255}, {17, 0, 255, 255},   {18, 191, 78, 108},   {19, 114, 98, 0},
        {20, 0, 113, 0},     {21, 0, 162, 255}, {22, 255, 186, 117}, {255, 255, 255, 255},
    };
    for (const Row& r : rows) t[r.index] = {r.r, r.g, r.b, 2};
    return t;
}
}  // namespace

const std::array<plat::PaletteEntry, 256>& GamePalette() {
    static const auto table = BuildTable();
    return table;
}

const plat::Palette& GamePaletteObject() {
    static const plat::Palette p{GamePalette()};
    return p;
}
