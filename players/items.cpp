#include "players/items.h"

#include <algorithm>

#include "app/settings.h"
#include "app/sound.h"
#include "battle/state.h"
#include "players/cells.h"
#include "platform/random.h"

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
    {{"AUTO", 30, false}, {"STOP", 30, false}, {"DAIKU", 30, false}, {"SHEELD", 60, true},
     {"WARP", 90, false}, {"WARPKING", 90, false}, {"MEGANTE", 30, false}},
    {{"MIN", 20, false}, {"MAXHYPER", 99, false}, {"KYONSEE", 99, false}, {"NANAME", 99, false},
     {"WARPHYPER", 30, false}, {"M.L.R.S", 99, false}, {"ARARA", 20, false}},
    {{"FAST", 99, false}, {"DUMP", 99, false}, {"OVERHEAT", 30, false}, {"HYPER", 99, false},
     {"MUTEKI", 45, true}, {"HAZURE", 20, false}, {"KAGEKI", 20, false}},
    {{"MAX", 99, false}, {"MAHI", 99, false}, {"KINGBOMB", 99, false}, {"NANAHYP", 99, false},
     {"KINGHYPER", 99, false}, {"KICK", 99, false}, {"TUNNEL", 99, false}},
};
constexpr int kKickDraw = 6;

void OpenModeBox(int p, int kind) {
    BattleState& s = Battle();
    ManRecord& m = s.Man[p];
    int r = 1 + DrawOf(7);
    // When every player kicks anyway, the KICK box is drawn again.
    while (kind == 4 && r == kKickDraw && KickMode == 2) r = 1 + DrawOf(7);
    const ModeGift& gift = kModeBoxes[kind - 1][r - 1];
    m.Mode = gift.mode;
    m.ModeTimer = gift.timer;
    if (gift.shield) m.Shield = True;
    m.ModeClass = static_cast<uint8_t>(kind);

    if (m.Mode == "ARARA") m.Bombs = 1;
    if (m.Mode == "KAGEKI") {
        // Every living player, shields left as they are.
        for (int q = 1; q <= 4; ++q) {
            ManRecord& other = s.Man[q];
            if (other.Dead != False) continue;
            other.Mode = "KAGEKI";
            other.ModeTimer = 20;
            other.ModeClass = 3;
        }
    }
}

}  // namespace

void ItemAppearance(int x, int y) {
    if (DrawOf(101) < ItemRate) Battle().Item(x, y) = static_cast<int16_t>(1 + DrawOf(7));
}

void chkItem(int p) {
    ManRecord& m = Battle().Man[p];
    int16_t& item = ItemAt(m.X, m.Y);
    const int k = item;
    // Any mode box ends a running shield first.
    if (k >= 1 && k <= 4) m.Shield = False;
    if (k >= 1 && k <= 7) StartSoundEffect(static_cast<uint8_t>(p + 1));
    plat::Randomize();
    if (k >= 1 && k <= 4) {
        OpenModeBox(p, k);
    } else if (k == 5) {
        m.StepWait = m.StepWait > 1 ? static_cast<uint8_t>(m.StepWait - 1) : uint8_t{1};
    } else if (k == 6) {
        m.Power = static_cast<uint8_t>(std::min(m.Power + 1, 32));
    } else if (k == 7) {
        m.Bombs = static_cast<uint8_t>(std::min(m.Bombs + 1, 99));
    }
    item = 0;
}
