// The manual page: made from the option table, so every option --help
// shows is on it, set so that roff prints it as written.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/start/manpage.h"
#include "app/start/options.h"
#include "app_support.h"

namespace {

// The options --help lists, read from the text the real program prints.
std::set<std::string> OptionsInHelp(const std::string& help) {
    std::set<std::string> names;
    static const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(ManPage, TheInstalledPageNamesEveryOptionOfHelp) {
    apptest::TempDir dir;
    apptest::RunResult r = apptest::RunGame({"--help"}, dir.path());
    ASSERT_EQ(r.status, 0);
    const std::set<std::string> options = OptionsInHelp(r.out);
    ASSERT_FALSE(options.empty());
    const std::string page = apptest::ReadFile(PYROKIT_MANPAGE);
    ASSERT_FALSE(page.empty()) << PYROKIT_MANPAGE;
    for (const std::string& o : options) {
        // As an option's own entry, in bold: ".TP" then "\fB\-\-name\fR".
        EXPECT_NE(page.find(".TP\n\\fB" + RoffText(o) + "\\fR"), std::string::npos) << o;
    }
    EXPECT_EQ(page, ManPage());
}

TEST(ManPage, EveryRowOfTheTableWithItsValueAndHelp) {
    const std::string page = ManPage();
    for (const OptionRow& o : OptionTable()) {
        std::string term = "\\fB" + RoffText(o.name) + "\\fR";
        if (o.value != nullptr) term += " \\fI" + RoffText(o.value) + "\\fR";
        EXPECT_NE(page.find(".TP\n" + term + "\n" + RoffText(o.help) + "\n"), std::string::npos) << o.name;
    }
}

// Every item, box group and mode of the game is on the page, a line each,
// and so are the ready screen's keys and the chosen rules; every mode word
// the rules know has its line.
TEST(ManPage, ItemsModesKeysAndRules) {
    const std::string page = ManPage();
    EXPECT_EQ(ManItems().size(), 7u);
    for (const ManItem& i : ManItems())
        EXPECT_NE(page.find(".TP\n\\fB" + RoffText(i.name) + "\\fR\n" + RoffText(i.text) + "\n"), std::string::npos)
            << i.name;
    const char* const modes[] = {"AUTO", "STOP",     "DAIKU",    "SHEELD",  "WARP",      "WARPKING", "MEGANTE",
                                 "MIN",  "MAXHYPER", "KYONSEE",  "NANAME",  "WARPHYPER", "M.L.R.S",  "ARARA",
                                 "FAST", "DUMP",     "OVERHEAT", "HYPER",   "MUTEKI",    "HAZURE",   "KAGEKI",
                                 "MAX",  "MAHI",     "KINGBOMB", "NANAHYP", "KINGHYPER", "KICK",     "TUNNEL"};
    ASSERT_EQ(ManModes().size(), std::size(modes));
    for (size_t k = 0; k < std::size(modes); ++k) {
        EXPECT_EQ(std::string(ManModes()[k].name), modes[k]);
        EXPECT_NE(page.find(".TP\n\\fB" + RoffText(modes[k]) + "\\fR\n"), std::string::npos) << modes[k];
        // Each of them in its box's line too.
        bool inABox = false;
        for (const ManItem& i : ManItems())
            inABox |= std::string(i.text).find(std::string(" ") + modes[k]) != std::string::npos;
        EXPECT_TRUE(inABox) << modes[k];
    }
    for (const char* s : {".SH ITEMS\n", ".SH MODES\n", ".SH RULES\n", "\\fBF6\\fR", "\\fBF7\\fR",
                          "\\fBopen corners\\fR", "\\fBsudden death\\fR"})
        EXPECT_NE(page.find(s), std::string::npos) << s;
}

TEST(ManPage, RoffTextPrintsAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frames=3", "\\-\\-frames=3"},
        {"a\\b", "a\\eb"},
        {".cfg at the start", "\\&.cfg at the start"},
        {"'quoted", "\\&'quoted"},
        {"plain words", "plain words"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RoffText(in), out) << in;
}

TEST(ManPage, HelpWrapsEveryLineToTheTerminal) {
    const std::string help = HelpText();
    size_t start = help.find('\n') + 1;  // the usage line is one line on purpose
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_NE(help.find("  --screenshot N:FILE  after the N-th flip"), std::string::npos);
}

}  // namespace
