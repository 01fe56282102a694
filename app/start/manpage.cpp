#include "app/start/manpage.h"

#include "app/start/options.h"

#ifndef PYROKIT_VERSION
#define PYROKIT_VERSION "0"
#endif

std::string RoffText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line starting with "." or "'" would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

namespace {

std::string Bold(const std::string& s) { return "\\fB" + RoffText(s) + "\\fR"; }
std::string Italic(const std::string& s) { return "\\fI" + RoffText(s) + "\\fR"; }

std::string OptionTerm(const OptionRow& o) {
    std::string t = Bold(o.name);
    if (o.value != nullptr) t += " " + Italic(o.value);
    return t;
}

}  // namespace

std::string ManPage() {
    std::string m;
    m += ".TH PYROKIT 6 \"\" \"pyrokit " PYROKIT_VERSION "\" \"Games\"\n";
    // No hyphenation and a ragged right edge: option and file names must
    // stay whole to be copied from the page.
    m += ".nh\n.ad l\n";
    m += ".SH NAME\npyrokit \\- four\\-player bomb battle\n";
    m += ".SH SYNOPSIS\n.B pyrokit\n";
    for (const OptionRow& o : OptionTable()) m += "[" + OptionTerm(o) + "]\n";
    m += "[" + Bold("/R") + "]\n";
    m += ".SH DESCRIPTION\n";
    m += RoffText(
             "Four players share one keyboard and one walled arena: drop bombs, burn the walls, "
             "take the items they leave and be the last one standing.") +
         "\n";
    m += ".PP\n" + RoffText(DescriptionText()) + "\n";
    m += ".PP\n" +
         RoffText(
             "Options that begin with -- are taken out of the command line before the "
             "game looks at what remains; a value follows its option as the next "
             "argument or after an equals sign (--frames=3).") +
         "\n";
    m += ".SH OPTIONS\n";
    for (const char* group : OptionGroups()) {
        m += ".SS " + RoffText(group[0] != '\0' ? group : "General") + "\n";
        for (const OptionRow& o : OptionTable()) {
            if (std::string(o.group) != group) continue;
            m += ".TP\n" + OptionTerm(o) + "\n" + RoffText(o.help) + "\n";
        }
    }
    m += ".SH KEYS\n";
    m += ".TP\n" + Bold("Alt+Enter") + "\n" + RoffText("toggles between a window and full screen") + "\n";
    m += ".TP\n" + Bold("F12") + ", " + Bold("Print") + "\n" +
         RoffText(
             "writes a PNG of what the screen shows, named by date and time, into the pictures "
             "folder (xdg-user-dir PICTURES), or into the configuration folder where there is none; "
             "the game never sees the key") +
         "\n";
    m += ".TP\n" + Bold("F5") + "\n" +
         RoffText(
             "on the ready screen, binds every player's keys anew, key by key (Backspace keeps a key, "
             "Esc cancels); they are kept in pyrokit.ini") +
         "\n";
    m += ".SH FILES\n";
    m += ".TP\n" + Italic("PREFIX/lib/games/pyrokit/") + "\n" +
         RoffText("the program and its port library (pyrokit in PREFIX/games links to it)") + "\n";
    m += ".TP\n" + Italic("PREFIX/share/games/pyrokit/") + "\n" +
         RoffText("the bitmaps and the shipped Pyrokit.cfg; --data-dir names another folder") + "\n";
    m += ".TP\n" + Italic("~/.config/pyrokit/Pyrokit.cfg") + "\n" +
         RoffText(
             "the player's game speed and sound switch, used when the data folder cannot be "
             "written ($XDG_CONFIG_HOME/pyrokit when that is set)") +
         "\n";
    m += ".SH EXIT STATUS\n" + RoffText(ExitStatusText()) + "\n";
    return m;
}
