#include "soak.h"

#include <algorithm>
#include <exception>
#include <random>

#include "../rules_now.h"
#include "app/media/display.h"
#include "app/settings/player_keys.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "battle/round_setup.h"
#include "battle/state.h"
#include "bombs/bombs.h"
#include "platform/display.h"
#include "platform/random.h"
#include "platform/types.h"
#include "platform/window.h"
#include "players/players.h"

namespace {

bool InArena(int x, int y) { return x >= 1 && x <= kMapWidth - 2 && y >= 1 && y <= kMapHeight - 2; }

// The round options vary from round to round so that every pattern, kick
// rule and strength is met, at the highest item and wall rates; the speeds
// include the extremes.
void ChooseRoundOptions(std::mt19937& rng) {
    static const uint8_t kSpeeds[] = {0, 1, 2, 5, 12, 12, 30};
    GameSpeed = kSpeeds[rng() % std::size(kSpeeds)];
    WallRate = 101;
    ItemRate = 101;
    StartStrength = static_cast<uint8_t>(rng() % 5);
    HardWallPattern = static_cast<uint8_t>(rng() % 9);
    KickMode = static_cast<uint8_t>(rng() % 3);
}

// Some rounds start in an open arena with the players' stocks full and the
// spare record's bombs piled on the floor, as overlapping blocks pile them,
// until the table is all but full, so that the players meet a table with
// no room.
void CrowdTheTable(std::mt19937& rng) {
    BattleState& s = Battle();
    for (int p = 1; p <= 4; ++p) s.Man[p].Bombs = 99;
    for (int tries = 0; tries < 20000 && s.BombCount < kBombSlots - 3; ++tries) {
        const int x = 1 + static_cast<int>(rng() % (kMapWidth - 2)), y = 1 + static_cast<int>(rng() % (kMapHeight - 2));
        if (s.Terrain(x, y) == kFloor) CreateBomb(Battle(), 5, static_cast<int16_t>(x), static_cast<int16_t>(y), "");
    }
}

// Many rounds start with the players in modes drawn from all of the item
// modes, so that each is met often, the missile rain among them.
void GiveModes(std::mt19937& rng) {
    struct ModeWord {
        const char* word;
        int16_t time;
        uint8_t group;
    };
    static const ModeWord kModes[] = {
        {"AUTO", 30, 1},      {"STOP", 30, 1},      {"DAIKU", 30, 1},   {"SHEELD", 60, 1},   {"WARP", 90, 1},
        {"WARPKING", 90, 1},  {"MEGANTE", 30, 1},   {"MIN", 20, 2},     {"MAXHYPER", 99, 2}, {"KYONSEE", 99, 2},
        {"NANAME", 99, 2},    {"WARPHYPER", 30, 2}, {"M.L.R.S", 99, 2}, {"ARARA", 20, 2},    {"FAST", 99, 3},
        {"DUMP", 99, 3},      {"OVERHEAT", 30, 3},  {"HYPER", 99, 3},   {"MUTEKI", 45, 3},   {"HAZURE", 20, 3},
        {"KAGEKI", 20, 3},    {"MAX", 99, 4},       {"MAHI", 99, 4},    {"KINGBOMB", 99, 4}, {"NANAHYP", 99, 4},
        {"KINGHYPER", 99, 4}, {"KICK", 99, 4},      {"TUNNEL", 99, 4},
    };
    BattleState& s = Battle();
    for (int p = 1; p <= 4; ++p) {
        if (rng() % 2 != 0) continue;
        const ModeWord& m = kModes[rng() % std::size(kModes)];
        s.Man[p].Mode = m.word;
        s.Man[p].ModeTimer = m.time;
        s.Man[p].ModeClass = m.group;
        s.Man[p].Shield = (std::string(m.word) == "SHEELD" || std::string(m.word) == "MUTEKI") ? True : False;
        if (std::string(m.word) == "ARARA") s.Man[p].Bombs = 1;
    }
}

// Each frame every player's keys change at random: a held key is let go,
// or another is pressed. Esc is never pressed: the soak is about rounds.
void RandomKeys(std::mt19937& rng, bool held[4][5]) {
    for (int p = 0; p < 4; ++p) {
        if (rng() % 4 != 0) continue;
        const int k = static_cast<int>(rng() % 5);
        const PlayerKeys& keys = kPlayerKeys[p];
        const uint8_t vk[5] = {keys.up, keys.down, keys.left, keys.right, keys.bomb};
        held[p][k] = !held[p][k];
        plat::QueueKeyEvent({held[p][k], vk[k]});
    }
}

}  // namespace

std::string BrokenInvariant(const BattleState& s) {
    int live = 0;
    for (int n = 1; n < kBombSlots; ++n)
        if (s.Bomb[n].Owner != 0) ++live;
    if (s.Bomb[0].Owner != 0) return "record 0 of the bomb table holds a bomb";
    if (s.BombCount != live)
        return "BombCount is " + std::to_string(s.BombCount) + " but " + std::to_string(live) + " records are live";
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) {
            const int n = s.BombNo(x, y);
            const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (n < 0 || n >= kBombSlots) return "BombNo " + std::to_string(n) + at + " is outside the table";
            if (n != 0 && s.Bomb[n].Owner == 0) return "BombNo " + std::to_string(n) + at + " names a free record";
            const bool edge = x == 0 || y == 0 || x == kMapWidth - 1 || y == kMapHeight - 1;
            if (edge && s.Terrain(x, y) != kBorder) return "the border is broken" + at;
            if (!edge && s.Terrain(x, y) == kBorder) return "a border cell inside the arena" + at;
            if (s.Terrain(x, y) < kFloor || s.Terrain(x, y) > kBorder) return "an unknown terrain value" + at;
            if (s.Item(x, y) < 0 || s.Item(x, y) > 7) return "an unknown item" + at;
        }
    for (int n = 1; n < kBombSlots; ++n) {
        const BombRecord& b = s.Bomb[n];
        if (b.Owner == 0) continue;
        if (b.Owner > 5) return "bomb " + std::to_string(n) + " has owner " + std::to_string(b.Owner);
        if (!InArena(b.X, b.Y)) return "bomb " + std::to_string(n) + " lies outside the arena";
    }
    for (int p = 1; p <= 4; ++p) {
        const ManRecord& m = s.Man[p];
        const std::string who = "player " + std::to_string(p);
        if (m.Power > 32) return who + " has power " + std::to_string(m.Power);
        if (m.Bombs > 99) return who + " has " + std::to_string(m.Bombs) + " bombs in stock";
        if (!InArena(m.X, m.Y))
            return who + " is outside the arena at (" + std::to_string(m.X) + ", " + std::to_string(m.Y) + ")";
    }
    return {};
}

SoakReport RunSoak(const SoakOptions& o) {
    SoakReport r;
    plat::ResetWindowSystem();
    ReleaseDisplayObjects();
    SetAfterFlipHook(nullptr);
    ResetProgramState();
    ResetBattleState();
    SetProgramDir(o.dataDir);
    plat::DisplayOptions d;
    d.headless = true;
    plat::OpenDisplay(d);
    CreateDisplayObject();
    TakeOverDisplay(false);
    SoundOn = False;
    plat::SetFixedSeed(o.seed);
    std::mt19937 rng(o.seed);

    bool held[4][5] = {};
    int64_t roundFrames = 0;
    bool newRound = true;
    auto fail = [&](const std::string& rule) {
        r.failure = "frame " + std::to_string(r.frames) + " (round " + std::to_string(RoundNo) + ", seed " +
                    std::to_string(o.seed) + "): " + rule;
        return r;
    };
    while (r.frames < o.frames) {
        if (newRound) {
            ChooseRoundOptions(rng);
            const bool crowd = rng() % 8 == 0;
            if (crowd) WallRate = 0;
            g_Start();
            if (crowd) CrowdTheTable(rng);
            if (rng() % 2 == 0) GiveModes(rng);
            roundFrames = 0;
            newRound = false;
        }
        ++r.frames;
        ++roundFrames;
        const int32_t roundBefore = RoundNo;
        RandomKeys(rng, held);
        try {
            // The battle loop's pass. A round that ends hands over to the
            // menu; here that is the start of the next round.
            BattleFrame();
        } catch (const plat::Error& e) {
            return fail(std::string("a failure: ") + e.what());
        } catch (const std::exception& e) {
            return fail(std::string("an exception: ") + e.what());
        } catch (...) {
            // The hand-over of the round's end.
            newRound = true;
        }
        if (RoundNo != roundBefore) newRound = true;
        if (std::string broken = BrokenInvariant(Battle()); !broken.empty()) return fail(broken);
        const BattleState& s = Battle();
        r.maxBombCount = std::max<int32_t>(r.maxBombCount, s.BombCount);
        if (s.BombCount == kBombSlots - 1) ++r.fullTable;
        if (s.RainOn != False) ++r.rainFrames;
        if (newRound) {
            if (RoundNo != roundBefore) ++r.rounds;
        } else if (roundFrames >= o.roundLimit) {
            ++r.cut;
            newRound = true;
        }
        if (RoundNo < roundBefore) return fail("RoundNo went back from " + std::to_string(roundBefore));
        int32_t wins = 0;
        for (int32_t w : Wins) wins += w;
        if (wins > RoundNo) return fail("more wins than rounds");
    }
    return r;
}
