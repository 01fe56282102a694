// One frame of the round as a step: the frame's input in, the round
// advanced, and what the frame asks of the world outside the round out, in
// the order it asked. The step draws nothing, waits for nothing, plays
// nothing and reads neither the keyboard nor the program's settings; the
// battle screen samples the input, steps, draws, and hands the events on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "round/player_input.h"
#include "round/round_state.h"

// How a frame of the rules ended: it goes on, Esc left the round, or the
// round is over (a win or a draw counted into the tally). The screen that
// runs the round decides what follows; the rest of the frame does not run.
enum class FrameOutcome { Continue, Abandoned, RoundOver };

// A frame's input: each player's keys, and Esc as each player's check
// finds it. Sampled once a frame the four are alike; a demo recorded when
// each player's keys were read after a yield of its own may have Esc come
// in between two players' checks.
struct FrameInput {
    std::array<PlayerInput, 4> players{};
    std::array<bool, 4> escape{};

    static FrameInput Of(const std::array<PlayerInput, 4>& players, bool escape) {
        FrameInput in;
        in.players = players;
        in.escape.fill(escape);
        return in;
    }
};

// Something the frame asks of the world, in the part of the frame it came
// from: 0 the bomb pass, 1 to 4 that player's turn (its check and mode
// timers). A sound effect starts; a bomb's or a fire's tile is laid on a
// cell, in the order of the bomb pass, whatever lies there already.
struct FrameEvent {
    enum class Kind : uint8_t { Sound, BombTile, FireTile };
    Kind kind;
    uint8_t part;
    uint8_t x, y;   // the tile's cell
    uint8_t value;  // Sound: the effect; BombTile: the sprite frame, 4 more about to blow
};

// The events of one frame, and what a drawing needs of each player as its
// turn left it (a later player's item may change another's mode). What is
// kept follows `keep`: nothing (a round nobody looks at or hears), the
// sounds, or everything a drawing needs besides (the tiles and the
// players). The list keeps its room from frame to frame.
struct FrameEvents {
    enum class Keep : uint8_t { Nothing, Sounds, Everything };
    Keep keep = Keep::Sounds;
    uint8_t part = 0;
    std::vector<FrameEvent> list;
    // Kept with Everything.
    std::array<ManRecord, 4> man{};
    // Still on the field after its mode timers: a player whose death is
    // complete is no longer drawn.
    std::array<bool, 4> shown{};

    FrameEvents() = default;
    explicit FrameEvents(Keep k) : keep(k) {}
    bool Drawn() const { return keep == Keep::Everything; }
    void Clear() {
        list.clear();
        part = 0;
    }
    void Sound(uint8_t effect) {
        if (keep != Keep::Nothing) list.push_back({FrameEvent::Kind::Sound, part, 0, 0, effect});
    }
    void BombTile(uint8_t x, uint8_t y, uint8_t spriteFrame, bool warning) {
        if (Drawn())
            list.push_back(
                {FrameEvent::Kind::BombTile, part, x, y, static_cast<uint8_t>(spriteFrame + (warning ? 4 : 0))});
    }
    void FireTile(uint8_t x, uint8_t y) {
        if (Drawn()) list.push_back({FrameEvent::Kind::FireTile, part, x, y, 0});
    }
};

struct FrameResult {
    FrameOutcome outcome = FrameOutcome::Continue;
    // RoundOver: the winner 1-4, or 0 for a draw.
    int winner = 0;
    // The players whose turn ran: Esc found at a player's check stops the
    // frame before that player's turn.
    int playersRun = 4;
};

// One battle frame's rules on `s`, in the frame's order: the blink step,
// the bomb pass, each player's check (its keys and Esc from `in`) and mode
// timers, the frame count, the round-end check, the missile rain. The
// random source works on the round's own word for the call; a re-seed is
// the random source's (the fixed seed, the clock, or a demo's, when `s` is
// the live round). `events` is cleared first.
FrameResult StepRound(RoundState& s, const FrameInput& in, FrameEvents& events);
