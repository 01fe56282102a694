// Our own command-line options (those that begin with "--"): display
// choices and the automation that tests, benchmarks and bug reports use.
// They are taken out before start-up looks at the command line, so the
// game's own rule ("/R" or "/r" exactly) sees only what remains.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/media/portio.h"
#include "app/settings/round_rules.h"
#include "app/settings/seats.h"
#include "platform/display.h"
#include "platform/window.h"

struct FrameFile {
    int64_t frame = 0;  // after this flip
    std::string path;
};

// Network play (docs/netplay.md): --host or --join HOST, and the rest.
constexpr uint16_t kDefaultNetPort = 7791;
struct NetOptions {
    bool host = false;
    std::string join;                  // the host to join (a name or an address, without brackets); empty: not joining
    std::optional<uint16_t> joinPort;  // the port given with it ("[::1]:7792", "host:7792")
    uint16_t port = kDefaultNetPort;
    std::vector<uint8_t> players;  // slots asked for, 1 to 4; empty: the first free one
    int machines = 2;              // the host waits for this many, itself included
    // With rollback 0 the lockstep's delay, fixed (1-8; empty: 2, grown as
    // the round trip needs); else the battle's local delay (0-4; empty: 1).
    std::optional<int> inputDelay;
    int rollback = 10;  // frames a battle may run ahead of every machine's input (0: lockstep)
    std::string code;   // the join code; empty: the host makes one
    // --room: through a room on a broker (WebRTC data channels), not ENet
    // on UDP; `host` with no code (a new room), or joining room `code`.
    bool room = false;
    std::string broker;         // --broker; empty: [net] broker of pyrokit.ini
    bool iceLoopback = false;   // --ice loopback: ICE on 127.0.0.1 alone
    bool iceRelayOnly = false;  // --ice relay: ICE through TURN alone
    bool Active() const { return host || !join.empty() || room; }
    bool Joining() const { return !join.empty() || (room && !host); }
};

struct RunOptions {
    plat::DisplayOptions display;
    std::string dataDir;            // empty: the executable's directory
    std::optional<int64_t> frames;  // end after this flip
    std::string screen;             // empty: the title
    std::string inputFile;
    std::vector<FrameFile> screenshots;
    std::vector<FrameFile> states;
    std::optional<uint32_t> seed;
    std::string traceFile;
    std::string frameTimesFile;  // --frame-times: each flip's time
    std::string wavFile;         // the emulated speaker's output
    SpeakerSink speaker = SpeakerSink::Auto;
    std::optional<int32_t> audioBuffer;  // --audio-buffer: samples a block, 0 chosen by the game
    std::optional<int32_t> volume;       // --volume: 0-100 for this run
    bool speakerFilter = true;           // --speaker-filter off: the exact square wave on the sound card
    std::string recordFile;              // --record: the demo written
    std::string demoFile;                // --playdemo, --timedemo: the demo played
    bool timeDemo = false;               // --timedemo: headless, as fast as it goes
    std::optional<Seats> com;            // --com: the slots the game plays, for this run
    std::optional<RoundRules> rules;     // --rules: the chosen rules, for this run
    NetOptions net;
    // --session-screenshot M:FILE: the session screen once M machines are in.
    std::vector<FrameFile> sessionShots;
};

// What the parse asks the program to do.
struct ParsedCommandLine {
    enum class Action { Run, Help, Version, ListControllers, Error };
    Action action = Action::Run;
    RunOptions options;
    std::vector<std::string> rest;  // the command line left for the game
    std::string error;              // with Action::Error: what is wrong
};

// An audio buffer as --audio-buffer and [sound] audio_buffer take it:
// "auto" (0) or 64 to 8192 samples.
bool ParseAudioBuffer(const std::string& text, int32_t& samples);

// A --join address: a host name, an IPv4 address, an IPv6 address bare or
// in brackets, each with ":PORT" after it where it can be told apart
// ("host:7792", "127.0.0.1:7792", "[::1]:7792"; a bare "::1" has no port).
// False with `why` when it is empty or malformed.
bool SplitJoinAddress(const std::string& text, std::string& host, std::optional<uint16_t>& port, std::string& why);
// "host:7791", and an IPv6 address in brackets: "[::1]:7791".
std::string HostPortText(const std::string& host, uint16_t port);

// `args` are the program's arguments without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// One of our options: its name, the name of its value (null: it takes
// none), the group it is listed under (empty: the general ones) and what it
// does, in one or two plain sentences. --help and the man page are both
// made from the table of these rows.
struct OptionRow {
    const char* name;
    const char* value;
    const char* group;
    const char* help;
};
std::span<const OptionRow> OptionTable();
// The group names in the order they are listed.
std::span<const char* const> OptionGroups();
// "--scale N": the option as it is written.
std::string OptionSynopsis(const OptionRow& row);
// The paragraph about the game's own command line, and the exit statuses.
std::string DescriptionText();
std::string ExitStatusText();

// The texts printed for --help and --version, and the one-line usage that
// follows every option error.
std::string HelpText();
std::string VersionText();
std::string UsageLine();

// The game's rule for the display height: exactly "/R" or "/r" asks for
// the 640 x 400 screen; anything else (also "/R x") gives 640 x 480.
bool ShortScreenRequested(const std::vector<std::string>& rest);

// The options of this run, set once by the entry point before start-up.
const RunOptions& CurrentRunOptions();
void SetRunOptions(const RunOptions& options);
