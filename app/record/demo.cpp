/*
 * Writes a run's input to a text demo, or reads one back and drives the program with it so that
 * the run repeats. StartDemo picks playback or recording, puts its state in the one DemoRun and
 * sets the platform's input, yield and re-seed hooks. DemoBeforeFirstScreen must follow, then
 * DemoAfterFlip after each flip, and StopDemo last. An event's place is its frame plus the yields
 * begun in that frame. Playback walks the parsed lists with cursors and ends the program through
 * Diverged once the run no longer fits them.
 */
#include "app/record/demo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "app/record/text_file.h"
#include "app/record/trace.h"
#include "app/settings/own_settings.h"
#include "app/settings/settings.h"
#include "app/start/ending.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/output_file.h"
#include "platform/random.h"
#include "platform/utf8.h"

namespace {

// Version 1 demos have no "com" line and no computer players' keys, version
// 2 ones hold the computer players' keys as key events; both still play.
// Version 3 has each battle frame's players' input as lines of its own.
constexpr const char* kMagic = "PYROKIT DEMO";
// ParseDemo takes the version from a single digit, and kFormat spells the same number out again,
// so the two constants must change together.
constexpr int kVersion = 3;
constexpr const char* kFormat = "PYROKIT DEMO 3";  // the first line --record writes

// ---- the text ----

bool ParseWhole(std::string_view s, int64_t low, int64_t high, int64_t& out) {
    // Ten digits at most keep the value far inside int64_t, so from_chars cannot overflow and its
    // result needs no check. Signs, blanks and the empty string are refused here, and out is left
    // alone on failure.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    if (v < low || v > high) return false;
    out = v;
    return true;
}

// Seconds since midnight: digits, and at most three after a point.
bool ParseClock(std::string_view s, double& out) {
    size_t dot = s.find('.');
    // "12." gives an empty part, which ParseWhole refuses, while "12" has no point and skips that
    // check altogether.
    std::string_view whole = s.substr(0, dot), part = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    int64_t w = 0, f = 0;
    if (!ParseWhole(whole, 0, 86399, w)) return false;
    if (dot != std::string_view::npos && (part.size() > 3 || !ParseWhole(part, 0, 999, f))) return false;
    // Scales the fraction to milliseconds by its number of digits: "7.05" has part "05", so f is
    // 5, is multiplied once to 50 and gives 7.050; "12.5" is multiplied twice and gives 12.500.
    for (size_t i = part.size(); i < 3; ++i) f *= 10;
    out = static_cast<double>(w) + static_cast<double>(f) / 1000.0;
    return true;
}

// The clamp keeps the text within what ParseClock accepts, 0.000 to 86399.999. 12.5 becomes 12500
// ms and is written as "12.500".
std::string ClockText(double seconds) {
    // Whole milliseconds, so the text reads back to the value it shows.
    const auto ms = static_cast<int64_t>(std::llround(std::clamp(seconds, 0.0, 86399.999) * 1000.0));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return buf;
}

// Each byte setting's line, its place in a demo and the program's setting
// it is taken from when recording and put back into for a playback.
struct Setting {
    const char* name;
    uint8_t Demo::*field;
    uint8_t* setting;
    // The greatest value ParseDemo accepts, the least being 0. It must not pass 255, because the
    // value is then narrowed to a uint8_t.
    int64_t high;
};

// ParseDemo demands a line for every row here, whatever the demo's version, so a row added without
// a version check makes it refuse the demos recorded before.
const Setting kSettings[] = {
    {"GameSpeed", &Demo::gameSpeed, &GameSpeed, 255},
    {"WallRate", &Demo::wallRate, &WallRate, 101},
    {"ItemRate", &Demo::itemRate, &ItemRate, 101},
    {"StartStrength", &Demo::startStrength, &StartStrength, 4},
    {"HardWallPattern", &Demo::hardWallPattern, &HardWallPattern, 8},
    {"KickMode", &Demo::kickMode, &KickMode, 2},
};

// The header lines besides the settings above; "com" from version 2 on.
const char* const kHeaderWords[] = {"clock", "height", "screen", "SoundOn", "com"};
// The number of header lines a demo must have: 6 settings and 5 words make 11, or 10 in version 1,
// which lacks "com". The optional rules line is not counted.
size_t HeaderCount(int version) { return std::size(kSettings) + std::size(kHeaderWords) - (version < 2 ? 1 : 0); }

const char* const kScreenWords[] = {"title", "menu", "ready", "battle"};

// ParseDemo takes the header lines in any order, but splits each at blanks and wants exactly one
// value. That is why no seats are written as "none" and the rules line is left out when there are
// no rules.
std::string HeaderText(const Demo& d) {
    std::string s = std::string(kMagic) + " " + std::to_string(d.version) + "\n";
    s += "clock " + ClockText(d.clock) + "\n";
    s += "height " + std::to_string(d.height) + "\n";
    s += "screen " + d.screen + "\n";
    // Written by hand to stand before SoundOn; the loop below skips it, since ParseDemo refuses a
    // header word given twice.
    s += "GameSpeed " + std::to_string(d.gameSpeed) + "\n";
    s += std::string("SoundOn ") + (d.soundOn ? "true" : "false") + "\n";
    for (const Setting& k : kSettings)
        if (std::string_view(k.name) != "GameSpeed") s += k.name + (" " + std::to_string(d.*k.field)) + "\n";
    if (d.version >= 2) s += "com " + (SeatsText(d.com).empty() ? std::string("none") : SeatsText(d.com)) + "\n";
    if (d.rules.Any()) s += "rules " + RoundRulesText(d.rules) + "\n";
    return s;
}

// The key's source picks the ending: 0 writes none, 1 to 4 write pad1 to pad4, and 5 to 8 write
// com1 to com4, so source 6 becomes "com2". ParseDemo reverses this, but takes the com form in
// version 2 demos alone.
std::string InputLine(const DemoInput& in) {
    char buf[80];
    if (in.close) std::snprintf(buf, sizeof buf, "close %lld %d\n", static_cast<long long>(in.frame), in.yield);
    else if (in.key.source != 0)
        std::snprintf(buf, sizeof buf, "key %lld %d %s 0x%02X %s%d\n", static_cast<long long>(in.frame), in.yield,
                      in.key.down ? "down" : "up", in.key.vk, in.key.source > 4 ? "com" : "pad",
                      in.key.source > 4 ? in.key.source - 4 : in.key.source);
    else
        std::snprintf(buf, sizeof buf, "key %lld %d %s 0x%02X\n", static_cast<long long>(in.frame), in.yield,
                      in.key.down ? "down" : "up", in.key.vk);
    return buf;
}

// A player's input as its letters, Up Down Left Right Bomb in that order,
// or "-" for none.
constexpr char kInputLetters[] = "UDLRB";

// Bit 0 is Up and bit 4 is Bomb, so 17 (bits 0 and 4) becomes "UB". Bits above the fifth are
// dropped.
std::string InputText(uint8_t keys) {
    std::string s;
    for (int i = 0; i < 5; ++i)
        if ((keys >> i) & 1) s += kInputLetters[i];
    return s.empty() ? "-" : s;
}

// The letters may come in any order, so "BU" gives 17 just as "UB" does. A repeated letter, an
// unknown one or an empty string is refused, with out unchanged.
bool ParseInputText(std::string_view s, uint8_t& out) {
    if (s == "-") {
        out = 0;
        return true;
    }
    if (s.empty()) return false;
    uint8_t keys = 0;
    for (char c : s) {
        const char* at = std::char_traits<char>::find(kInputLetters, 5, c);
        if (at == nullptr) return false;
        const auto bit = static_cast<uint8_t>(1u << (at - kInputLetters));
        if ((keys & bit) != 0) return false;
        keys = static_cast<uint8_t>(keys | bit);
    }
    out = keys;
    return true;
}

std::string PlayerInputLine(const DemoPlayerInput& in) {
    return "input " + std::to_string(in.frame) + " " + std::to_string(in.player) + " " + InputText(in.keys) + "\n";
}

std::string SeedLine(const DemoSeed& s) {
    return "reseed " + std::to_string(s.frame) + " " + std::to_string(s.value) + "\n";
}

std::string SumText(uint64_t sum) {
    // 16 hex digits and the closing zero. The zero padding matters, as ParseSum accepts no other
    // length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sum));
    return buf;
}

std::string SumLine(const DemoSum& s) { return "sum " + std::to_string(s.frame) + " " + SumText(s.sum) + "\n"; }

// 16 hex digits.
bool ParseSum(std::string_view s, uint64_t& out) {
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
    std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return true;
}

// "end N" means the run finished right after flip N; "stop N" means it was cut off during frame N,
// before that frame's flip.
std::string EndLine(bool endsAtFlip, int64_t last) {
    return (endsAtFlip ? "end " : "stop ") + std::to_string(last) + "\n";
}

// ---- recording and playback ----

struct DemoRun {
    // recording
    plat::OutputFile out;
    // While recording, filled partly by StartDemo (clock and screen) and partly by WriteHeader
    // (the rest, once the settings are known).
    Demo header;
    bool headerWritten = false;
    std::string pending;  // lines from before the header could be written
    // A network session keeps its demo in memory as well, with or without
    // a file, for the report of a split.
    bool keep = false;
    std::string kept;
    // playback
    bool playing = false;
    bool timed = false;
    std::string name;
    Demo demo;
    // The next cursors point at the first entry of each list not yet used. They move forward
    // alone, which is why ParseDemo insists on frame order within each list.
    size_t nextInput = 0;
    size_t nextSeed = 0;
    size_t nextSum = 0;
    size_t nextPlayers = 0;
    std::array<uint8_t, 4> players{};  // recording: the last written; playback: the current
    // True just while InjectDueInput queues a recorded key; the playback's input hook lets a key
    // through on this flag.
    bool injecting = false;
    std::chrono::steady_clock::time_point started{};
    // both
    int32_t yields = 0;  // yields begun in the current frame
};

DemoRun& dr() {
    static DemoRun r;
    return r;
}

// True for a network session without a file too, so testing the file alone is not the same thing.
bool Recording() { return dr().out.IsOpen() || dr().keep; }

void Put(const std::string& text) {
    DemoRun& r = dr();
    if (r.out.IsOpen()) r.out.Write(text);
    if (r.keep) r.kept += text;
}

// Input and re-seeds can arrive before the header's values are settled. Such lines wait in pending
// and WriteHeader puts them out after the header.
void Write(const std::string& line) {
    DemoRun& r = dr();
    if (!Recording()) return;
    if (!r.headerWritten) {
        r.pending += line;
        return;
    }
    Put(line);
}

// Takes the settings as they stand at the first call and does nothing on later ones. A change made
// to a setting afterwards does not reach the demo.
void WriteHeader() {
    DemoRun& r = dr();
    if (!Recording() || r.headerWritten) return;
    r.header.height = ScreenTop == 0 ? 400 : 480;
    r.header.com = StartSeats();
    r.header.soundOn = SoundOn != False;
    for (const Setting& k : kSettings) r.header.*k.field = *k.setting;
    r.header.rules = ProgramRules();
    // Put and not Write, because headerWritten is still false and Write would add the text to
    // pending. The header must go out before the waiting lines, as ParseDemo refuses an event
    // ahead of a complete header.
    Put(HeaderText(r.header));
    Put(r.pending);
    r.pending.clear();
    r.headerWritten = true;
}

[[noreturn]] void Diverged(const std::string& what, int status = 1) {
    std::fprintf(stderr, "pyrokit: %s: the playback has gone another way than the recording: %s\n", dr().name.c_str(),
                 what.c_str());
    plat::EndProgram(status);
}

// Set once by the battle screen, kept across demo runs.
std::function<std::optional<uint64_t>()>& ChecksumSource() {
    // Kept outside DemoRun because StartDemo replaces that object as a whole.
    static std::function<std::optional<uint64_t>()> source;
    return source;
}

// Empty when no source is set, and also when the source has no value to give.
std::optional<uint64_t> RoundSum() { return ChecksumSource() ? ChecksumSource()() : std::nullopt; }

// After flip `flips`: the recording writes the round's checksum, the
// playback compares the one it recorded.
void CheckSum(int64_t flips) {
    DemoRun& r = dr();
    // ParseDemo refuses a checksum in a frame that is no multiple of kDemoSumEvery, so this test
    // and that one have to agree.
    if (flips % kDemoSumEvery != 0) return;
    if (r.out.IsOpen()) {
        if (const std::optional<uint64_t> sum = RoundSum()) Write(SumLine({flips, *sum}));
        return;
    }
    // A flip for which the recording holds no checksum passes without a comparison. The cursor
    // moves on just when the frame matches.
    if (!r.playing || r.nextSum >= r.demo.sums.size() || r.demo.sums[r.nextSum].frame != flips) return;
    const uint64_t want = r.demo.sums[r.nextSum++].sum;
    const std::optional<uint64_t> sum = RoundSum();
    // Both checksum failures end the program with status 2, the other divergences with 1, so a
    // caller can tell them apart.
    if (!sum)
        Diverged(
            "frame " + std::to_string(flips) + " has no battle running, the recording's has checksum " + SumText(want),
            2);
    if (*sum != want)
        Diverged("the round's checksum after frame " + std::to_string(flips) + " is " + SumText(*sum) +
                     ", the recording's " + SumText(want),
                 2);
}

// Runs at the start of each yield, after the yield count has gone up. A key recorded in frame 5
// with yield 2 is queued when the second yield of frame 5 begins; one with yield 0 is queued at
// that frame's first yield. Entries from earlier frames that are still waiting are delivered as
// well.
void InjectDueInput() {
    DemoRun& r = dr();
    const int64_t frame = CurrentFrame();
    while (r.nextInput < r.demo.input.size()) {
        const DemoInput& in = r.demo.input[r.nextInput];
        if (in.frame > frame || (in.frame == frame && in.yield > r.yields)) break;
        // Moved on before the entry is acted on, so a nested call would start with the following
        // one and not deliver this one twice.
        ++r.nextInput;
        if (in.close) QuitGame();
        r.injecting = true;
        plat::QueueKeyEvent(in.key);
        r.injecting = false;
    }
}

// Stands in for the program's own re-seed value during a playback. The re-seeds must fall in the
// same frames and the same order as recorded; one too many or in another frame ends the run here,
// and one too few is caught by DemoAfterFlip.
std::optional<uint32_t> NextSeed() {
    DemoRun& r = dr();
    const int64_t frame = CurrentFrame();
    if (r.nextSeed >= r.demo.seeds.size() || r.demo.seeds[r.nextSeed].frame != frame)
        Diverged("a re-seed in frame " + std::to_string(frame) + " that the recording does not have there");
    return r.demo.seeds[r.nextSeed++].value;
}

}  // namespace

bool ParseDemo(std::string_view text, const std::string& name, Demo& out, std::string& error) {
    // Everything is collected here and moved to out at the very end, so a malformed demo leaves
    // the caller's value as it was.
    Demo d;
    bool magic = false, ended = false, rules = false;
    std::vector<std::string> seen;  // header words so far, but the rules line
    std::string_view rest = text, next;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        // The file's own bytes are quoted back: no control byte reaches the terminal.
        error = plat::EscapeControls(name + ":" + std::to_string(lineNo) + ": " + what);
        return false;
    };
    while (NextLine(rest, next)) {
        line.assign(next);
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::vector<std::string> w;
        for (std::string f; fields >> f;) w.push_back(f);
        // Blank and comment lines are skipped but have already been counted, so the line numbers
        // in errors match the file. They may also stand before the first line of the format.
        if (w.empty()) continue;
        if (!magic) {
            const bool known = w.size() == 3 && (w[2] == "1" || w[2] == "2" || w[2] == std::to_string(kVersion));
            if (line.find_first_not_of(" \t") != 0 || !known || w[0] + " " + w[1] != kMagic)
                return fail(std::string("not a demo: the first line must be \"") + kMagic + " " +
                            std::to_string(kVersion) + "\" (or " + kMagic + " 1 or 2)");
            d.version = w[2][0] - '0';
            magic = true;
            continue;
        }
        if (ended) return fail("\"" + w[0] + "\" after the end line");
        const std::string& word = w[0];
        // "input" counts as an event from version 3 on. In an older demo it falls into the header
        // branch, where it gets a message of its own.
        const bool isEvent = word == "key" || word == "close" || word == "reseed" || word == "sum" || word == "end" ||
                             word == "stop" || (word == "input" && d.version >= 3);
        if (!isEvent) {
            if (word == "input")
                return fail("players' input lines begin with version 3; this demo is version " +
                            std::to_string(d.version));
            if (!d.input.empty() || !d.seeds.empty() || !d.players.empty())
                return fail("\"" + word + "\" is not an input, a re-seed, a checksum or the end line");
            // The rules line has its own flag instead of a place in seen, because it is optional
            // and would upset the count compared with HeaderCount.
            if (std::find(seen.begin(), seen.end(), word) != seen.end() || (word == "rules" && rules))
                return fail(word + " is given twice");
            if (w.size() != 2) return fail("expected \"" + word + " VALUE\"");
            const std::string& v = w[1];
            int64_t n = 0;
            if (word == "rules") {
                std::string why;
                const std::optional<RoundRules> chosen = ParseRoundRules(v, why);
                if (!chosen) return fail("rules: " + why);
                d.rules = *chosen;
                rules = true;
                continue;
            }
            if (word == "clock") {
                if (!ParseClock(v, d.clock))
                    return fail("\"" + v + "\" is not seconds since midnight (0 to 86399.999)");
            } else if (word == "height") {
                if (v != "480" && v != "400") return fail("the height \"" + v + "\" is neither 480 nor 400");
                d.height = v == "480" ? 480 : 400;
            } else if (word == "screen") {
                if (std::find(std::begin(kScreenWords), std::end(kScreenWords), v) == std::end(kScreenWords))
                    return fail("\"" + v + "\" is not a screen (title, menu, ready or battle)");
                d.screen = v;
            } else if (word == "com" && d.version >= 2) {
                std::string why;
                const std::optional<Seats> seats = ParseSeats(v == "none" ? std::string() : v, why);
                if (!seats) return fail("com \"" + v + "\": " + why);
                d.com = *seats;
            } else if (word == "SoundOn") {
                if (v != "true" && v != "false") return fail("SoundOn \"" + v + "\" is neither true nor false");
                d.soundOn = v == "true";
            } else {
                // Any word not matched above is looked up among the settings. "com" in a version 1
                // demo ends up here too and is refused as unknown.
                const Setting* s = nullptr;
                for (const Setting& k : kSettings)
                    if (word == k.name) s = &k;
                if (s == nullptr) return fail("unknown line \"" + word + "\"");
                if (!ParseWhole(v, 0, s->high, n))
                    return fail(word + " \"" + v + "\" is not a whole number from 0 to " + std::to_string(s->high));
                d.*s->field = static_cast<uint8_t>(n);
            }
            seen.push_back(word);
            continue;
        }
        // Checked at each event line. Duplicates and unknown words have been refused by now, so
        // the right count means that no header line is missing; the loops just find the name for
        // the message.
        if (seen.size() != HeaderCount(d.version)) {
            for (const Setting& k : kSettings)
                if (std::find(seen.begin(), seen.end(), k.name) == seen.end())
                    return fail(std::string("the header has no ") + k.name + " line");
            for (const char* k : kHeaderWords)
                if (std::find(seen.begin(), seen.end(), k) == seen.end() && (d.version >= 2 || std::string(k) != "com"))
                    return fail(std::string("the header has no ") + k + " line");
        }
        int64_t frame = 0;
        if (word == "end" || word == "stop") {
            if (w.size() != 2 || !ParseWhole(w[1], 1, INT32_MAX, frame))
                return fail("expected \"" + word + " FRAME\" with a frame number of at least 1");
            // Entries in the last frame itself are fine. After "stop 13" the input of frame 13 is
            // expected, since the recording broke off inside that frame.
            for (const DemoInput& e : d.input)
                if (e.frame > frame) return fail("the end comes before the input of frame " + std::to_string(e.frame));
            for (const DemoSeed& e : d.seeds)
                if (e.frame > frame)
                    return fail("the end comes before the re-seed of frame " + std::to_string(e.frame));
            for (const DemoSum& e : d.sums)
                if (e.frame > frame)
                    return fail("the end comes before the checksum of frame " + std::to_string(e.frame));
            for (const DemoPlayerInput& e : d.players)
                if (e.frame > frame)
                    return fail("the end comes before the players' input of frame " + std::to_string(e.frame));
            d.last = frame;
            d.endsAtFlip = word == "end";
            ended = true;
            continue;
        }
        if (w.size() < 2 || !ParseWhole(w[1], 1, INT32_MAX, frame))
            return fail("\"" + (w.size() < 2 ? std::string() : w[1]) + "\" is not a frame number of at least 1");
        if (word == "reseed") {
            int64_t v = 0;
            if (w.size() != 3 || !ParseWhole(w[2], 0, 0xFFFFFF, v))
                return fail("expected \"reseed FRAME VALUE\" with a value from 0 to 16777215");
            // Equal frames are allowed, as one frame may re-seed several times; the order in the
            // file is then the order of use.
            if (!d.seeds.empty() && frame < d.seeds.back().frame) return fail("re-seeds out of frame order");
            d.seeds.push_back({frame, static_cast<uint32_t>(v)});
            continue;
        }
        if (word == "input") {
            int64_t player = 0;
            DemoPlayerInput e;
            if (w.size() != 4 || !ParseWhole(w[2], 1, 4, player) || !ParseInputText(w[3], e.keys))
                return fail(
                    "expected \"input FRAME PLAYER KEYS\" with a player from 1 to 4 and KEYS of U D L R B "
                    "(each once) or -");
            e.frame = frame;
            e.player = static_cast<uint8_t>(player);
            if (!d.players.empty()) {
                const DemoPlayerInput& b = d.players.back();
                // Strictly rising by frame, then player, so a player has at most one line per
                // frame. After "input 7 2 U" the line "input 7 1 U" is refused, and so is a second
                // one for player 2.
                if (frame < b.frame || (frame == b.frame && e.player <= b.player))
                    return fail("players' input out of frame and player order");
            }
            d.players.push_back(e);
            continue;
        }
        if (word == "sum") {
            uint64_t v = 0;
            if (w.size() != 3 || !ParseSum(w[2], v))
                return fail("expected \"sum FRAME CHECKSUM\" with a checksum of 16 hex digits");
            // CheckSum looks at multiples of kDemoSumEvery alone. A checksum in another frame
            // would never be used up and would hold back all those after it.
            if (frame % kDemoSumEvery != 0)
                return fail("a checksum in frame " + std::to_string(frame) + ", which is no multiple of " +
                            std::to_string(kDemoSumEvery));
            if (!d.sums.empty() && frame <= d.sums.back().frame) return fail("checksums out of frame order");
            d.sums.push_back({frame, v});
            continue;
        }
        DemoInput e;
        e.frame = frame;
        int64_t y = 0;
        const bool sizeOk = word == "close" ? w.size() == 3 : (w.size() == 5 || w.size() == 6);
        if (!sizeOk || !ParseWhole(w[2], 0, INT32_MAX, y))
            return fail(word == "close" ? "expected \"close FRAME YIELD\""
                                        : "expected \"key FRAME YIELD down|up KEY [padN]\"");
        e.yield = static_cast<int32_t>(y);
        if (word == "close") {
            e.close = true;
        } else {
            if (w[3] != "down" && w[3] != "up") return fail("\"" + w[3] + "\" is neither down nor up");
            std::optional<uint8_t> vk = plat::KeyFromName(w[4]);
            if (!vk) return fail("unknown key \"" + w[4] + "\"");
            e.key = {w[3] == "down", *vk, 0};
            if (w.size() == 6) {
                const bool pad = w[5].compare(0, 3, "pad") == 0;
                const bool com = d.version == 2 && w[5].compare(0, 3, "com") == 0;
                if (w[5].size() != 4 || !(pad || com) || w[5][3] < '1' || w[5][3] > '4')
                    return fail("\"" + w[5] + "\" is not a pad slot (pad1 to pad4)" +
                                (d.version == 2 ? " or a computer player (com1 to com4)" : ""));
                // The inverse of InputLine: "pad3" gives 3 and "com2" gives 6.
                e.key.source = static_cast<uint8_t>(w[5][3] - '0' + (com ? 4 : 0));
            }
        }
        if (!d.input.empty()) {
            const DemoInput& b = d.input.back();
            // Events with the same frame and yield are kept in file order, which is the order they
            // are queued in.
            if (frame < b.frame || (frame == b.frame && e.yield < b.yield)) return fail("input out of frame order");
        }
        d.input.push_back(e);
    }
    // Puts the two errors below on the line after the last, where the text broke off.
    ++lineNo;
    if (!magic)
        return fail(std::string("not a demo: the file is empty, not \"") + kMagic + " " + std::to_string(kVersion) +
                    "\"");
    // The end line is what shows a demo to be complete, as StopDemo writes it last.
    if (!ended) return fail("the file ends without its end line (the recording was cut short)");
    out = std::move(d);
    error.clear();
    return true;
}

std::string DemoText(const Demo& d) {
    std::string s = HeaderText(d);
    size_t i = 0, k = 0, c = 0, n = 0;
    // A checksum is taken after its frame's flip: after the frame's input
    // and re-seeds, before the next frame's. Of a frame the key events come
    // first, then the players' input, then the re-seeds.
    while (i < d.input.size() || k < d.seeds.size() || c < d.sums.size() || n < d.players.size()) {
        // A list that is used up counts as INT64_MAX, so it never wins against one with entries
        // left. The last branch below is therefore reached just when a checksum remains.
        const int64_t sumFrame = c < d.sums.size() ? d.sums[c].frame : INT64_MAX;
        const int64_t seedFrame = k < d.seeds.size() ? d.seeds[k].frame : INT64_MAX;
        const int64_t playersFrame = n < d.players.size() ? d.players[n].frame : INT64_MAX;
        // The comparisons use "at most", so ties go to the list tested first. With a key, a
        // re-seed and a checksum in frame 100 and a key in frame 101, the order is key, re-seed,
        // checksum, then the key of 101.
        const bool input = i < d.input.size() && d.input[i].frame <= sumFrame && d.input[i].frame <= seedFrame &&
                           d.input[i].frame <= playersFrame;
        const bool players = !input && n < d.players.size() && playersFrame <= sumFrame && playersFrame <= seedFrame;
        const bool seed = !input && !players && k < d.seeds.size() && seedFrame <= sumFrame;
        if (input) s += InputLine(d.input[i++]);
        else if (players) s += PlayerInputLine(d.players[n++]);
        else if (seed) s += SeedLine(d.seeds[k++]);
        else s += SumLine(d.sums[c++]);
    }
    return s + EndLine(d.endsAtFlip, d.last);
}

bool StartDemo(const RunOptions& options, std::string& error) {
    // Ends a demo still running, which closes its file and takes its hooks away, before its state
    // is thrown away on the next lines.
    StopDemo(false, 0);
    DemoRun& r = dr();
    r = DemoRun{};
    if (!options.demoFile.empty()) {
        std::string text, why;
        if (!ReadWholeTextFile(options.demoFile, text, why)) {
            error = options.demoFile + ": the demo cannot be read (" + why + ")";
            return false;
        }
        Demo d;
        if (!ParseDemo(text, options.demoFile, d, error)) return false;
        // The options are changed on a copy and handed back after the demo has parsed, so a bad
        // file leaves the run's options untouched. The start screen and clock come from the demo,
        // and re-seed values come from NextSeed.
        RunOptions o = options;
        o.screen = d.screen;
        o.display.clockStart = d.clock;
        o.display.frameClock = true;  // also in a window: the clock the recording had headless
        o.seed.reset();
        SetRunOptions(o);
        r.playing = true;
        SetPlayingDemo(true);
        r.timed = options.timeDemo;
        r.name = options.demoFile;
        r.demo = std::move(d);
        // The live keyboard has no say in a playback; closing the window
        // still ends it.
        plat::SetInputHook([](const plat::KeyEvent* k) { return k == nullptr || dr().injecting; });
        plat::SetYieldHook([] {
            // Counted before the input is looked up, because the recording numbers its events by
            // the yields already begun.
            ++dr().yields;
            InjectDueInput();
        });
        plat::SetReseedHooks(nullptr, &NextSeed);
        return true;
    }
    // Not reached when a demo is played, so a playback takes precedence over a recording asked for
    // in the same options.
    if (!options.recordFile.empty() || options.net.Active()) {
        std::string why;
        if (!options.recordFile.empty() && !r.out.Open(options.recordFile, why)) {
            error = options.recordFile + ": the demo file cannot be written (" + why + ")";
            return false;
        }
        r.keep = options.net.Active();
        // A headless run records its configured start, with a negative one raised to 0; otherwise
        // the platform's clock is read. The screen needs a word ParseDemo knows, so an empty one
        // is written as "title".
        r.header.clock = options.display.headless ? std::max(options.display.clockStart, 0.0) : plat::ClockSeconds();
        r.header.screen = options.screen.empty() ? "title" : options.screen;
        plat::SetInputHook([](const plat::KeyEvent* k) {
            DemoInput in;
            in.frame = CurrentFrame();
            in.yield = dr().yields;
            in.close = k == nullptr;
            if (k != nullptr) in.key = *k;
            Write(InputLine(in));
            // The event is noted and let through, so recording does not change what the program
            // receives.
            return true;
        });
        plat::SetYieldHook([] { ++dr().yields; });
        // A recording passes the first hook, which is told the value used; a playback passes the
        // second, which supplies it.
        plat::SetReseedHooks([](uint32_t x) { Write(SeedLine({CurrentFrame(), x})); }, nullptr);
    }
    return true;
}

bool StopDemo(bool endedAtFlip, int64_t flips) {
    DemoRun& r = dr();
    if (!Recording() && !r.playing) return true;
    bool ok = true;
    plat::SetInputHook(nullptr);
    plat::SetYieldHook(nullptr);
    plat::SetReseedHooks(nullptr, nullptr);
    if (r.out.IsOpen()) {
        // A run that ends before its first screen has no header yet. Without this call its lines
        // would stay in pending and the file would hold the end line alone.
        WriteHeader();
        // After 120 flips a run that ended at a flip gets "end 120"; one cut off later gets "stop
        // 121", the frame it was in.
        r.out.Write(EndLine(endedAtFlip, endedAtFlip ? flips : flips + 1));
        std::string error;
        if (!r.out.Close(error)) {
            std::fprintf(stderr, "pyrokit: --record %s\n", error.c_str());
            ok = false;
        }
    }
    r.keep = false;
    r.kept.clear();
    if (r.playing && r.timed) {
        // Measured from DemoBeforeFirstScreen, so reading and parsing the demo are not part of the
        // time.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
        std::printf("%s: %lld frames in %.3f s: %.1f frames per second\n", r.name.c_str(),
                    static_cast<long long>(flips), s, s > 0 ? static_cast<double>(flips) / s : 0.0);
        std::fflush(stdout);
    }
    r.playing = false;
    SetPlayingDemo(false);
    return ok;
}

// A look ahead that leaves nextInput where it is, so the visited keys are still queued at their
// own yields. Entries are in frame order, so the first one of another frame ends the search; a
// close is passed over.
void ForEachKeyLaterThisFrame(const std::function<void(int32_t, const plat::KeyEvent&)>& visit) {
    const DemoRun& r = dr();
    if (!r.playing) return;
    const int64_t frame = CurrentFrame();
    for (size_t i = r.nextInput; i < r.demo.input.size(); ++i) {
        const DemoInput& in = r.demo.input[i];
        if (in.frame != frame) break;
        if (!in.close) visit(in.yield, in.key);
    }
}

bool PlayingPlayerInputs() { return dr().playing && dr().demo.version >= 3; }

std::array<uint8_t, 4> DemoPlayerInputs() {
    DemoRun& r = dr();
    const int64_t frame = CurrentFrame();
    // Lines exist just for changes, so the array carries over between frames: with "input 10 1 U"
    // and "input 14 1 -", player 1 holds Up in frames 10 to 13. A second call in the same frame
    // returns the same keys.
    for (; r.nextPlayers < r.demo.players.size() && r.demo.players[r.nextPlayers].frame <= frame; ++r.nextPlayers) {
        const DemoPlayerInput& e = r.demo.players[r.nextPlayers];
        // A line from a past frame means no call came in that frame, although the recording's
        // battle read its input then.
        if (e.frame < frame)
            Diverged("the players' input of frame " + std::to_string(e.frame) + ", a frame the battle did not read");
        r.players[e.player - 1] = e.keys;
    }
    return r.players;
}

// Keys start as none, so a player who never presses anything gets no line. Going from player 1 to
// 4 gives the order ParseDemo demands. Call it once per frame: a second call with other keys would
// add a line that ParseDemo refuses.
void RecordPlayerInputs(const std::array<uint8_t, 4>& players) {
    DemoRun& r = dr();
    if (!Recording() || r.playing) return;
    for (int p = 1; p <= 4; ++p) {
        if (players[p - 1] == r.players[p - 1]) continue;
        r.players[p - 1] = players[p - 1];
        Write(PlayerInputLine({CurrentFrame(), static_cast<uint8_t>(p), players[p - 1]}));
    }
}

// WriteHeader records this same value, so a playback starts with the seats of the recording
// whatever the options or the player's own settings say.
Seats StartSeats() {
    if (dr().playing) return dr().demo.com;
    return CurrentRunOptions().com.value_or(Own().players);
}

const char* DemoFormat() { return kFormat; }

std::string DemoSoFar(int64_t flips) {
    if (!dr().keep) return {};
    // Brings the waiting lines into kept when no screen has come up yet, and thereby fixes the
    // header's settings at this moment. The end line goes on the returned copy alone, so recording
    // can continue.
    WriteHeader();
    return dr().kept + EndLine(true, flips);
}

// A playback uses the recorded height and ignores the request.
bool DemoShortScreen(bool requested) {
    const DemoRun& r = dr();
    return r.playing ? r.demo.height == 400 : requested;
}

// Call it when the settings and screen height are final, but before anything uses them: a playback
// overwrites the settings here, and a recording takes them into its header. WriteHeader does
// nothing in a playback.
void DemoBeforeFirstScreen() {
    DemoRun& r = dr();
    if (r.playing) {
        const Demo& d = r.demo;
        SoundOn = d.soundOn ? True : False;
        for (const Setting& k : kSettings) *k.setting = d.*k.field;
        SetProgramRules(d.rules);
        r.started = std::chrono::steady_clock::now();
    }
    WriteHeader();
}

void SetDemoChecksumSource(std::function<std::optional<uint64_t>()> source) { ChecksumSource() = std::move(source); }

std::optional<uint64_t> RoundChecksumNow() { return RoundSum(); }

// True tells the caller that the playback is complete and the run should end; a recording gets
// false each time.
bool DemoAfterFlip(int64_t flips) {
    DemoRun& r = dr();
    // Yields are numbered within a frame, and the flip begins a new one. Without the reset, later
    // events would be recorded with, or delivered by, a count running on from earlier frames.
    r.yields = 0;
    CheckSum(flips);
    r.out.Flush();
    if (!r.playing || flips < r.demo.last) return false;
    // A "stop 13" recording broke off before flip 13, so a playback that gets to that flip has
    // outlived it.
    if (!r.demo.endsAtFlip) Diverged("flip " + std::to_string(flips) + ", which the recording did not reach");
    // Leftover entries mean the playback skipped something the recording did, even if each
    // checksum compared so far was equal.
    if (r.nextInput < r.demo.input.size() || r.nextSeed < r.demo.seeds.size() || r.nextSum < r.demo.sums.size() ||
        r.nextPlayers < r.demo.players.size())
        Diverged("the recording has input, re-seeds or checksums left after its last flip " + std::to_string(flips));
    return true;
}
