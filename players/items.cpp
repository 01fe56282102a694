/*
 * Leaves random items in cells and applies them to the player that steps on one. chkItem clears
 * any shield before OpenModeBox picks from the table, so only the new gift can set it again.
 * KeyCheck calls chkItem before chkBlock, so a mode just taken already decides whether that same
 * step stands.
 */
#include "players/items.h"

#include <algorithm>

#include "platform/random.h"
#include "players/cells.h"
#include "round/rule_words.h"
#include "round/step.h"

using namespace players_detail;

namespace {
// The integer part of r x n: r has 24 bits, so the product is exact.
int DrawOf(int n) { return static_cast<int>(static_cast<double>(plat::Rnd()) * n); }

struct ModeGift {
    const char* mode;
    int16_t timer;  // timer units
    bool shield;
};

// What a mode box of kind 1-4 gives for r = 1 to 7.
constexpr ModeGift kModeBoxes[4][7] = {
    {{mode::Auto, 30, false},
     {mode::Stop, 30, false},
     {mode::Daiku, 30, false},
     {mode::Sheeld, 60, true},
     {mode::Warp, 90, false},
     {mode::WarpKing, 90, false},
     {mode::Megante, 30, false}},
    {{mode::Min, 20, false},
     {mode::MaxHyper, 99, false},
     {mode::Kyonsee, 99, false},
     {mode::Naname, 99, false},
     {mode::WarpHyper, 30, false},
     {mode::Mlrs, 99, false},
     {mode::Arara, 20, false}},
    {{mode::Fast, 99, false},
     {mode::Dump, 99, false},
     {mode::Overheat, 30, false},
     {mode::Hyper, 99, false},
     {mode::Muteki, 45, true},
     {mode::Hazure, 20, false},
     {mode::Kageki, 20, false}},
    {{mode::Max, 99, false},
     {mode::Mahi, 99, false},
     {mode::KingBomb, 99, false},
     {mode::NanaHyp, 99, false},
     {mode::KingHyper, 99, false},
     {mode::Kick, 99, false},
     {mode::Tunnel, 99, false}},
};
// Must stay the 1-based place of Kick in the fourth row of kModeBoxes.
constexpr int kKickDraw = 6;

void OpenModeBox(RoundState& s, int p, int kind) {
    ManRecord& m = s.Man[p];
    int r = 1 + DrawOf(7);
    // When every player kicks anyway, the KICK box is drawn again.
    while (kind == 4 && r == kKickDraw && s.KickMode == 2) r = 1 + DrawOf(7);
    const ModeGift& gift = kModeBoxes[kind - 1][r - 1];
    m.Mode = gift.mode;
    m.ModeTimer = gift.timer;
    if (gift.shield) m.Shield = True;
    m.ModeClass = static_cast<uint8_t>(kind);

    // This outlasts the mode: when its time runs out, RunModeTime resets only mode and shield, not
    // the stock.
    if (m.Mode == mode::Arara) m.Bombs = 1;
    if (m.Mode == mode::Kageki) {
        // Every living player, shields left as they are.
        for (int q = 1; q <= 4; ++q) {
            ManRecord& other = s.Man[q];
            if (other.Dead != False) continue;
            other.Mode = mode::Kageki;
            other.ModeTimer = 20;
            other.ModeClass = 3;
        }
    }
}

}  // namespace

void ItemAppearance(RoundState& s, int x, int y) {
    // The draw is meant to run from 0 to 100: a rate of 0 never leaves an item, and a rate of 100
    // still misses on 100.
    if (DrawOf(101) < s.ItemRate) s.Item(x, y) = static_cast<int16_t>(1 + DrawOf(7));
}

void chkItem(RoundState& s, FrameEvents& ev, int p) {
    ManRecord& m = s.Man[p];
    int16_t& item = ItemAt(s, m.X, m.Y);
    const int k = item;
    // Any mode box ends a running shield first.
    if (k >= 1 && k <= 4) m.Shield = False;
    if (k >= 1 && k <= 7) ev.Sound(static_cast<uint8_t>(kSoundItemOfPlayer1 + p - 1));
    plat::Randomize();
    if (k >= 1 && k <= 4) {
        OpenModeBox(s, p, k);
    } else if (k == 5) {
        // KeyCheck acts on every StepWait-th call, so 1 is already the fastest pace.
        m.StepWait = m.StepWait > 1 ? static_cast<uint8_t>(m.StepWait - 1) : uint8_t{1};
    } else if (k == 6) {
        m.Power = static_cast<uint8_t>(std::min(m.Power + 1, 32));
    } else if (k == 7) {
        m.Bombs = static_cast<uint8_t>(std::min(m.Bombs + 1, 99));
    }
    // Cleared for good: if chkBlock then sends the player back, the gift is kept and the cell
    // stays empty.
    item = 0;
}
