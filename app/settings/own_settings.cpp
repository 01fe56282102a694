/*
 * Reads, checks and saves the game's own settings, and hands the key bindings to the window layer.
 * One table of keys, each with a reader and a writer, drives both parsing and writing. Two copies
 * are kept in memory: the one the run plays with and the one that belongs in the file, which
 * differ once a change is made for the run alone. LoadOwnSettings fills both, ChangeOwnSettings
 * updates them and saves, and StartKeyBindings comes after loading, as it reads the loaded keys.
 */
#include "app/settings/own_settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/settings/borrowed.h"
#include "app/start/config.h"
#include "app/start/options.h"
#include "platform/ini.h"
#include "platform/keys.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

// While on, ApplyKeyBindings uses the default table instead of the player's.
bool& AsPressed() {
    static bool on = false;
    return on;
}

OwnSettings& RunSettings() {
    static OwnSettings s;
    return s;
}

std::string OwnPathBeside(const std::string& cfgPath) { return DirName(cfgPath) + "/" + kOwnSettingsFileName; }

// The folders are Pyrokit.cfg's, but which copy is read depends on this
// file: the player's copy once it exists, else the shipped one.
std::string ReadPath() {
    ConfigPaths cfg = ConfigPathsForRun();
    // With no folder to save in, there can be no player's copy to prefer.
    if (cfg.save.empty()) return OwnPathBeside(cfg.read);
    std::string saved = OwnPathBeside(cfg.save);
    // lstat does not follow links, so a link with a missing target still counts as the player's
    // copy, and the shipped one is not read in its place.
    struct stat st {};
    return ::lstat(saved.c_str(), &st) == 0 ? saved : OwnPathBeside(cfg.read);
}

// The file's bytes quoted back, control bytes escaped as everywhere.
std::string Quoted(std::string_view s) {
    // Cut to 60 bytes before escaping, so that the cut cannot fall inside an escape sequence.
    return "\"" + plat::EscapeControls(s.substr(0, 60)) + (s.size() > 60 ? "...\"" : "\"");
}

}  // namespace

// Takes the words in either case; `out` is left alone when the value is none of them.
bool ReadSwitch(std::string_view value, bool& out) {
    std::string v;
    for (char c : value) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "on" || v == "true" || v == "yes" || v == "1") {
        out = true;
    } else if (v == "off" || v == "false" || v == "no" || v == "0") {
        out = false;
    } else {
        return false;
    }
    return true;
}

// A server of [net]: SCHEME://HOST:PORT (also the scheme with an "s",
// over TLS), a port from 1 to 65535, no user or password in it; "none"
// where `none` is taken.
namespace {
// `out` changes only on success, and "none" is stored as an empty string, which the writers of
// [net] turn back into "none".
bool ReadServer(std::string_view v, const std::string& scheme, std::string& out, bool none) {
    if (none && v == "none") {
        out.clear();
        return true;
    }
    const std::string text(v);
    size_t at = 0;
    if (text.rfind(scheme + "://", 0) == 0) at = scheme.size() + 3;
    else if (text.rfind(scheme + "s://", 0) == 0) at = scheme.size() + 4;
    else return false;
    const size_t colon = text.rfind(':');
    if (colon <= at || text.find_first_of("@/?# ", at) != std::string::npos) return false;
    const std::string port = text.substr(colon + 1);
    // At most five digits, so stoi below can neither throw nor overflow.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(port);
    if (n < 1 || n > 65535) return false;
    out = text;
    return true;
}
}  // namespace

std::span<const OwnSettingKey> OwnSettingKeys() {
    // Built on the first call and kept for the whole run, so the returned span stays valid.
    static const std::vector<OwnSettingKey> keys = [] {
        std::vector<OwnSettingKey> k;
        // [keys]: p1_up, p1_down, p1_left, p1_right, p1_bomb, p2_up, ...
        static const std::vector<std::string> names = [] {
            std::vector<std::string> n;
            for (int p = 1; p <= 4; ++p)
                for (const char* w : kBoundKeyNames) n.push_back("p" + std::to_string(p) + "_" + w);
            return n;
        }();
        // Row p * 5 + w matches the order the names were made in: p = 1, w = 0 is entry 5,
        // "p2_up".
        for (int p = 0; p < 4; ++p)
            for (int w = 0; w < kBoundKeyCount; ++w)
                k.push_back({"keys", names[size_t(p * kBoundKeyCount + w)].c_str(),
                             [p, w](std::string_view v, OwnSettings& s) {
                                 std::optional<uint8_t> key = plat::KeyFromName(v);
                                 // An unknown or reserved key name is refused, so the setting
                                 // keeps the value it had.
                                 if (!key || ReservedKey(*key)) return false;
                                 BoundKey(s.keys[size_t(p)], w) = *key;
                                 return true;
                             },
                             [p, w](const OwnSettings& s) { return plat::KeyName(BoundKey(s.keys[size_t(p)], w)); }});
        // Rows of one section must stay together: OwnSettingsText starts a new [section] header
        // whenever the section changes from one row to the next.
        k.insert(
            k.end(),
            {
                {"players", "com",
                 [](std::string_view v, OwnSettings& s) {
                     std::string why;
                     const std::optional<Seats> seats = ParseSeats(std::string(v), why);
                     // Stored only when the whole text parses; `why` is dropped, as
                     // ParseOwnSettings words its own warning.
                     if (seats) s.players = *seats;
                     return seats.has_value();
                 },
                 [](const OwnSettings& s) { return SeatsText(s.players); }},
                {"sound", "volume",
                 [](std::string_view v, OwnSettings& s) {
                     // 0 to 100, digits only.
                     if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string_view::npos)
                         return false;
                     const int n = std::stoi(std::string(v));
                     if (n > 100) return false;
                     s.volume = n;
                     return true;
                 },
                 [](const OwnSettings& s) { return std::to_string(s.volume); }},
                {"sound", "audio_buffer",
                 [](std::string_view v, OwnSettings& s) { return ParseAudioBuffer(std::string(v), s.audioBuffer); },
                 [](const OwnSettings& s) {
                     // A buffer of 0 is written as "auto".
                     return s.audioBuffer == 0 ? std::string("auto") : std::to_string(s.audioBuffer);
                 }},
                {"display", "integer_scale",
                 [](std::string_view v, OwnSettings& s) { return ReadSwitch(v, s.integerScale); },
                 [](const OwnSettings& s) { return std::string(s.integerScale ? "on" : "off"); }},
                {"rules", "open_corners",
                 [](std::string_view v, OwnSettings& s) { return ReadSwitch(v, s.rules.openCorners); },
                 [](const OwnSettings& s) { return std::string(s.rules.openCorners ? "on" : "off"); }},
                {"rules", "sudden_death",
                 [](std::string_view v, OwnSettings& s) {
                     // off, or the minutes 1 to 10, digits only.
                     bool on = true;
                     // Only the "off" words are taken here. "1" also reads as a switch, but on, so
                     // it falls through and means one minute; "on" falls through too and fails the
                     // digit test.
                     if (ReadSwitch(v, on) && !on) {
                         s.rules.suddenDeath = 0;
                         return true;
                     }
                     if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string_view::npos)
                         return false;
                     const int n = std::stoi(std::string(v));
                     if (n < 1 || n > kSuddenDeathMinutesMax) return false;
                     s.rules.suddenDeath = static_cast<uint8_t>(n);
                     return true;
                 },
                 [](const OwnSettings& s) {
                     return s.rules.suddenDeath == 0 ? std::string("off") : std::to_string(s.rules.suddenDeath);
                 }},
                {"net", "broker",
                 [](std::string_view v, OwnSettings& s) { return ReadServer(v, "mqtt", s.net.broker, false); },
                 [](const OwnSettings& s) { return s.net.broker; }},
                {"net", "stun",
                 [](std::string_view v, OwnSettings& s) { return ReadServer(v, "stun", s.net.stun, true); },
                 [](const OwnSettings& s) { return s.net.stun.empty() ? std::string("none") : s.net.stun; }},
                {"net", "turn",
                 [](std::string_view v, OwnSettings& s) { return ReadServer(v, "turn", s.net.turn, true); },
                 [](const OwnSettings& s) { return s.net.turn.empty() ? std::string("none") : s.net.turn; }},
            });
        return k;
    }();
    return keys;
}

// Entries that are accepted overwrite `into` one by one; a bad line or value costs only itself and
// a warning, and the setting keeps its earlier value. When a key appears twice, the later valid
// entry wins.
void ParseOwnSettings(std::string_view text, const std::string& name, std::span<const OwnSettingKey> keys,
                      OwnSettings& into, std::vector<std::string>& warnings) {
    plat::IniDocument doc = plat::ParseIni(text);
    size_t bad = 0;
    auto where = [&](int line) { return name + ":" + std::to_string(line) + ": "; };
    for (const plat::IniEntry& e : doc.entries) {
        // Bad lines and entries come back in the order of the text.
        while (bad < doc.badLines.size() && doc.badLines[bad] < e.line)
            warnings.push_back(where(doc.badLines[bad++]) + "not a \"key = value\" line or a [section]");
        const OwnSettingKey* known = nullptr;
        for (const OwnSettingKey& k : keys)
            if (e.section == k.section && e.key == k.key) known = &k;
        if (known == nullptr) {
            warnings.push_back(where(e.line) + "unknown key " + Quoted(e.key) + " in [" +
                               plat::EscapeControls(e.section) + "]");
            continue;
        }
        // The reader works on a copy, so one that fails part-way leaves no trace in `into`.
        OwnSettings attempt = into;
        if (known->read(e.value, attempt)) into = attempt;
        else warnings.push_back(where(e.line) + "[" + e.section + "] " + e.key + " cannot be " + Quoted(e.value));
    }
    // Bad lines after the last entry, or all of them when there are no entries.
    while (bad < doc.badLines.size())
        warnings.push_back(where(doc.badLines[bad++]) + "not a \"key = value\" line or a [section]");
}

// Writes the whole file afresh from the table, so each key appears with its current value, and
// comments or unknown keys of an earlier file are not carried over.
std::string OwnSettingsText(const OwnSettings& settings, std::span<const OwnSettingKey> keys) {
    std::string text = "; PYROKIT's own settings (the game writes this file when you change them in the game)\n";
    std::string section;
    for (const OwnSettingKey& k : keys) {
        if (k.section != section) {
            section = k.section;
            text += "\n[" + section + "]\n";
        }
        text += std::string(k.key) + " = " + k.write(settings) + "\n";
    }
    return text;
}

// What the file holds: the run's settings but for the session's choices.
OwnSettings& FileSettings() {
    static OwnSettings s;
    return s;
}

const OwnSettings& Own() { return RunSettings(); }

void LoadOwnSettings() {
    // Both copies start from the defaults, so each early return below leaves a complete set of
    // settings.
    RunSettings() = OwnSettings{};
    FileSettings() = OwnSettings{};
    const std::string path = ReadPath();
    struct stat st {};
    // A missing file is normal and passes without a message. stat follows links, so a link to a
    // plain file is read like the file itself.
    if (::stat(path.c_str(), &st) != 0) return;
    // A folder, a pipe or a device is no settings file: never opened (a
    // pipe could hold start-up), and said like a file that cannot be read.
    std::ifstream in;
    if (S_ISREG(st.st_mode)) in.open(path, std::ios::binary);
    if (!S_ISREG(st.st_mode) || !in) {
        std::fprintf(stderr, "pyrokit: %s cannot be read%s; the game's own settings stay at their defaults\n",
                     plat::EscapeControls(path).c_str(), S_ISREG(st.st_mode) ? "" : " (not a plain file)");
        return;
    }
    // Far more than any real file; a bigger one is read only this far.
    constexpr std::streamsize kLimit = 64 * 1024;
    std::string text(static_cast<size_t>(kLimit), '\0');
    in.read(text.data(), kLimit);
    // Cut to the bytes really read; otherwise the parser would see the zero padding as text.
    text.resize(static_cast<size_t>(in.gcount()));
    std::vector<std::string> warnings;
    ParseOwnSettings(text, path, OwnSettingKeys(), RunSettings(), warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "pyrokit: %s\n", w.c_str());
    // Copied after parsing, so values refused with a warning are not in the file's copy either,
    // and the next save writes the value that stood instead.
    FileSettings() = RunSettings();
}

// True only when the file was written; false also covers changes that are deliberately not saved.
// `change` can run twice, once on each copy, so it should set values rather than toggle or count.
bool ChangeOwnSettings(const std::function<void(OwnSettings&)>& change, ChosenBy by) {
    change(RunSettings());
#ifdef PYROKIT_NET
    // The host's choice holds for this run only: it returns before the file's copy is touched, so
    // a later save of another setting does not write it.
    if (by == ChosenBy::HostsKeys && JoiningSession()) return false;
#else
    (void)by;
#endif
    change(FileSettings());
    // A demo's settings are the recording's, not the player's.
    if (PlayingDemo()) return false;
    const std::string save = ConfigPathsForRun().save;
    // The reason printed when there is no folder to save in; otherwise ReplaceFileAtomically is
    // given `why` to fill in.
    std::string why = "the game is installed and neither XDG_CONFIG_HOME nor HOME is set";
    bool saved = false;
    const std::string path = save.empty() ? std::string(kOwnSettingsFileName) : OwnPathBeside(save);
    if (!save.empty()) {
        MakeFolders(DirName(path));
        // The file's copy is written, not the run's, which may hold a session's choices.
        saved = ReplaceFileAtomically(path, OwnSettingsText(FileSettings(), OwnSettingKeys()), why);
    }
    if (!saved)
        std::fprintf(stderr, "pyrokit: the settings could not be saved to %s (%s)\n",
                     plat::EscapeControls(path).c_str(), why.c_str());
    return saved;
}

// Puts both copies in memory back to their defaults; the file is not touched.
void ResetOwnSettings() {
    RunSettings() = OwnSettings{};
    FileSettings() = OwnSettings{};
}

// Needs the settings loaded and the playback flag already set, since that flag decides which
// bindings the run starts with.
void StartKeyBindings() {
    AsPressed() = false;
    if (PlayingDemo()) {
        // A demo holds default keys, so its playback must not pass them through the player's own
        // bindings.
        ChangeOwnSettings([](OwnSettings& s) { s.keys = kDefaultKeyBindings; });
    } else {
        for (const std::string& w : DoubleBindings(Own().keys)) std::fprintf(stderr, "pyrokit: [keys] %s\n", w.c_str());
    }
    ApplyKeyBindings();
}

// Changing the bindings through ChangeOwnSettings does not reach the window by itself; this call
// rebuilds the translation table from the current state.
void ApplyKeyBindings() {
    const bool asThey = PlayingDemo() || AsPressed();
    plat::SetKeyTranslation(KeyTranslation(asThey ? kDefaultKeyBindings : Own().keys));
}

// Turning it off brings the player's bindings back, unless a demo is playing, which keeps the
// default table in place.
void TakeKeysAsPressed(bool on) {
    AsPressed() = on;
    ApplyKeyBindings();
}
