/*
 * Builds the game's manual page as one string of roff source that uses the man macros. ManPage
 * appends the sections from top to bottom, drawing the options and some longer texts from
 * functions defined elsewhere and the boxes and modes from the two constant tables here. Plain
 * text goes through RoffText exactly once on its way in, and macros and font marks are put round
 * the escaped result, so the tables hold ordinary words without roff codes.
 */
#include "app/start/manpage.h"

#include "app/start/options.h"

#ifndef PYROKIT_VERSION
// Has to be a string literal, since the .TH line joins it to its neighbours by literal
// concatenation; a bare number there would not compile.
#define PYROKIT_VERSION "0"
#endif

// Makes plain text literal for roff: "--frames=3" becomes "\-\-frames=3", and ".5" becomes "\&.5".
// Escaping twice would print the codes themselves, so text that is already roff must not be passed
// in. Only the start of the whole text is guarded, and a line break inside it passes through
// unchanged. Empty text stays empty.
std::string RoffText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // One pass over the input, so the backslashes added for one character are never escaped
        // again by the next.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line starting with "." or "'" would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

namespace {

// The font marks go on after the escaping, or their own backslashes would be printed. The closing
// mark goes back to roman, not to the font before, so Bold and Italic are set side by side and not
// nested.
std::string Bold(const std::string& s) { return "\\fB" + RoffText(s) + "\\fR"; }
std::string Italic(const std::string& s) { return "\\fI" + RoffText(s) + "\\fR"; }

// A null value marks an option that takes none. With the name "--frames" and the value "N" the
// term is "\fB\-\-frames\fR \fIN\fR". The synopsis and the option list both use it, so the two
// show an option alike.
std::string OptionTerm(const OptionRow& o) {
    std::string t = Bold(o.name);
    if (o.value != nullptr) t += " " + Italic(o.value);
    return t;
}

}  // namespace

// The array is static because the span only points at it; a local one would be gone by the time
// the caller reads it.
std::span<const ManItem> ManItems() {
    static const ManItem items[] = {
        {"red box (1)", "a mode of group 1: AUTO, STOP, DAIKU, SHEELD, WARP, WARPKING, MEGANTE"},
        {"yellow box (2)", "a mode of group 2: MIN, MAXHYPER, KYONSEE, NANAME, WARPHYPER, M.L.R.S, ARARA"},
        {"blue box (3)", "a mode of group 3: FAST, DUMP, OVERHEAT, HYPER, MUTEKI, HAZURE, KAGEKI"},
        {"green box (4)", "a mode of group 4: MAX, MAHI, KINGBOMB, NANAHYP, KINGHYPER, KICK, TUNNEL"},
        {"shoe (5)", "walks faster, for the round"},
        {"flame (6)", "blast power + 1 (at most 32), for the round"},
        {"bomb (7)", "one bomb more in stock (at most 99), for the round"},
    };
    return items;
}

// The names repeat, group by group and in the same order, those listed in the four box texts of
// ManItems. Nothing checks that the two agree, so a mode renamed or moved is changed in both. The
// seconds are for game speed 12 with units of half a second: 15 s is 30 units, 49.5 s is 99.
std::span<const ManItem> ManModes() {
    static const ManItem modes[] = {
        {"AUTO", "drops a bomb at every step; 15 s"},
        {"STOP", "cannot move or drop bombs; 15 s"},
        {"DAIKU", "leaves a breakable wall behind every step; 15 s"},
        {"SHEELD", "blasts do not kill; 30 s"},
        {"WARP", "bombs land on random cells; 45 s"},
        {"WARPKING", "bombs land on random cells, power 32, eight arms; 45 s"},
        {"MEGANTE", "the bomb key lays a 5 x 5 block of short-fused bombs; 15 s"},
        {"MIN", "bombs of power 1; 10 s"},
        {"MAXHYPER", "bombs of power 32 that pierce; 49.5 s"},
        {"KYONSEE", "walks over bombs and into breakable walls; 49.5 s"},
        {"NANAME", "bombs blow along the diagonals only; 49.5 s"},
        {"WARPHYPER", "bombs land on random cells, power 32, piercing; 15 s"},
        {"M.L.R.S", "a bomb starts the missile rain: 20 bombs on random cells; 49.5 s"},
        {"ARARA", "the bomb stock becomes 1; 10 s"},
        {"FAST", "a step every frame; 49.5 s"},
        {"DUMP", "flattens the breakable walls it walks into; 49.5 s"},
        {"OVERHEAT", "cannot drop bombs; 15 s"},
        {"HYPER", "bombs that pierce; 49.5 s"},
        {"MUTEKI", "blasts do not kill, the bomb key lays a 3 x 3 block of bombs; 22.5 s"},
        {"HAZURE", "nothing; 10 s"},
        {"KAGEKI", "every living player gets short-fused bombs of power 32, eight arms; 10 s"},
        {"MAX", "bombs of power 32; 49.5 s"},
        {"MAHI", "the direction keys are reversed; 49.5 s"},
        {"KINGBOMB", "bombs of power 32 with eight arms; 49.5 s"},
        {"NANAHYP", "bombs of power 32 along the diagonals, piercing; 49.5 s"},
        {"KINGHYPER", "bombs of power 32 with eight piercing arms; 49.5 s"},
        {"KICK", "kicks the bombs it walks into; 49.5 s"},
        {"TUNNEL", "walks through the border to the opposite side; 49.5 s"},
    };
    return modes;
}

// A macro counts only at the start of a line, so each piece appended ends with a line feed before
// the next macro follows.
std::string ManPage() {
    std::string m;
    // The .TH macro comes before the others because it sets up the page; section 6 is the one for
    // games.
    m += ".TH PYROKIT 6 \"\" \"pyrokit " PYROKIT_VERSION "\" \"Games\"\n";
    // No hyphenation and a ragged right edge: option and file names must
    // stay whole to be copied from the page.
    m += ".nh\n.ad l\n";
    // Written straight as roff, so its hyphens are escaped by hand. Tools such as whatis look for
    // the form "name \- description" in this section.
    m += ".SH NAME\npyrokit \\- four\\-player bomb battle\n";
    m += ".SH SYNOPSIS\n.B pyrokit\n";
    // Each term stands on its own source line, and the formatter fills them into running lines.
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
    // The outer loop sets the order of the headings and the inner one scans the whole table for
    // each, so a group's rows need not be adjacent. A row whose group is not in OptionGroups would
    // show in the synopsis but not here.
    for (const char* group : OptionGroups()) {
        m += ".SS " + RoffText(group[0] != '\0' ? group : "General") + "\n";
        for (const OptionRow& o : OptionTable()) {
            // Compares the text, not the pointers: equal literals may have different addresses.
            if (std::string(o.group) != group) continue;
            // .TP takes the next line as the tag and what follows as its indented body, so the
            // term has to stay on one line.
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
    m += ".TP\n" + Bold("Esc") + "\n" +
         RoffText(
             "on the session screen (while --host waits for its machines, or --join connects and waits "
             "for the start), gives the session up; nothing is saved") +
         "\n";
    m += ".TP\n" + Bold("F1") + " to " + Bold("F4") + "\n" +
         RoffText(
             "on the ready screen, turns player 1 to 4 round KEYS and the computer players' strengths "
             "(COM1, COM2, ...); kept in pyrokit.ini") +
         "\n";
    // This entry and the one for F7 send the reader to the RULES section by name, so its heading
    // must keep that name.
    m += ".TP\n" + Bold("F6") + "\n" + RoffText("on the ready screen, open corners on and off (RULES below)") + "\n";
    m += ".TP\n" + Bold("F7") + "\n" +
         RoffText("on the ready screen, sudden death off, after 1 to 10 minutes, off again (RULES below)") + "\n";
    m += ".TP\n" + Bold("Pause") + ", " + Bold("P") + "\n" + RoffText("pauses a round and goes on") + "\n";
    m += ".SH ITEMS\n";
    m += RoffText(
             "A burnt wall may leave an item; a player takes it by stepping onto it. Times are at game "
             "speed 12, where a mode's unit (TIME on the status line) is half a second.") +
         "\n";
    for (const ManItem& i : ManItems()) m += ".TP\n" + Bold(i.name) + "\n" + RoffText(i.text) + "\n";
    m += ".SH MODES\n";
    // The count of seven is written out here and has to match the lists in both tables.
    m += RoffText(
             "A box gives one of its group's seven modes at random; the mode's word throbs in the group's "
             "colour on the status line until its time is up, and the bombs dropped in it are of its kind.") +
         "\n";
    // A name such as M.L.R.S needs no guard for its dots: the tag line begins with a font mark,
    // and only a dot at the start of a line makes a request.
    for (const ManItem& i : ManModes()) m += ".TP\n" + Bold(i.name) + "\n" + RoffText(i.text) + "\n";
    m += ".SH RULES\n";
    m += RoffText(
             "Two rules, off unless chosen (F6, F7, pyrokit.ini's [rules], --rules), change how a round goes; "
             "a demo and a network session carry them.") +
         "\n";
    m += ".TP\n" + Bold("open corners") + "\n" +
         RoffText(
             "no unbreakable block on a start, the two cells beside it or two more along its row, and "
             "none that parts a start from the others") +
         "\n";
    // The range of 1 to 10 minutes also stands in the F7 entry above; a new limit goes into both.
    m += ".TP\n" + Bold("sudden death") + "\n" +
         RoffText(
             "after N minutes (1 to 10) the arena closes in from its border, a ring of blocks every 3 s, "
             "crushing whoever stands there, until one player is left or none") +
         "\n";
    m += ".PP\n" + RoffText("docs/playing.md of the source has the whole table.") + "\n";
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
