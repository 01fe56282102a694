/*
 * Drives a run from a count of flips: scripted keys go in ahead of their frame, and after a flip
 * the files due at that count are written and the run may end. StartAutomation parses the script,
 * opens the outputs, fills the one shared record and installs AfterFlip as the flip hook;
 * StopAutomation closes the outputs and takes the hook out again. The count holds finished flips,
 * so queued keys and trace lines belong to frame flips + 1, while screenshots and state files
 * belong to the flip just done.
 */
#include "app/record/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/media/display.h"
#include "app/record/demo.h"
#include "app/record/state_dump.h"
#include "app/record/trace.h"
#include "app/settings/round_rules.h"
#include "app/settings/settings.h"
#include "app/start/ending.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/output_file.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/types.h"
#include "platform/utf8.h"

namespace {

struct Automation {
    int64_t flips = 0;
    RunOptions options;
    std::vector<ScriptedKey> script;
    // The first script entry not yet queued; this works only while the script is sorted by frame.
    size_t nextKey = 0;
    plat::OutputFile trace;
    bool endedAtFlip = false;   // the run ended right after a flip, not inside a frame
    bool outputFailed = false;  // a --screenshot or --state file could not be written
    // Neither StartAutomation nor StopAutomation resets this, so a step set before a start stays
    // in place.
    void (*sessionAfterFlip)(int64_t flips) = nullptr;
};

Automation& am() {
    static Automation a;
    return a;
}

// Takes entries at or before the frame, not just equal to it, so no entry can stick at the head
// and block those behind it. With entries at 1, 1 and 5, the call for frame 1 queues two and
// leaves nextKey at 2.
void QueueFrameKeys(int64_t frame) {
    Automation& a = am();
    while (a.nextKey < a.script.size() && a.script[a.nextKey].frame <= frame) {
        const ScriptedKey& k = a.script[a.nextKey];
        if (k.pad != 0) plat::PressPadButton(k.pad, k.button, k.event.down);
        else plat::QueueKeyEvent(k.event);
        ++a.nextKey;
    }
}

// The order matters: the files are written and the trace flushed before the checks that end the
// run, so --frames 100 still gets its screenshot of flip 100. The next frame's keys come last,
// after the session's own step.
void AfterFlip() {
    Automation& a = am();
    const int64_t n = ++a.flips;
    // The whole list is gone through, as several files may ask for the same flip. A failed write
    // is only noted here; the run goes on and StopAutomation returns false for it.
    for (const FrameFile& s : a.options.screenshots) {
        if (s.frame != n) continue;
        try {
            plat::WritePng(s.path, plat::ShownPixels().data(), plat::ShownWidth(), plat::ShownHeight());
        } catch (const plat::Error& e) {
            std::fprintf(stderr, "pyrokit: --screenshot %lld:%s: %s\n", static_cast<long long>(n), s.path.c_str(),
                         e.what());
            a.outputFailed = true;
        }
    }
    for (const FrameFile& s : a.options.states) {
        if (s.frame != n) continue;
        std::string error;
        if (!plat::WriteWholeFile(s.path, StateJson(), error)) {
            std::fprintf(stderr, "pyrokit: --state %lld:%s: %s\n", static_cast<long long>(n), s.path.c_str(),
                         error.c_str());
            a.outputFailed = true;
        }
    }
    a.trace.Flush();
    // Called before the frame limit is tested, so the demo is told of the last flip of a --frames
    // run too.
    const bool demoOver = DemoAfterFlip(n);
    if (demoOver || (a.options.frames && n >= *a.options.frames)) {
        // Has to be set before the program is ended, since StopAutomation hands it to StopDemo.
        a.endedAtFlip = true;
        plat::EndProgram(0);
    }
    // A stop signal ends the run here, where a --frames run ends: the frame
    // it came in is finished, and a demo being recorded ends after it.
    if (const int signal = plat::StopSignal()) EndRunOnSignal(signal);
    if (a.sessionAfterFlip) a.sessionAfterFlip(n);
    QueueFrameKeys(n + 1);
}

// "PAD1" to "PAD4" (any letter case) give the slot; "PAD" and a number
// out of range give -1; anything else 0, a key's name.
int PadSlotFromName(const std::string& name) {
    if (name.size() < 4) return 0;
    std::string head = name.substr(0, 3), digits = name.substr(3);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head != "PAD" || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    // Just one digit is accepted, so PAD0, PAD12 and PAD01 all give -1, and no number has to be
    // parsed.
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '0' + plat::kPadSlots) return -1;
    return digits[0] - '0';
}

// Leaves out the flags, which StateJson writes as a fourth number for the program's own palette.
void PaletteRgb(JsonWriter& w, const plat::PaletteEntry& e) {
    w.BeginArray().Int(e.red).Int(e.green).Int(e.blue).EndArray();
}

}  // namespace

// Records the end as falling right after a flip, so it belongs between frames, where AfterFlip
// calls it.
void EndRunOnSignal(int signal) {
    am().endedAtFlip = true;
    QuitOnSignal(signal);
}

// The most of a word of an input line a message quotes back, as Pyrokit.cfg's.
constexpr size_t kQuoteBytes = 40;

// All or nothing: `out` is emptied at the start and again on a failure, so the caller never gets
// part of a script.
bool ParseInputScript(std::string_view text, const std::string& name, std::vector<ScriptedKey>& out,
                      std::string& error) {
    out.clear();
    std::string_view rest = text, next;
    std::string line;
    // The continues below still pass through ++lineNo, so blank and comment lines count and a
    // message gives the file's own line number.
    for (int lineNo = 1; NextLine(rest, next); ++lineNo) {
        line.assign(next);
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string frame, dir, key, button, extra;
        if (!(fields >> frame)) continue;
        // A word of the line as the message quotes it: the line may be
        // megabytes long.
        auto q = [](const std::string& word) { return "\"" + plat::CutForQuote(word, kQuoteBytes) + "\""; };
        auto fail = [&](const std::string& what) {
            // The file's own bytes are quoted back: no control byte reaches the terminal.
            error = plat::EscapeControls(name + ":" + std::to_string(lineNo) + ": " + what);
            out.clear();
            return false;
        };
        if (!(fields >> dir >> key)) return fail("expected \"FRAME down|up KEY\"");
        const int pad = PadSlotFromName(key);
        // A pad out of range (-1) takes a button as well, so "5 down PAD9 A" fails with the
        // message about pads and not over an extra word.
        if (pad != 0 && !(fields >> button))
            return fail("expected \"FRAME down|up " + plat::CutForQuote(key, kQuoteBytes) + " BUTTON\"");
        if (fields >> extra) return fail("expected \"FRAME down|up KEY\" or \"FRAME down|up PADn BUTTON\"");
        int64_t f = 0;
        // Ten digits at most keep stoll from overflowing; 3000000000 passes here and is then
        // refused by the INT32_MAX test.
        bool digits =
            !frame.empty() && frame.size() <= 10 && frame.find_first_not_of("0123456789") == std::string::npos;
        if (digits) f = std::stoll(frame);
        if (!digits || f < 1 || f > INT32_MAX) return fail(q(frame) + " is not a frame number of at least 1");
        for (char& c : dir) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (dir != "down" && dir != "up") return fail(q(dir) + " is neither down nor up");
        if (pad < 0) return fail(q(key) + " is no pad: PAD1 to PAD" + std::to_string(plat::kPadSlots));
        if (pad > 0) {
            std::optional<plat::PadButton> b = plat::PadButtonFromName(button);
            if (!b) return fail("unknown pad button " + q(button) + " (UP, DOWN, LEFT, RIGHT, A, START, BACK)");
            // The key 0 is only a filler: for a pad entry QueueFrameKeys uses nothing of the event
            // but `down`.
            out.push_back({f, plat::KeyEvent{dir == "down", 0}, pad, *b});
            continue;
        }
        std::optional<uint8_t> vk = plat::KeyFromName(key);
        if (!vk) return fail("unknown key " + q(key));
        out.push_back({f, plat::KeyEvent{dir == "down", *vk}});
    }
    // QueueFrameKeys needs the frames in order, and the sort must be stable: a down and an up of
    // one key in the same frame keep the order the file gives them.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    return true;
}

// The script is read and parsed before the earlier run is stopped, so a bad script leaves that run
// as it was. A failure after that point leaves no automation running, and a demo already started
// is stopped again.
bool StartAutomation(const RunOptions& options, std::string& error) {
    std::vector<ScriptedKey> script;
    if (!options.inputFile.empty()) {
        std::string text, why;
        if (!ReadWholeTextFile(options.inputFile, text, why)) {
            error = options.inputFile + ": the input script cannot be read (" + why + ")";
            return false;
        }
        if (!ParseInputScript(text, options.inputFile, script, error)) return false;
    }
    StopAutomation();
    if (!StartDemo(options, error)) return false;
    // Held in a local until nothing can fail any more; up to then the shared trace stays closed
    // and TraceEvent writes nothing.
    plat::OutputFile trace;
    if (!options.traceFile.empty()) {
        std::string why;
        if (!trace.Open(options.traceFile, why)) {
            error = options.traceFile + ": the trace file cannot be written (" + why + ")";
            StopDemo(false, 0);
            return false;
        }
    }
    if (!options.wavFile.empty() && !plat::RecordSpeaker(options.wavFile, error)) {
        StopDemo(false, 0);
        return false;
    }
    Automation& a = am();
    a.flips = 0;
    a.endedAtFlip = false;
    a.outputFailed = false;
    a.options = options;
    a.script = std::move(script);
    a.nextKey = 0;
    a.trace = std::move(trace);
    plat::SetFixedSeed(options.seed);
    SetAfterFlipHook(&AfterFlip);
    plat::SetScreenShownHook([](const char* name) { TraceEvent(std::string("screen ") + name); });
    // No flip comes before frame 1, and AfterFlip queues from frame 2 on, so the first keys are
    // queued here, after nextKey is reset.
    QueueFrameKeys(1);
    return true;
}

// Also runs when nothing was started, as StartAutomation calls it first. A failure does not cut it
// short: the trace is closed and the hooks removed even if the demo could not be finished.
bool StopAutomation() {
    Automation& a = am();
    bool ok = StopDemo(a.endedAtFlip, a.flips);
    std::string error;
    if (!a.trace.Close(error)) {
        std::fprintf(stderr, "pyrokit: --trace %s\n", error.c_str());
        ok = false;
    }
    ok = ok && !a.outputFailed;
    // Cleared once it has counted, so a second stop does not fail over the same file.
    a.outputFailed = false;
    SetAfterFlipHook(nullptr);
    plat::SetScreenShownHook(nullptr);
    return ok;
}

void SetSessionAfterFlip(void (*step)(int64_t flips)) { am().sessionAfterFlip = step; }

int64_t FlipCount() { return am().flips; }

int CurrentFrame() { return static_cast<int>(am().flips + 1); }

// With 41 flips done, "screen X" is written as "42 screen X"; without an open trace the call does
// nothing.
void TraceEvent(std::string_view what) {
    Automation& a = am();
    if (!a.trace.IsOpen()) return;
    a.trace.Write(std::to_string(CurrentFrame()) + " " + std::string(what) + "\n");
}

std::string StateJson() {
    JsonWriter w;
    w.BeginObject();
    // AfterFlip has already counted the flip, so the file of --state 100 says 100 here, while
    // CurrentFrame gives 101.
    w.Key("frame").Int(am().flips);
    w.Newline().Key("screen");
    if (plat::Screen* s = plat::CurrentScreen()) w.String(s->Name());
    else w.Null();

    w.Newline().Key("settings").BeginObject();
    w.Key("ScreenTop").Int(ScreenTop);
    w.Key("GameSpeed").Int(GameSpeed);
    w.Key("SoundOn").Bool(SoundOn != False);
    w.Key("WallRate").Int(WallRate);
    w.Key("ItemRate").Int(ItemRate);
    w.Key("StartStrength").Int(StartStrength);
    w.Key("HardWallPattern").Int(HardWallPattern);
    w.Key("KickMode").Int(KickMode);
    // The chosen rules only when one is on.
    if (ProgramRules().Any()) w.Key("Rules").String(RoundRulesText(ProgramRules()));
    w.EndObject();

    w.Newline().Key("tally").BeginObject();
    w.Key("Wins").BeginArray();
    for (int32_t v : Wins) w.Int(v);
    w.EndArray();
    w.Key("RoundWinner").BeginArray();
    for (VBool v : RoundWinner) w.Bool(v != False);
    w.EndArray();
    w.Key("RoundNo").Int(RoundNo);
    w.EndObject();

    // What the display shows is the palette object of the flip chain; the
    // program's copy may hold colours not yet uploaded.
    static const plat::Palette none{};
    // With no primary surface, or none with a palette, default entries are written, so the array
    // is there either way.
    const plat::Palette& shown = (Primary && Primary->palette) ? *Primary->palette : none;
    w.Newline().Key("palette").BeginObject();
    w.Key("display").BeginArray();
    for (const plat::PaletteEntry& e : shown.entries) PaletteRgb(w.Newline(), e);
    w.EndArray();
    w.Newline().Key("program").BeginArray();
    for (const plat::PaletteEntry& e : PaletteEntries)
        w.Newline().BeginArray().Int(e.red).Int(e.green).Int(e.blue).Int(e.flags).EndArray();
    w.EndArray();
    w.EndObject();

    w.Newline();
    // Writes into the top-level object, so it has to come before that object is closed.
    WriteStateSections(w);
    w.EndObject().Newline();
    return w.str();
}
