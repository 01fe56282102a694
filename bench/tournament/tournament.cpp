// pyrokit_tournament MATCH FIRST COUNT [SEED [RULES]]: plays rounds FIRST to
// FIRST + COUNT - 1 of a match of computer players headless, without
// drawing, and prints one line per round for tools/tournament to add up.
//
// Matches: "2v1" (one player of strength 2 against three of strength 1),
// "3v2", "4v3", "3v0" (strength 3 against three idle players), "all"
// (strengths 1, 2, 3 and 3), "4x1" to "4x4" (four players of one strength).
// The lone player's seat turns with the round number. Strength 4 looks
// ahead as in the game, on the rounds' own thread (the matches run side by
// side, a round to a core), so what it does is what it does in the game.
// Every round starts from start-up's round options at GameSpeed 12, from
// its own seed, and is given up after 5 minutes of game time with two
// players or more still standing. RULES are --rules' (open_corners,
// sudden_death:N, none); with sudden death a round is given up only after
// N + 2 minutes, so that the rule's own end shows.
//
// A line: "round R seat S winner W level L capped C sealed X frames F deaths
// D1 D2 D3 D4 escapable E1 E2 E3 E4": W is the winning seat (0 a draw or no end)
// and L its strength (0 idle), S the lone player's seat (0 in "all"), X 1 when
// a player starts walled in by unbreakable blocks (or an idle one on a
// block), Dn the deaths of
// strength-n players and En how many of those died in a blast they could
// have left when they first saw it coming; then the players alive and the
// breakable walls left at the end.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/round_rules.h"
#include "com/com_view.h"
#include "com/danger.h"
#include "com/decide.h"
#include "com/escape.h"
#include "com/search.h"
#include "round/rule_words.h"
#include "seeded_round.h"

namespace {

constexpr int kCapFrames = 5 * 60 * 60;  // 5 minutes at 60 frames a second

std::array<int, 4> LevelsOf(const std::string& match, int round) {
    std::array<int, 4> levels{};
    int lone = 0, rest = 0;
    if (match == "2v1") lone = 2, rest = 1;
    else if (match == "3v2") lone = 3, rest = 2;
    else if (match == "4v3") lone = 4, rest = 3;
    else if (match == "3v0") lone = 3, rest = 0;
    else if (match == "all") {
        constexpr int kAll[4] = {1, 2, 3, 3};
        for (int k = 0; k < 4; ++k) levels[(k + round) % 4] = kAll[k];
        return levels;
    } else if (match.size() == 3 && match[0] == '4' && match[1] == 'x' && match[2] >= '1' && match[2] <= '4') {
        levels.fill(match[2] - '0');
        return levels;
    } else {
        return {-1, -1, -1, -1};
    }
    levels.fill(rest);
    levels[round % 4] = lone;
    return levels;
}

// A player is sealed in when blocks and the border part its start from
// every other player's: no blast can ever open the way. An idle player that
// starts on a block is as good as sealed: no blast burns a block's cell.
bool SealedStart(const RoundState& s, const std::array<int, 4>& levels) {
    for (int p = 1; p <= 4; ++p) {
        if (levels[p - 1] == 0 && s.Terrain(s.Man[p].X, s.Man[p].Y) == kBlock) return true;
        std::vector<uint8_t> seen(com::kCells, 0);
        std::vector<int> todo{com::CellOf(s.Man[p].X, s.Man[p].Y)};
        seen[todo[0]] = 1;
        bool meets = false;
        while (!todo.empty() && !meets) {
            const int c = todo.back();
            todo.pop_back();
            for (int q = 1; q <= 4; ++q)
                if (q != p && com::CellOf(s.Man[q].X, s.Man[q].Y) == c) meets = true;
            for (int m = 0; m < 4; ++m) {
                const int x = com::XOf(c) + com::kDx[m], y = com::YOf(c) + com::kDy[m];
                if (x < 0 || y < 0 || x >= kMapWidth || y >= kMapHeight) continue;
                const int n = com::CellOf(x, y);
                const int16_t t = s.Terrain(x, y);
                if (seen[n] || t == kBlock || t == kBorder) continue;
                seen[n] = 1;
                todo.push_back(n);
            }
        }
        if (!meets) return true;
    }
    return false;
}

bool Number(const char* s, long long& out) {
    auto [p, ec] = std::from_chars(s, s + std::strlen(s), out);
    return ec == std::errc() && *p == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    long long first = 0, count = 0, seed = 1;
    std::string why;
    const std::optional<RoundRules> rules = ParseRoundRules(argc == 6 ? argv[5] : "none", why);
    if (argc < 4 || argc > 6 || !Number(argv[2], first) || !Number(argv[3], count) ||
        (argc >= 5 && !Number(argv[4], seed)) || LevelsOf(argv[1], 0)[0] < 0 || !rules) {
        if (!rules) std::fprintf(stderr, "pyrokit_tournament: rules: %s\n", why.c_str());
        std::fprintf(stderr,
                     "usage: pyrokit_tournament 2v1|3v2|4v3|3v0|all|4x1|4x2|4x3|4x4 FIRST COUNT [SEED [RULES]]\n");
        return 2;
    }
    const int capFrames = std::max(kCapFrames, rules->suddenDeath == 0 ? 0 : (rules->suddenDeath + 2) * 60 * 60);
    const std::string match = argv[1];
    plat::WorkerPool lookAhead(0);  // strength 4's look ahead, run when its chance comes
    for (long long round = first; round < first + count; ++round) {
        const std::array<int, 4> levels = LevelsOf(match, static_cast<int>(round));
        RoundState s = SeededRound(static_cast<uint32_t>(seed * 1000003 + round), *rules);
        const bool sealed = SealedStart(s, levels);
        // A round with a sealed start is left out of the figures: where
        // strength 4 plays, whose look ahead makes a round of 5 minutes
        // cost a minute of a core, it is not played at all.
        if (sealed && std::find(levels.begin(), levels.end(), com::kSearchLevel) != levels.end()) {
            std::printf(
                "round %lld seat %d winner 0 level 0 capped 0 sealed 1 frames 0 deaths 0 0 0 0 "
                "escapable 0 0 0 0 alive 4 walls 0\n",
                round, match[1] == 'x' ? 0 : static_cast<int>(round % 4) + 1);
            continue;
        }

        std::array<int, 4> deaths{}, escapable{};
        std::array<com::Searcher, 4> searchers;
        std::array<uint8_t, 4> held{};
        std::array<bool, 4> threatened{}, couldEscape{};
        int frame = 0;
        FrameOutcome outcome = FrameOutcome::Continue;
        com::ComView v;
        std::vector<com::ViewBomb> last;
        com::DangerOptions exact;
        exact.wallsOpen = exact.kickPaths = true;
        auto standing = [&] {
            int n = 0;
            for (int p = 1; p <= 4; ++p) n += s.Man[p].Dead == False;
            return n;
        };
        // A round whose last death came before the cap was decided in time:
        // it is played on through the hold that follows a death, and the
        // rain it may wait for, up to twice the hold.
        const int pastCap = 2 * kDeathHoldSteps * s.GameSpeed;
        auto playOn = [&] { return frame < capFrames || (frame < capFrames + pastCap && standing() <= 1); };
        for (; playOn() && outcome == FrameOutcome::Continue; ++frame) {
            com::FillComView(s, v);
            std::array<PlayerInput, 4> inputs{};
            for (int p = 1; p <= 4; ++p) {
                if (levels[p - 1] == com::kSearchLevel) {
                    if (const auto keys = searchers[p - 1].Frame(s, v, p, held[p - 1], lookAhead)) held[p - 1] = *keys;
                    inputs[p - 1].bits = held[p - 1];
                } else if (levels[p - 1] > 0) {
                    inputs[p - 1].bits = com::Decide(v, p, levels[p - 1]);
                }
            }

            // The escape check: when a blast first threatens a computer
            // player, is there a way out?
            com::DangerMap d;
            com::BuildDangerMap(v, exact, d);
            bool unforeseen = false;
            for (const com::ViewBomb& b : v.bombs) {
                const auto known =
                    std::find_if(last.begin(), last.end(), [&](const com::ViewBomb& o) { return o.no == b.no; });
                unforeseen |= known == last.end() || b.fuse < known->fuse;
            }
            last = v.bombs;
            for (int p = 1; p <= 4; ++p) {
                const com::ViewMan& m = v.man[p - 1];
                if (levels[p - 1] == 0 || m.dead) continue;
                const int cell = com::CellOf(m.x, m.y);
                const bool now = !m.shield && d.EverBurns(cell);
                // A threat is looked at when it appears, and again whenever a
                // bomb no one could foresee comes (dropped, kicked or rained).
                if (now && (!threatened[p - 1] || unforeseen)) {
                    com::SearchResult r;
                    com::SearchSafeCells(v, d, cell, com::PaceOf(m, true, v.gameSpeed), {}, {}, r);
                    couldEscape[p - 1] = r.nearestSafe >= 0;
                }
                threatened[p - 1] = now;
            }
            std::array<bool, 4> aliveBefore{};
            for (int p = 1; p <= 4; ++p) aliveBefore[p - 1] = s.Man[p].Dead == False;
            outcome = SimulateFrame(s, inputs, false);
            for (int p = 1; p <= 4; ++p) {
                if (!aliveBefore[p - 1] || s.Man[p].Dead == False || levels[p - 1] == 0) continue;
                ++deaths[levels[p - 1] - 1];
                if (threatened[p - 1] && couldEscape[p - 1]) ++escapable[levels[p - 1] - 1];
            }
        }
        int winner = 0;
        if (outcome == FrameOutcome::RoundOver)
            for (int p = 1; p <= 4; ++p)
                if (s.RoundWinner[p - 1] != False) winner = p;
        const int lone = match == "all" || match[1] == 'x' ? 0 : static_cast<int>(round % 4) + 1;
        const int alive = standing();
        int walls = 0;
        for (int y = 0; y < kMapHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x) walls += s.Terrain(x, y) == kBreakable;
        std::printf(
            "round %lld seat %d winner %d level %d capped %d sealed %d frames %d deaths %d %d %d %d "
            "escapable %d %d %d %d alive %d walls %d\n",
            round, lone, winner, winner > 0 ? levels[winner - 1] : 0, outcome == FrameOutcome::Continue ? 1 : 0,
            sealed ? 1 : 0, frame, deaths[0], deaths[1], deaths[2], deaths[3], escapable[0], escapable[1], escapable[2],
            escapable[3], alive, walls);
        std::fflush(stdout);
    }
    return 0;
}
