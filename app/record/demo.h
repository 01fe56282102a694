// Demos: what shapes a run - its input, the value of every re-seed and the
// settings a round depends on - written down by --record as a small text
// file, and played back by --playdemo and --timedemo so that the run goes
// the same way again (docs/automation.md describes the format).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/borrowed.h"
#include "app/settings/round_rules.h"
#include "app/settings/seats.h"
#include "app/start/options.h"
#include "platform/window.h"

// One input as it came in: a key event, or the player closing the window.
struct DemoInput {
    int64_t frame = 1;   // the frame it came in
    int32_t yield = 0;   // the yield of that frame that gathered it; 0: before the first
    bool close = false;  // the window was closed (no key)
    plat::KeyEvent key;
};

struct DemoSeed {
    int64_t frame = 1;   // the frame of the re-seed
    uint32_t value = 0;  // what it set the random source to
};

// The checksum of the round's state after flip `frame` (a multiple of 60)
// while a battle ran.
struct DemoSum {
    int64_t frame = 60;
    uint64_t sum = 0;
};

// Version 3 on: a player's input in a battle frame, from that frame until
// the next line of the same player (every player starts idle).
struct DemoPlayerInput {
    int64_t frame = 1;
    uint8_t player = 1;  // 1-4
    uint8_t keys = 0;    // the round's input bits: up 1, down 2, left 4, right 8, bomb 16
};

struct Demo {
    double clock = 0;  // seconds since midnight when the run started
    int height = 480;  // 480 or 400
    std::string screen = "title";
    uint8_t gameSpeed = 12;
    bool soundOn = true;
    uint8_t wallRate = 67;
    uint8_t itemRate = 67;
    uint8_t startStrength = 4;
    uint8_t hardWallPattern = 4;
    uint8_t kickMode = 1;
    // Version 2 on: the slots the game played at the start (the "com" line;
    // a version 1 demo has none, every slot a person's).
    int version = 3;
    Seats com{};
    // The rules chosen besides the round's own: a "rules" line, written only
    // when one is on (an older demo, or one without them, has none).
    RoundRules rules{};
    std::vector<DemoInput> input;  // in the order they came in
    // Version 3: each battle frame's players' input, where it changed; the
    // battle takes its players' keys from these alone.
    std::vector<DemoPlayerInput> players;  // by frame, then player
    std::vector<DemoSeed> seeds;           // in the order they were taken
    std::vector<DemoSum> sums;             // in frame order; older demos have none
    // How the recorded run ended: right after flip `last` (the end of a
    // --frames run), or else during frame `last` (a quit, a closed window,
    // a failure).
    int64_t last = 0;
    bool endsAtFlip = true;
};

// Reads a demo. False with `error` as "NAME:LINE: what is wrong" (or
// naming the file when a part is missing); `out` is then left as it was.
bool ParseDemo(std::string_view text, const std::string& name, Demo& out, std::string& error);
// The file as --record writes it: the header, then the inputs and
// re-seeds by frame, then the end line.
std::string DemoText(const Demo& demo);

// Sets up --record or --playdemo / --timedemo for the run: the demo file
// is read or created, and a playback puts its clock and first screen into
// the run's options. False with `error` when the file cannot be used;
// nothing has been started then.
bool StartDemo(const RunOptions& options, std::string& error);
// Ends recording or playback: the end line is written, a --timedemo prints
// its frames per second. `endedAtFlip`: the run ended right after flip
// `flips` rather than inside the frame after it. False (with a line on
// standard error) when the recording could not be written whole.
bool StopDemo(bool endedAtFlip, int64_t flips);
// In a playback: the key events the rest of the current frame's yields will
// put in, with the yield that puts each in (a recording of the old kind read
// each player's keys after a yield of its own).
void ForEachKeyLaterThisFrame(const std::function<void(int32_t yield, const plat::KeyEvent&)>& visit);
// A playback of a version 3 demo: the battle's players' input comes from
// the demo, not from the key table.
bool PlayingPlayerInputs();
// In such a playback: each player's input bits for the current frame, as
// the demo's lines up to it have set them.
std::array<uint8_t, 4> DemoPlayerInputs();
// A battle frame's players' input as the battle used it: a recording writes
// the players whose input changed since the last frame it was given.
void RecordPlayerInputs(const std::array<uint8_t, 4>& players);
// The slots the game plays at the start of the run: a playback's from its
// demo, else --com's, else pyrokit.ini's.
Seats StartSeats();
// The first line of every demo: the format a session's machines must share.
const char* DemoFormat();
// A network session's demo up to now, as if the run ended right after flip
// `flips` (empty outside a session).
std::string DemoSoFar(int64_t flips);

// Start-up's hooks. The display height a playback must have (else
// `requested`), and the moment before the first screen is shown: the
// settings are written down, or a playback's put in place.
bool DemoShortScreen(bool requested);
void DemoBeforeFirstScreen();
// After every flip: true when a playback has reached the end of its demo.
// Every 60th flip a recording writes the round's checksum, and a playback
// compares it: one that differs ends the program with status 2.
bool DemoAfterFlip(int64_t flips);

// Where the demo reads the round's checksum: the battle screen gives it
// while it runs, nullopt otherwise. Null: no battle at all.
void SetDemoChecksumSource(std::function<std::optional<uint64_t>()> source);
// The round's checksum from that source now (a network session sends it
// with every batch).
std::optional<uint64_t> RoundChecksumNow();

// The flips between two checksums of a demo.
constexpr int64_t kDemoSumEvery = 60;
