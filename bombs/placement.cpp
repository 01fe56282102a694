#include <cmath>

#include "bombs/bombs.h"
#include "platform/random.h"
#include "round/round_state.h"
#include "round/rule_words.h"

namespace {

// What a kind word changes of a new bomb; -1 leaves the field as it is.
struct KindRule {
    const char* word;
    int power;
    int cross, diagonal, pierce, warp;
    bool shortFuse;  // the fuse starts at 13 f and the bomb looks about to blow
};

constexpr KindRule kKinds[] = {
    {mode::MaxHyper, 32, -1, -1, 1, -1, false}, {mode::Max, 32, -1, -1, -1, -1, false},
    {mode::Min, 1, -1, -1, -1, -1, false},      {mode::Naname, -1, 0, 1, -1, -1, false},
    {mode::KingBomb, 32, -1, 1, -1, -1, false}, {mode::NanaHyp, 32, 0, 1, 1, -1, false},
    {mode::Hyper, -1, -1, -1, 1, -1, false},    {mode::KingHyper, 32, -1, 1, 1, -1, false},
    {mode::Muteki, 32, -1, 1, 1, -1, false},    {mode::Warp, -1, -1, -1, -1, 1, false},
    {mode::WarpHyper, 32, -1, -1, 1, 1, false}, {mode::WarpKing, 32, -1, 1, -1, 1, false},
    {mode::Megante, 32, -1, 1, 1, -1, true},    {mode::Kageki, 32, -1, 1, 1, -1, true},
};

void SetFlag(VBool& field, int value) {
    if (value >= 0) field = value != 0 ? True : False;
}

void ApplyKind(BombRecord& b, uint8_t speed) {
    for (const KindRule& k : kKinds) {
        if (b.Kind != k.word) continue;
        if (k.power >= 0) b.Power = static_cast<uint8_t>(k.power);
        SetFlag(b.Cross, k.cross);
        SetFlag(b.Diagonal, k.diagonal);
        SetFlag(b.Pierce, k.pierce);
        SetFlag(b.Warp, k.warp);
        if (k.shortFuse) {
            b.Fuse = static_cast<int16_t>(kWarningStep * speed);
            b.Warning = True;
        }
        return;
    }
}

// 1 + floor(n * r): r has 24 bits, so the product is exact in double.
int DrawCell(int n) { return 1 + static_cast<int>(static_cast<double>(plat::Rnd()) * n); }

// The lowest free record from 1 up to `limit`, or 0 when there is none.
int FreeSlot(const RoundState& s, int limit) {
    for (int j = 1; j <= limit && j < kBombSlots; ++j)
        if (s.Bomb[j].Owner == 0) return j;
    return 0;
}

}  // namespace

BombRecord BombOfKind(const std::string& kind, uint8_t power, uint8_t gameSpeed) {
    BombRecord b = RoundState::BombBlank;
    b.Kind = kind;
    b.Power = power;
    b.Reach.fill(99);
    b.Cross = True;
    ApplyKind(b, gameSpeed);
    return b;
}

void CreateBomb(RoundState& s, uint8_t owner, int16_t column, int16_t row, const std::string& kind) {
    if (owner < 1 || owner > 5) return;
    ManRecord& m = s.Man[owner];

    // A full table places nothing and takes nothing from the owner. While
    // BombCount is exact the free record lies within BombCount + 1.
    const int j = FreeSlot(s, s.BombCount + 1);
    if (j == 0) return;

    if (owner <= 4) {
        if (m.Bombs == 0) return;
        --m.Bombs;
    }
    ++s.BombCount;

    // Blocks laid near an edge go on at the opposite side of the arena.
    if (column <= 0) column += 33;
    if (column >= 34) column -= 33;
    if (row <= 0) row += 17;
    if (row >= 18) row -= 17;

    BombRecord& b = s.Bomb[j];
    b = BombOfKind(kind.empty() ? m.Mode.str() : kind, m.Power, s.GameSpeed);
    b.X = static_cast<uint8_t>(column);
    b.Y = static_cast<uint8_t>(row);
    b.Owner = owner;

    // Only a player's bomb starts the rain. The spare record is left in
    // "M.L.R.S" by the rain itself, and its bombs must not start it again
    // once the rain has stopped.
    if (owner <= 4 && m.Mode == mode::Mlrs) s.RainOn = True;

    if (b.Warp != False || s.RainOn != False) {
        do {
            b.X = static_cast<uint8_t>(DrawCell(33));
            b.Y = static_cast<uint8_t>(DrawCell(17));
        } while (s.Terrain(b.X, b.Y) == kBlock);
    }
    if (s.RainOn != False) {
        b.Power = 32;
        b.Diagonal = True;
        b.Pierce = True;
        b.Fuse = static_cast<int16_t>(kBlastStep * s.GameSpeed - 1);
    }
    s.BombNo(b.X, b.Y) = static_cast<int16_t>(j);
}
