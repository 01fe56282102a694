/*
 * Turns the program's arguments into a ParsedCommandLine and writes the help, usage and version
 * texts from the same option table. ParseCommandLine looks each "--" word up in kOptions, fetches
 * its value and hands both to Apply, which checks the value and stores it; words without "--" are
 * kept in order for the game. Rules that involve several options run only after the loop, so the
 * order on the command line does not matter to them. The first problem found ends the parse with
 * Action::Error and a message. A finished set of options can be stored with SetRunOptions and read
 * anywhere through CurrentRunOptions.
 */
#include "app/start/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#ifdef PYROKIT_WEBRTC
#include "platform/room_code.h"
#endif

#ifndef PYROKIT_VERSION
// Stands in when the build defines no version. A build that does define it must give a quoted
// string, because VersionText appends it to a std::string as text.
#define PYROKIT_VERSION "0"
#endif

namespace {

// The one copy of the run's options, built on first use, so a reader that comes before
// SetRunOptions sees the defaults. There is no lock around reading or replacing it.
RunOptions& current() {
    static RunOptions o;
    return o;
}

// The words --screen takes; the program's entry turns the word into the
// screen, so this layer knows no screen itself.
const char* const kScreenNames[] = {"title", "menu", "ready", "battle"};

// Reads plain decimal digits only: no sign, no spaces, no empty text. Leading zeros pass, so "007"
// is 7. On failure `out` keeps its old value, and both limits are included in the range.
bool ParseInt(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    // INT64_MAX has 19 digits, so nothing longer can be a wanted number unless it is padded with
    // zeros, and that is refused too.
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // Nineteen digits can still be too large, as nineteen nines are; from_chars then reports an
    // error instead of wrapping round.
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    if (v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

// Zero can stand for "auto" without ambiguity because the smallest number taken is 64. "512" gives
// 512, "63" and "0" are refused, and on refusal `samples` is left as it was.
bool ParseAudioBuffer(const std::string& s, int32_t& samples) {
    int64_t n = 0;
    if (s == "auto") {
        samples = 0;
    } else if (ParseInt(s, 64, 8192, n)) {
        samples = int32_t(n);
    } else {
        return false;
    }
    return true;
}

namespace {

// "HH:MM:SS", each field one or two digits, a time of day.
bool ParseClock(const std::string& s, double& seconds) {
    // Filled one field at a time and read only after all three have passed, so no field is used
    // unset.
    int64_t f[3];
    size_t pos = 0;
    const int64_t high[3] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        // The last field runs to the end of the text instead of to a colon. In "1:2:3:4" it is
        // therefore "3:4", too long for a field, and the whole text is refused.
        size_t end = i < 2 ? s.find(':', pos) : s.size();
        if (end == std::string::npos) return false;
        std::string part = s.substr(pos, end - pos);
        // Testing the length here keeps padded fields such as "007" out, which ParseInt alone
        // would take.
        if (part.size() < 1 || part.size() > 2 || !ParseInt(part, 0, high[i], f[i])) return false;
        pos = end + 1;
    }
    // Seconds since midnight: "12:30:05" gives 43200 + 1800 + 5 = 45005. The largest result is
    // 86399.
    seconds = double(f[0] * 3600 + f[1] * 60 + f[2]);
    return true;
}

// Splits "N:FILE" for options that act at a certain count. `out` is written only when both parts
// are good.
bool ParseFrameFile(const std::string& s, FrameFile& out) {
    // Only the first colon separates, so the path may hold more of them: "3:C:/shot.png" is frame
    // 3 and the path "C:/shot.png".
    size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    int64_t n = 0;
    if (!ParseInt(s.substr(0, colon), 1, INT32_MAX, n)) return false;
    std::string path = s.substr(colon + 1);
    if (path.empty()) return false;
    out = {n, path};
    return true;
}

}  // namespace

// Only the form of the address is checked; no name is looked up. `host` and `port` are cleared
// first, but on failure `host` may already hold part of the text, so callers must go by the
// result. An absent port leaves `port` empty, which CheckNetOptions tells apart from a port that
// was given.
bool SplitJoinAddress(const std::string& text, std::string& host, std::optional<uint16_t>& port, std::string& why) {
    host.clear();
    port.reset();
    std::string portText;
    // Kept apart from portText so that a colon with nothing after it, as in "host:" or "[::1]:",
    // is refused as a bad port and not taken for an address without one.
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return why = "\"" + text + "\" opens a bracket it does not close", false;
        // For "[::1]:7792" the closing bracket is at 4, so the host is the three characters "::1"
        // and the rest is ":7792".
        host = text.substr(1, close - 1);
        // A bracketed text without a colon, such as "[host]", cannot be an IPv6 address.
        if (host.find(':') == std::string::npos) return why = "\"" + text + "\": brackets hold an IPv6 address", false;
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return why = "\"" + text + "\": after the brackets only :PORT may follow", false;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        // Reached only with exactly one colon. Two or more mean a bare IPv6 address, where the
        // last group could not be told from a port, so "::1" goes whole to the branch below.
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        hasPort = true;
    } else {
        host = text;  // a name, an IPv4 address, or an IPv6 address without a port
    }
    if (host.empty()) return why = "the host name is empty", false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters. With it they pass, while spaces, control characters, brackets and
    // slashes are refused.
    for (char c : host)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '[' || c == ']' || c == '/')
            return why = "\"" + text + "\" is no host name or address", false;
    if (hasPort) {
        int64_t n = 0;
        if (!ParseInt(portText, 1, 65535, n))
            return why = "\"" + portText + "\" after the address is not a port number from 1 to 65535", false;
        port = static_cast<uint16_t>(n);
    }
    why.clear();
    return true;
}

std::string HostPortText(const std::string& host, uint16_t port) {
    // A colon within the host can only mean IPv6 here, since SplitJoinAddress leaves none in a
    // name or an IPv4 address. The brackets make the result readable by SplitJoinAddress again.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

namespace {

// One row per option: what the parser accepts and what --help and the man
// page say about it, so the three can never tell different stories. A new
// option is one more row here and one more branch in Apply.
const OptionRow kOptions[] = {
    {"--help", nullptr, "", "this text"},
    {"--version", nullptr, "", "the version"},
    {"--window", nullptr, "Display", "play in a window (Alt+Enter toggles full screen)"},
    {"--fullscreen", nullptr, "Display", "full-screen desktop (the default)"},
    {"--scale", "N", "Display", "window size as N times the screen (1-16)"},
    {"--integer-scale", nullptr, "Display",
     "show the screen at whole multiples of its size only, the rest letterboxed (this run only)"},
    {"--fps", "N", "Display", "frame rate when the display gives no vsync (default 60)"},
    {"--data-dir", "DIR", "Display",
     "where the bitmaps and Pyrokit.cfg are (default: beside the program; installed, PREFIX/share/games/pyrokit)"},
    {"--headless", nullptr, "Automation",
     "no window, no audio device, no pacing; a virtual clock advances 1/60 s per flip"},
    {"--clock", "HH:MM:SS", "Automation", "start of the virtual clock (headless)"},
    {"--frames", "N", "Automation", "end after the N-th flip with status 0, without writing Pyrokit.cfg"},
    {"--screen", "NAME", "Automation",
     "show that screen after start-up instead of the title (title, menu, ready or battle)"},
    {"--input", "FILE", "Automation",
     "scripted keys, one a line: FRAME down|up KEY, or FRAME down|up PADn BUTTON (# starts a comment)"},
    {"--screenshot", "N:FILE", "Automation", "after the N-th flip, write the display as PNG (repeatable)"},
    {"--state", "N:FILE", "Automation", "after the N-th flip, write the game state as JSON (repeatable)"},
    {"--seed", "S", "Automation", "re-seed the random source from S instead of the clock"},
    {"--trace", "FILE", "Automation", "write one line per event (screens, port writes, sound effects, quit, ...)"},
    {"--frame-times", "FILE", "Automation",
     "write one line per flip: the frame and the seconds since the first flip, on a steady clock"},
    {"--wav", "FILE", "Automation", "record the emulated speaker as a WAV file (48 kHz mono), also headless"},
    {"--list-controllers", nullptr, "Controllers", "print the game controllers found and the player each one drives"},
    {"--speaker", "auto|emulated|ports", "Sound",
     "where the speaker's port writes go: ports, the PC's own speaker (needs port access); emulated, a "
     "timer chip and speaker played on the sound card; auto (the default), ports when access is granted, "
     "else emulated (headless: always emulated)"},
    {"--audio-buffer", "SAMPLES", "Sound",
     "samples in each block the sound card is given (64-8192), or auto (the default): 512, grown to 1024 "
     "after a dropout in a note (this run only)"},
    {"--volume", "N", "Sound",
     "the emulated speaker's volume, 0 (silent) to 100 (default: [sound] volume of pyrokit.ini, 50; this run "
     "only)"},
    {"--speaker-filter", "on|off", "Sound",
     "on (the default): a mild low pass for the speaker's cone on the sound card; off: the exact square wave "
     "(the WAV is always exact)"},
    {"--record", "FILE", "Demos", "write a demo: the keys, re-seeds and settings of the run"},
    {"--playdemo", "FILE", "Demos", "play a demo back (in a window, or with --headless)"},
    {"--timedemo", "FILE", "Demos", "play a demo back headless as fast as it goes and print the frames per second"},
    {"--com", "N[:LEVEL],...", "Players",
     "the game plays players N (1-4) as computer players of strength LEVEL (1-4, 2 when not given), for this "
     "run only, e.g. --com 2,3:1,4:3"},
    {"--rules", "LIST", "Players",
     "the rules chosen besides the round's own, for this run only: open_corners, sudden_death:MINUTES (1-10), "
     "both comma-separated, or none, e.g. --rules open_corners,sudden_death:3"},
#ifdef PYROKIT_NET
    {"--host", nullptr, "Network play",
     "host a session on this machine, on IPv4 and IPv6; its window shows the session screen until every machine "
     "is in (docs/netplay.md)"},
    {"--join", "HOST", "Network play",
     "join the session hosted on HOST: a name or an IPv4 or IPv6 address, with :PORT after it if need be "
     "(192.0.2.10:7791, [2001:db8::1]:7791, ::1)"},
    {"--port", "N", "Network play", "the UDP port of the session (default 7791)"},
    {"--players", "LIST", "Network play", "the players this machine plays, e.g. 2,4 (default: the first free one)"},
    {"--machines", "N", "Network play", "the host starts when N machines (2-4, itself included) are in (default 2)"},
    {"--input-delay", "N", "Network play",
     "with --rollback 0: frames from a key to its effect on every machine, 1-8 (default: 2, grown as the round "
     "trip needs); else the frames a battle holds this machine's own players' keys back, 0-4 (default 1)"},
    {"--rollback", "N", "Network play",
     "frames a battle may run ahead of the other machines' input, correcting itself when it comes, 0-30 (default "
     "10; 0: every frame waits for every machine's input)"},
    {"--code", "CODE", "Network play",
     "the join code: set by the host (default: one it makes and prints), given by a joining machine"},
    {"--session-screenshot", "M:FILE", "Network play",
     "writes the session screen as an RGB PNG when M machines (1-4, the host included) are in; repeatable"},
#endif
#ifdef PYROKIT_WEBRTC
    {"--room", "[CODE]", "Network play",
     "play through a room on a broker instead of UDP: without CODE, host a new room and print its code; with it, "
     "join that room (docs/netplay.md)"},
    {"--broker", "URL", "Network play",
     "the room's broker, mqtt://HOST:PORT or mqtts://HOST:PORT (default: [net] broker of pyrokit.ini, "
     "mqtt://127.0.0.1:7792)"},
    {"--ice", "LIST", "Network play",
     "how a room's machines find a path: loopback (127.0.0.1 alone, machines on one computer), relay (through "
     "TURN alone), or both, comma-separated"},
#endif
};

// The order of the groups in --help and the man page; the general options
// come last.
const char* const kGroups[] = {"Display",
                               "Controllers",
                               "Players",
                               "Automation",
                               "Sound",
                               "Demos",
#ifdef PYROKIT_NET
                               "Network play",
#endif
                               ""};

// Names must match in full; shortened options are not recognised. The pointer goes into the static
// table and stays valid for the whole run. A null result is what makes ParseCommandLine report an
// unknown option.
const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

// Applies one option with its value; an empty result means it was good.
std::string Apply(ParsedCommandLine& r, const std::string& name, const std::string& value) {
    RunOptions& o = r.options;
    // Wide enough to hold limits such as 4294967295, so a value is checked against its range
    // before it is cast to the narrower type of its field.
    int64_t n = 0;
    auto bad = [&](const char* expected) { return name + ": \"" + value + "\" is not " + expected; };
    if (name == "--help") {
        // The first of --help, --version and --list-controllers decides the action. An error found
        // later still replaces it, because the parse carries on to the end.
        if (r.action == ParsedCommandLine::Action::Run) r.action = ParsedCommandLine::Action::Help;
    } else if (name == "--version") {
        if (r.action == ParsedCommandLine::Action::Run) r.action = ParsedCommandLine::Action::Version;
    } else if (name == "--list-controllers") {
        if (r.action == ParsedCommandLine::Action::Run) r.action = ParsedCommandLine::Action::ListControllers;
    } else if (name == "--window") {
        o.display.fullscreen = false;
    } else if (name == "--fullscreen") {
        o.display.fullscreen = true;
    } else if (name == "--scale") {
        if (!ParseInt(value, 1, 16, n)) return bad("a whole number from 1 to 16");
        o.display.scale = int(n);
    } else if (name == "--integer-scale") {
        o.display.integerScale = true;
    } else if (name == "--fps") {
        if (!ParseInt(value, 1, 1000, n)) return bad("a whole number from 1 to 1000");
        o.display.fps = int(n);
    } else if (name == "--data-dir") {
        if (value.empty()) return name + ": the folder name is empty";
        o.dataDir = value;
    } else if (name == "--headless") {
        o.display.headless = true;
    } else if (name == "--clock") {
        double s = 0;
        if (!ParseClock(value, s)) return bad("a time of day HH:MM:SS");
        o.display.clockStart = s;
    } else if (name == "--frames") {
        if (!ParseInt(value, 1, INT32_MAX, n)) return bad("a whole number of at least 1");
        o.frames = n;
    } else if (name == "--screen") {
        bool known = false;
        for (const char* s : kScreenNames) known = known || value == s;
        if (!known) return bad("a screen (title, menu, ready or battle)");
        o.screen = value;
    } else if (name == "--input") {
        if (value.empty()) return name + ": the file name is empty";
        o.inputFile = value;
    } else if (name == "--screenshot" || name == "--state") {
        // Both options may be repeated, so each use adds an entry, in the order given, instead of
        // replacing the last.
        FrameFile f;
        if (!ParseFrameFile(value, f)) return bad("N:FILE with a flip number N of at least 1");
        (name == "--state" ? o.states : o.screenshots).push_back(f);
    } else if (name == "--seed") {
        if (!ParseInt(value, 0, UINT32_MAX, n)) return bad("a whole number from 0 to 4294967295");
        o.seed = uint32_t(n);
    } else if (name == "--com") {
        std::string why;
        // ParseSeats gives an empty optional for a bad list, with the reason in `why`. An empty
        // value is refused here whatever ParseSeats makes of it, with a message of its own.
        o.com = ParseSeats(value, why);
        if (!o.com || value.empty()) return name + ": " + (value.empty() ? "no player given" : why);
    } else if (name == "--rules") {
        std::string why;
        o.rules = ParseRoundRules(value, why);
        if (!o.rules) return name + ": " + why;
    } else if (name == "--trace") {
        if (value.empty()) return name + ": the file name is empty";
        o.traceFile = value;
    } else if (name == "--frame-times") {
        if (value.empty()) return name + ": the file name is empty";
        o.frameTimesFile = value;
    } else if (name == "--wav") {
        if (value.empty()) return name + ": the file name is empty";
        o.wavFile = value;
    } else if (name == "--speaker") {
        if (value == "auto") o.speaker = SpeakerSink::Auto;
        else if (value == "emulated") o.speaker = SpeakerSink::Emulated;
        else if (value == "ports") o.speaker = SpeakerSink::Ports;
        else return bad("auto, emulated or ports");
    } else if (name == "--audio-buffer") {
        // emplace makes the optional hold a zero and hands out a reference to it for
        // ParseAudioBuffer to fill. From then on "auto" is a value that was given, different from
        // an empty optional, where the option was not used.
        if (!ParseAudioBuffer(value, o.audioBuffer.emplace())) return bad("auto or a whole number from 64 to 8192");
    } else if (name == "--speaker-filter") {
        if (value == "on") o.speakerFilter = true;
        else if (value == "off") o.speakerFilter = false;
        else return bad("on or off");
    } else if (name == "--volume") {
        if (!ParseInt(value, 0, 100, n)) return bad("a whole number from 0 to 100");
        o.volume = int32_t(n);
    } else if (name == "--record") {
        if (value.empty()) return name + ": the file name is empty";
        o.recordFile = value;
    } else if (name == "--playdemo" || name == "--timedemo") {
        if (value.empty()) return name + ": the file name is empty";
        // The two demo options share demoFile, so this refuses a second demo of either kind, also
        // one --playdemo together with one --timedemo.
        if (!o.demoFile.empty()) return name + ": only one demo can be played";
        o.demoFile = value;
        o.timeDemo = name == "--timedemo";
        // A timed demo sets headless itself, so the user need not add --headless; --playdemo
        // leaves the display choices alone.
        if (o.timeDemo) o.display.headless = true;
    } else if (name == "--host") {
        o.net.host = true;
    } else if (name == "--join") {
        std::string why;
        if (!SplitJoinAddress(value, o.net.join, o.net.joinPort, why)) return name + ": " + why;
    } else if (name == "--session-screenshot") {
        FrameFile f;
        // The frame field carries a number of machines here, not a flip. ParseFrameFile already
        // refuses 0, so only the upper limit is left to test.
        if (!ParseFrameFile(value, f) || f.frame > 4) return bad("M:FILE with a number of machines M from 1 to 4");
        o.sessionShots.push_back(f);
    } else if (name == "--port") {
        if (!ParseInt(value, 1, 65535, n)) return bad("a port number from 1 to 65535");
        o.net.port = uint16_t(n);
    } else if (name == "--players") {
        // A second --players replaces the first list; it does not add to it.
        o.net.players.clear();
        size_t at = 0;
        for (;;) {
            const size_t comma = value.find(',', at);
            // For "2,4" the first round takes "2" and moves `at` to 2, the second finds no comma
            // and takes "4". A trailing comma leaves an empty last part, which ParseInt refuses,
            // so "2," is an error.
            const std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (!ParseInt(part, 1, 4, n)) return bad("a list of players from 1 to 4, such as 2,4");
            // Refusing repeats keeps the list at four entries or fewer, and lets CheckNetOptions
            // use its size as the number of players taken.
            if (std::find(o.net.players.begin(), o.net.players.end(), uint8_t(n)) != o.net.players.end())
                return name + ": player " + part + " is named twice";
            o.net.players.push_back(uint8_t(n));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    } else if (name == "--machines") {
        if (!ParseInt(value, 2, 4, n)) return bad("a whole number from 2 to 4");
        o.net.machines = int(n);
    } else if (name == "--input-delay") {
        // Takes the union of both ranges, because --rollback may still come later on the command
        // line. CheckNetOptions narrows it once both values are known.
        if (!ParseInt(value, 0, 8, n)) return bad("a whole number from 1 to 8, or 0 to 4 with a rollback");
        o.net.inputDelay = int(n);
    } else if (name == "--rollback") {
        if (!ParseInt(value, 0, 30, n)) return bad("a whole number from 0 to 30");
        o.net.rollback = int(n);
#ifdef PYROKIT_WEBRTC
    } else if (name == "--room") {
        o.net.room = true;
        if (value.empty()) {
            // A room without a code is a new one, so this machine becomes its host. With a code
            // `host` stays as it is, and a --host given besides is caught in CheckNetOptions.
            o.net.host = true;
        } else {
            std::string why;
            // The code that ParseRoomCode returns is stored, not the word as it was typed.
            const std::optional<std::string> code = plat::room::ParseRoomCode(value, &why);
            if (!code) return name + ": \"" + value + "\": " + why;
            o.net.code = *code;
        }
    } else if (name == "--broker") {
        // Only the scheme at the front is tested here; the host and port after it are not looked
        // at.
        if (value.rfind("mqtt://", 0) != 0 && value.rfind("mqtts://", 0) != 0)
            return bad("mqtt://HOST:PORT or mqtts://HOST:PORT");
        o.net.broker = value;
    } else if (name == "--ice") {
        // Both flags start afresh, so the last --ice counts alone. "loopback,relay" sets both of
        // them.
        o.net.iceLoopback = o.net.iceRelayOnly = false;
        size_t at = 0;
        for (;;) {
            const size_t comma = value.find(',', at);
            const std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (part == "loopback") o.net.iceLoopback = true;
            else if (part == "relay") o.net.iceRelayOnly = true;
            else return bad("loopback, relay or both, comma-separated");
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
#endif
    } else if (name == "--code") {
        // Shorter codes are guessed in moments, however slowly wrong ones are answered.
        if (value.size() < 6 || value.size() > 32) return name + ": the code must have 6 to 32 characters";
        for (char c : value)
            if (c <= 0x20 || c > 0x7E) return name + ": the code must be printable characters without spaces";
        o.net.code = value;
    }
    return {};
}

// A demo holds its own keys, seeds, clock, first screen and display
// height; options that would set them too are refused, not overridden.
std::string CheckDemoOptions(const RunOptions& o) {
    if (o.demoFile.empty()) return {};
    // With several clashes the first in this order is named. A clock start below zero counts as
    // not given.
    const char* clash = !o.inputFile.empty()        ? "--input"
                        : o.seed.has_value()        ? "--seed"
                        : !o.screen.empty()         ? "--screen"
                        : o.display.clockStart >= 0 ? "--clock"
                        : !o.recordFile.empty()     ? "--record"
                        : o.com.has_value()         ? "--com"
                        : o.rules.has_value()       ? "--rules"
                                                    : nullptr;
    if (clash == nullptr) return {};
    return std::string(clash) + " cannot be combined with " + (o.timeDemo ? "--timedemo" : "--playdemo") +
           ": the demo holds it";
}

// A machine hosts or joins, not both, and the session's own options need one
// of the two; what the host decides for all (--seed, --screen, --machines,
// the delay) a joining machine cannot set.
std::string CheckNetOptions(const RunOptions& o) {
    // The order of the checks matters: the first that fails gives the message, and those after the
    // Active() test can rely on a session being asked for.
    const NetOptions& n = o.net;
    if (n.room && !n.join.empty()) return "--join and --room cannot be combined";
    if (n.host && !n.join.empty()) return "--host and --join cannot be combined";
    if (!n.Active()) {
        // Fields that are not optional count as given when they differ from their defaults, so the
        // numbers here must stay equal to those in NetOptions. If a default changed there alone, a
        // plain run without network options would be refused.
        const bool other = n.port != kDefaultNetPort || !n.players.empty() || n.machines != 2 ||
                           n.inputDelay.has_value() || n.rollback != 10 || !n.code.empty() || !o.sessionShots.empty();
        return other ? "--port, --players, --machines, --input-delay, --rollback, --code and --session-screenshot "
                       "need --host or --join"
                     : "";
    }
    // The delay means different things with and without rollback. A delay of 6 passes with
    // --rollback 0 but is refused with the default rollback of 10; a delay of 0 is good only with
    // a rollback.
    if (n.inputDelay && n.rollback == 0 && *n.inputDelay < 1)
        return "--input-delay: a whole number from 1 to 8 with --rollback 0";
    if (n.inputDelay && n.rollback > 0 && *n.inputDelay > 4)
        return "--input-delay: a whole number from 0 to 4 with a rollback (--rollback 0 for a longer lockstep delay)";
    if (!n.room && (!n.broker.empty() || n.iceLoopback || n.iceRelayOnly)) return "--broker and --ice need --room";
    if (n.room) {
        // The room's code is the session's join code; UDP's port is ENet's.
        if (n.host && !n.code.empty())
            return "--room CODE joins a room; --host, --code and --room CODE cannot be combined";
        if (n.port != kDefaultNetPort) return "--port is for play over UDP, not through a room";
    }
    if (!o.demoFile.empty())
        return std::string(o.timeDemo ? "--timedemo" : "--playdemo") + " cannot be combined with a session";
    // Covers --join and a room entered by its code. The defaults compared here must match
    // NetOptions too, or a joining machine that set nothing would be turned away.
    if (n.Joining()) {
        const char* clash = o.seed.has_value()         ? "--seed"
                            : !o.screen.empty()        ? "--screen"
                            : n.machines != 2          ? "--machines"
                            : n.inputDelay.has_value() ? "--input-delay"
                            : n.rollback != 10         ? "--rollback"
                            : o.rules.has_value()      ? "--rules"
                                                       : nullptr;
        if (clash != nullptr) return std::string(clash) + " is the host's to choose, not a joining machine's";
        if (n.code.empty()) return "--join needs the session's --code";  // a room's code is always there
        // The port may be given in either place, or in both if they agree: --join host:7000 with
        // --port 7001 is refused. A --port equal to the default cannot be told from none and
        // raises no conflict.
        if (n.joinPort && n.port != kDefaultNetPort && n.port != *n.joinPort)
            return "--port " + std::to_string(n.port) + " and the port of --join " + HostPortText(n.join, *n.joinPort) +
                   " differ";
    }
    // Each other machine needs at least one of the four players. With 2 machines the host may take
    // 3, with 4 only 1. Apply keeps `machines` between 2 and 4, so the unsigned subtraction cannot
    // go below zero.
    if (n.host && n.players.size() > 4 - static_cast<size_t>(n.machines - 1))
        return "--players: the host would leave too few players for " + std::to_string(n.machines) + " machines";
    return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine r;
    // Returns a copy of `r`, with whatever was stored before the problem still in it; callers
    // should look at the action before using the options.
    auto fail = [&](std::string message) {
        r.action = ParsedCommandLine::Action::Error;
        r.error = std::move(message);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A prefix test. "/R", "-x" and empty words all go to the game unchanged, and may stand
        // between our own options.
        if (a.rfind("--", 0) != 0) {
            r.rest.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        // Splits at the first equals sign, so a value may contain more: "--wav=a=b" gives the
        // value "a=b".
        if (size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        const OptionRow* spec = FindOption(name);
        if (spec == nullptr) return fail("unknown option " + name);
        if (spec->value == nullptr) {
            if (inlineValue) return fail(name + " takes no value");
        } else if (!inlineValue && spec->value[0] == '[') {
            // A value it may go without: the next word, unless that is an
            // option or the game's own "/R".
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-' && args[i + 1][0] != '/')
                value = args[++i];
        } else if (!inlineValue) {
            // A required value is the next word as it stands, even one that begins with "--".
            // Stepping `i` keeps that word from being read again as an option or passed on to the
            // game.
            if (i + 1 >= args.size()) return fail(name + " needs a value " + spec->value);
            value = args[++i];
        }
        if (std::string e = Apply(r, name, value); !e.empty()) return fail(e);
    }
    // Left until all arguments are read, since either half of a forbidden pair may come first.
    if (std::string e = CheckDemoOptions(r.options); !e.empty()) return fail(e);
    if (std::string e = CheckNetOptions(r.options); !e.empty()) return fail(e);
    return r;
}

// The span looks into a static array, so it may be kept for the whole run without copying.
std::span<const OptionRow> OptionTable() { return kOptions; }
std::span<const char* const> OptionGroups() { return kGroups; }

std::string OptionSynopsis(const OptionRow& o) {
    std::string s = o.name;
    if (o.value != nullptr) s += std::string(" ") + o.value;
    return s;
}

// Shared by HelpText and DescriptionText, so that both carry the same words. The line breaks in
// the output come from Fill.
const char* const kDescription =
    "\"/R\" (or \"/r\") alone after the options gives the "
    "640 x 400 screen; anything else the 640 x 480 screen.";
const char* const kExitStatus =
    "Exit status: 0 normal end, 1 the game could not start or failed, or an output could not be written, "
    "2 a bad option, input script or demo, 128 + N ended by signal N (SIGTERM, SIGINT, SIGHUP).";

std::string DescriptionText() { return kDescription; }
std::string ExitStatusText() { return kExitStatus; }

// An option with an optional value gets two pairs of brackets, as in "[--room [CODE]]". The result
// is one long line without a newline at its end; HelpText adds its own.
std::string UsageLine() {
    std::string u = "usage: pyrokit";
    for (const OptionRow& o : kOptions) u += " [" + OptionSynopsis(o) + "]";
    return u + " [/R]";
}

namespace {

constexpr size_t kHelpWidth = 79;

// Fills words into lines of at most kHelpWidth columns; the first line
// starts after `lead`, the others are indented by `indent`.
std::string Fill(const std::string& text, const std::string& lead, size_t indent) {
    std::string out = lead, word;
    size_t column = lead.size();
    // True while no word stands on the current line. The first word then follows the lead or
    // indent without a space, and a word too long for any line is written whole, not broken or
    // preceded by an empty line.
    bool lineEmpty = true;
    auto flush = [&] {
        if (word.empty()) return;
        // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 would reach 80 and moves to the next line.
        if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') flush();
        else word += c;
    }
    // The last word has no space after it, so without this call it would be lost.
    flush();
    return out + "\n";
}

}  // namespace

std::string HelpText() {
    // The texts start in one column; an option too long for it has its
    // text on the next line.
    constexpr size_t column = 23;
    std::string h = UsageLine() + "\n\n" + Fill(std::string("Four-player bomb battle. ") + kDescription, "", 0);
    for (const char* group : kGroups) {
        h += "\n";
        if (group[0] != '\0') h += std::string(group) + ":\n";
        for (const OptionRow& o : kOptions) {
            // Compares the text, not the pointers, since equal string literals need not share an
            // address. A row whose group is missing from kGroups would still be parsed but never
            // listed here.
            if (std::string(o.group) != group) continue;
            std::string lead = "  " + OptionSynopsis(o);
            // At least two spaces must part option and text. "  --screenshot N:FILE" is 21
            // characters and just fits; "  --speaker-filter on|off" is 25 and gets a line to
            // itself.
            if (lead.size() + 2 > column) {
                h += lead + "\n";
                lead.clear();
            }
            // Only ever lengthens the lead, which is 21 characters at most here or was just
            // cleared. Fill counts it as columns already used, so it must be padded first.
            lead.resize(column, ' ');
            h += Fill(o.help, lead, column);
        }
    }
    return h + "\n" + Fill(kExitStatus, "", 0);
}

std::string VersionText() { return std::string("pyrokit ") + PYROKIT_VERSION + " (V01L93)\n"; }

bool ShortScreenRequested(const std::vector<std::string>& rest) {
    // The old program saw one command-line string; joined, "/R x" or "/R "
    // are not "/R".
    std::string line;
    // An empty word still adds its space, so "/R" followed by an empty argument becomes "/R " and
    // does not match. With no words at all the line is empty and the answer is false.
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) line += ' ';
        line += rest[i];
    }
    return line == "/R" || line == "/r";
}

const RunOptions& CurrentRunOptions() { return current(); }
// Copies into the same object that CurrentRunOptions refers to, so references taken earlier see
// the new values. Pointers into the old strings or lists may no longer hold, so set the options
// before anything keeps one.
void SetRunOptions(const RunOptions& options) { current() = options; }
