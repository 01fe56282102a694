// Our own options, the game's command-line rule, and input scripts.
#include <gtest/gtest.h>

#include <functional>

#include "app/record/automation.h"
#include "app/start/options.h"
#include "platform/keys.h"

namespace {

using Args = std::vector<std::string>;
using Action = ParsedCommandLine::Action;

// Table-driven: every row is parsed by the loop at the end of the test and handed to its own
// check. A row with no arguments pins defaults, so a changed default shows up there and not in the
// rows that set the option.
TEST(Options, ValidCommandLines) {
    // check takes the result by const reference, so the generic lambdas below only read it. They
    // return void, which the ASSERT_ macros inside some of them require; a failed ASSERT there
    // leaves just that lambda and the loop goes on with the next row.
    struct Case {
        Args args;
        std::function<void(const ParsedCommandLine&)> check;
    };
    const Case cases[] = {
        {{},
         [](auto& r) {
             // With no arguments the game is fullscreen and not headless, and frames tests false.
             // Since --frames 0 is refused in the bad table below, a false value can only mean
             // that no limit was given.
             EXPECT_TRUE(r.options.display.fullscreen);
             EXPECT_FALSE(r.options.display.headless);
             EXPECT_FALSE(r.options.frames);
             EXPECT_TRUE(r.rest.empty());
         }},
        {{"--headless", "/R", "--frames", "3"},
         [](auto& r) {
             EXPECT_TRUE(r.options.display.headless);
             EXPECT_EQ(r.options.frames, 3);
             // The 3 is taken as the value of --frames, so only /R is left over. Words that belong
             // to no option of ours may stand between our options.
             EXPECT_EQ(r.rest, Args{"/R"});
         }},
        {{"--window", "--scale", "2", "--fps=75"},
         [](auto& r) {
             // Both ways to give a value are covered in one row: as the next word (--scale 2) and
             // after an equals sign (--fps=75).
             EXPECT_FALSE(r.options.display.fullscreen);
             EXPECT_EQ(r.options.display.scale, 2);
             EXPECT_EQ(r.options.display.fps, 75);
         }},
        {{"--window", "--fullscreen"}, [](auto& r) { EXPECT_TRUE(r.options.display.fullscreen); }},
        {{"--rules", "sudden_death:10,open_corners"},
         [](auto& r) {
             // The items of --rules may come in any order: the minutes are named first here, yet
             // the result is open corners on and 10 minutes, 10 being the highest allowed.
             EXPECT_EQ(r.options.rules, (RoundRules{true, 10}));
         }},
        {{"--rules=none"}, [](auto& r) { EXPECT_EQ(r.options.rules, RoundRules{}); }},
        {{}, [](auto& r) { EXPECT_FALSE(r.options.rules.has_value()); }},
        {{"--clock", "23:59:58"}, [](auto& r) { EXPECT_EQ(r.options.display.clockStart, 86398.0); }},
        {{"--clock", "7:05:00"}, [](auto& r) { EXPECT_EQ(r.options.display.clockStart, 25500.0); }},
        {{"--screenshot", "3:a.png", "--screenshot", "5:dir/b:c.png", "--state", "3:s.json"},
         [](auto& r) {
             // The size is asserted before the list is indexed; a repeated --screenshot must add
             // an entry, where a repeated --speaker or --speaker-filter replaces the earlier one.
             ASSERT_EQ(r.options.screenshots.size(), 2u);
             EXPECT_EQ(r.options.screenshots[1].frame, 5);
             // Only the first colon separates frame and file, so 5:dir/b:c.png gives frame 5 and a
             // path that keeps its own colon.
             EXPECT_EQ(r.options.screenshots[1].path, "dir/b:c.png");
             ASSERT_EQ(r.options.states.size(), 1u);
             EXPECT_EQ(r.options.states[0].path, "s.json");
         }},
        {{"--seed", "4294967295", "--data-dir", "/d", "--input", "k.txt", "--trace", "t.txt", "--wav", "w.wav"},
         [](auto& r) {
             // 4294967295 is the largest value of 32 unsigned bits and must come through whole;
             // one more is refused in the bad table.
             EXPECT_EQ(r.options.seed, 4294967295u);
             EXPECT_EQ(r.options.dataDir, "/d");
             EXPECT_EQ(r.options.inputFile, "k.txt");
             EXPECT_EQ(r.options.traceFile, "t.txt");
             EXPECT_EQ(r.options.wavFile, "w.wav");
         }},
        {{}, [](auto& r) { EXPECT_EQ(r.options.speaker, SpeakerSink::Auto); }},
        {{"--speaker", "ports"}, [](auto& r) { EXPECT_EQ(r.options.speaker, SpeakerSink::Ports); }},
        {{"--speaker=emulated"}, [](auto& r) { EXPECT_EQ(r.options.speaker, SpeakerSink::Emulated); }},
        {{"--speaker", "emulated", "--speaker", "auto"},
         [](auto& r) { EXPECT_EQ(r.options.speaker, SpeakerSink::Auto); }},
        {{},
         [](auto& r) {
             // Unset has to stay distinct from a given 0, because 0 is a valid value for both:
             // silence for the volume, auto for the buffer.
             EXPECT_FALSE(r.options.volume.has_value());
             EXPECT_FALSE(r.options.audioBuffer.has_value());
         }},
        {{"--volume", "0", "--audio-buffer", "1024"},
         [](auto& r) {
             EXPECT_EQ(r.options.volume, 0);
             EXPECT_EQ(r.options.audioBuffer, 1024);
         }},
        {{"--volume=100", "--audio-buffer=auto"},
         [](auto& r) {
             EXPECT_EQ(r.options.volume, 100);
             // The word auto is stored as 0. No typed number can collide with it, since numbers
             // below 64 are refused.
             EXPECT_EQ(r.options.audioBuffer, 0);
             // Neither argument of this row touches the speaker filter, so this line pins its
             // default, on.
             EXPECT_TRUE(r.options.speakerFilter);
         }},
        {{"--speaker-filter", "off"}, [](auto& r) { EXPECT_FALSE(r.options.speakerFilter); }},
        {{"--speaker-filter=off", "--speaker-filter=on"}, [](auto& r) { EXPECT_TRUE(r.options.speakerFilter); }},
        {{"--screen", "title"}, [](auto& r) { EXPECT_EQ(r.options.screen, "title"); }},
        {{"--screen", "battle"}, [](auto& r) { EXPECT_EQ(r.options.screen, "battle"); }},
        {{"--screen", "menu"}, [](auto& r) { EXPECT_EQ(r.options.screen, "menu"); }},
        {{"--screen", "ready"}, [](auto& r) { EXPECT_EQ(r.options.screen, "ready"); }},
        {{"x", "/r", "-R"},
         [](auto& r) {
             // Words with a single dash or a slash are not ours: they are passed on unchanged, in
             // order and in their own letter case, for ShortScreenRequested to judge.
             EXPECT_EQ(r.rest, (Args{"x", "/r", "-R"}));
         }},
        {{"--help", "--version"}, [](auto& r) { EXPECT_EQ(r.action, Action::Help); }},
        {{"--version"}, [](auto& r) { EXPECT_EQ(r.action, Action::Version); }},
        {{"--record", "d.txt", "--seed", "5"}, [](auto& r) { EXPECT_EQ(r.options.recordFile, "d.txt"); }},
        {{"--playdemo", "d.txt", "--frames", "9"},
         [](auto& r) {
             // --frames may go with a demo, while --seed, --screen, --clock, --input, --rules and
             // --record are refused beside one.
             EXPECT_EQ(r.options.demoFile, "d.txt");
             EXPECT_FALSE(r.options.timeDemo);
             EXPECT_FALSE(r.options.display.headless);
         }},
        {{"--frame-times", "t.txt"}, [](auto& r) { EXPECT_EQ(r.options.frameTimesFile, "t.txt"); }},
        {{"--timedemo=d.txt"},
         [](auto& r) {
             // --timedemo fills the same demoFile as --playdemo would, but also sets timeDemo and
             // turns headless on without --headless being given.
             EXPECT_TRUE(r.options.timeDemo);
             EXPECT_TRUE(r.options.display.headless);
         }},
#ifdef PYROKIT_NET
        {{},
         [](auto& r) {
             // The session fields carry usable defaults even when no session is asked for, so
             // Active() is what tells whether there is one, not the port or the machine count.
             EXPECT_FALSE(r.options.net.Active());
             EXPECT_EQ(r.options.net.port, 7791);
             EXPECT_EQ(r.options.net.machines, 2);
             EXPECT_FALSE(r.options.net.inputDelay);
             EXPECT_EQ(r.options.net.rollback, 10);
         }},
        {{"--host", "--input-delay", "0", "--rollback", "30"},
         [](auto& r) {
             // A delay of 0 is accepted only because there is a rollback: with one the range is 0
             // to 4, without one 1 to 8.
             EXPECT_EQ(r.options.net.inputDelay, 0);
             EXPECT_EQ(r.options.net.rollback, 30);
         }},
        {{"--host", "--port", "9000", "--players", "2,4", "--machines", "3", "--rollback", "0", "--input-delay", "5",
          "--code", "x-1x-1"},
         [](auto& r) {
             // Rollback 0 is what makes the delay of 5 legal here. With the default rollback of 10
             // the same delay is refused, as the bad table shows.
             EXPECT_EQ(r.options.net.rollback, 0);
             EXPECT_TRUE(r.options.net.host);
             EXPECT_EQ(r.options.net.port, 9000);
             EXPECT_EQ(r.options.net.players, (std::vector<uint8_t>{2, 4}));
             EXPECT_EQ(r.options.net.machines, 3);
             EXPECT_EQ(r.options.net.inputDelay, 5);
             // Six characters, hyphens included, is the shortest code accepted; the five of 12345
             // are refused below. The code is kept in the letter case it was typed in, unlike a
             // --room code.
             EXPECT_EQ(r.options.net.code, "x-1x-1");
         }},
        {{"--join", "lan-box", "--code", "c0d3c0d3", "--players=3", "--record", "s.demo"},
         [](auto& r) {
             // A joining machine may choose its own players and may record; the seed, the screen,
             // the rules, the rollback and the input delay are refused there as the host's.
             EXPECT_EQ(r.options.net.join, "lan-box");
             EXPECT_EQ(r.options.net.players, std::vector<uint8_t>{3});
         }},
#endif
#ifdef PYROKIT_WEBRTC
        // --room's code is optional: the next word when it is no option
        // and not the game's own /R.
        {{"--room", "--machines", "3", "/R"},
         [](auto& r) {
             // Without a code --room opens a room, so host is set too and the code stays empty.
             // The /R that ends the line must land in rest; read as a code it would turn the host
             // into a guest.
             EXPECT_TRUE(r.options.net.room);
             EXPECT_TRUE(r.options.net.host);
             EXPECT_TRUE(r.options.net.code.empty());
             EXPECT_EQ(r.rest, std::vector<std::string>{"/R"});
         }},
        {{"--room", "hxrtpz", "--broker", "mqtts://rooms.example.org:8883", "--ice", "loopback,relay"},
         [](auto& r) {
             EXPECT_TRUE(r.options.net.Joining());
             // A code after --room means joining, and it is turned to capitals: hxrtpz becomes
             // HXRTPZ.
             EXPECT_EQ(r.options.net.code, "HXRTPZ");
             EXPECT_EQ(r.options.net.broker, "mqtts://rooms.example.org:8883");
             // --ice takes a comma-separated list, and each word sets its own flag.
             EXPECT_TRUE(r.options.net.iceLoopback && r.options.net.iceRelayOnly);
         }},
#endif
    };
    for (const Case& c : cases) {
        // All rows share the lines below, so the trace is what tells which command line failed.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ParsedCommandLine r = ParseCommandLine(c.args);
        // EXPECT and not ASSERT: after a refused line the check still runs, and the rows after it
        // as well.
        EXPECT_NE(r.action, Action::Error) << r.error;
        c.check(r);
    }
}

// Each row is one command line that must be refused, with a part of the message the player gets.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        Args args;
        // Looked up anywhere in the message. Where a row gives only the option's name, the rest of
        // the wording may change freely; where it gives a range or a reason, that text is pinned.
        const char* says;
    };
    // Numbers are tried just past their limits: 101 for a volume of 0 to 100, 8193 for a buffer of
    // 64 to 8192, 65536 for a port, 4294967296 for a seed. Conflicts are tried with either option
    // first, as in --seed before --timedemo and --input after --playdemo, so the check cannot
    // depend on the order of the words.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--"}, "unknown option --"},
        {{"--frames"}, "--frames needs a value N"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "3x"}, "--frames"},
        {{"--frames", ""}, "--frames"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--fps", "0"}, "--fps"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--clock", "24:00:00"}, "--clock"},
        {{"--clock", "12:60:00"}, "--clock"},
        {{"--clock", "12:00"}, "--clock"},
        {{"--clock", "12:00:00:00"}, "--clock"},
        {{"--screenshot", "3"}, "--screenshot"},
        {{"--screenshot", "0:a.png"}, "--screenshot"},
        {{"--screenshot", "3:"}, "--screenshot"},
        {{"--state", "x:a.json"}, "--state"},
        {{"--screen", "Menu"}, "--screen"},
        {{"--screen", ""}, "--screen"},
        {{"--screen", "Title"}, "--screen"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--speaker", "Ports"}, "auto, emulated or ports"},
        {{"--speaker"}, "--speaker needs a value"},
        {{"--volume", "101"}, "--volume: \"101\" is not a whole number from 0 to 100"},
        {{"--volume", "-1"}, "--volume"},
        {{"--audio-buffer", "32"}, "auto or a whole number from 64 to 8192"},
        {{"--audio-buffer", "8193"}, "--audio-buffer"},
        {{"--speaker-filter", "Off"}, "on or off"},
        {{"--record", ""}, "--record"},
        {{"--playdemo", "a", "--timedemo", "b"}, "only one demo"},
        {{"--playdemo", "d.txt", "--input", "k.txt"}, "--input cannot be combined with --playdemo"},
        {{"--seed", "1", "--timedemo", "d.txt"}, "--seed cannot be combined with --timedemo"},
        {{"--playdemo", "d.txt", "--screen", "title"}, "--screen cannot be combined"},
        {{"--playdemo", "d.txt", "--clock", "1:00:00"}, "--clock cannot be combined"},
        {{"--playdemo", "d.txt", "--record", "e.txt"}, "--record cannot be combined"},
        {{"--playdemo", "d.txt", "--rules", "none"}, "--rules cannot be combined with --playdemo"},
        {{"--rules", "sudden_death:0"}, "--rules: \"sudden_death:0\": the minutes must be 1 to 10"},
        {{"--rules", "sudden_death"}, "--rules: \"sudden_death\" is not open_corners or sudden_death:MINUTES"},
        {{"--rules", "open_corners,open_corners"}, "--rules: open_corners is given twice"},
        {{"--rules", ""}, "--rules: \"\" is not open_corners"},
        {{"--join", "h", "--code", "abcdefgh", "--rules", "none"}, "--rules is the host's to choose"},
#ifdef PYROKIT_NET
        {{"--host", "--join", "h"}, "--host and --join cannot be combined"},
        {{"--port", "9000"}, "need --host or --join"},
        {{"--host", "--port", "0"}, "--port"},
        {{"--host", "--port", "65536"}, "--port"},
        {{"--host", "--players", "2,2"}, "player 2 is named twice"},
        {{"--host", "--players", "5"}, "--players"},
        {{"--host", "--players", "1,"}, "--players"},
        {{"--host", "--machines", "1"}, "--machines"},
        {{"--host", "--machines", "5"}, "--machines"},
        {{"--host", "--rollback", "0", "--input-delay", "0"}, "--input-delay: a whole number from 1 to 8"},
        {{"--host", "--input-delay", "5"}, "--input-delay: a whole number from 0 to 4 with a rollback"},
        {{"--host", "--rollback", "31"}, "--rollback"},
        {{"--rollback", "3"}, "need --host or --join"},
        {{"--join", "h", "--code", "c0d3c0d3", "--rollback", "3"}, "--rollback is the host's"},
        {{"--host", "--input-delay", "9"}, "--input-delay"},
        {{"--host", "--code", "a b"}, "--code"},
        {{"--host", "--code", "12345"}, "--code: the code must have 6 to 32 characters"},
        {{"--host", "--players", "1,2,3,4"}, "too few players"},
        {{"--join", "h"}, "--join needs the session's --code"},
        {{"--join", "h", "--code", "c0d3c0d3", "--seed", "3"}, "--seed is the host's to choose"},
        {{"--join", "h", "--code", "c0d3c0d3", "--screen", "menu"}, "--screen is the host's to choose"},
        {{"--join", "h", "--code", "c0d3c0d3", "--input-delay", "3"}, "--input-delay is the host's"},
        {{"--host", "--playdemo", "d.txt"}, "--playdemo cannot be combined with a session"},
#endif
#ifdef PYROKIT_WEBRTC
        {{"--room", "HX0TPZ"}, "--room: \"HX0TPZ\": "},
        {{"--room", "--port", "9000"}, "--port is for play over UDP"},
        {{"--room", "--join", "h"}, "--join and --room cannot be combined"},
        {{"--room", "--code", "abcdefgh"}, "--host, --code and --room CODE cannot be combined"},
        {{"--room", "HXRTPZ", "--seed", "3"}, "--seed is the host's to choose"},
        {{"--host", "--broker", "mqtt://h:1"}, "--broker and --ice need --room"},
        {{"--room", "--broker", "http://h:1"}, "--broker: \"http://h:1\" is not mqtt://HOST:PORT"},
        {{"--room", "--ice", "stun"}, "--ice: \"stun\" is not loopback, relay or both"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ParsedCommandLine r = ParseCommandLine(c.args);
        // The error text means something only when the action is Error, hence ASSERT. It leaves
        // the whole test, so rows after a wrongly accepted line are not tried in that run.
        ASSERT_EQ(r.action, Action::Error);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

// Strings such as "--scale N" hold the placeholder too, so renaming a value in the option table
// breaks this list. The session options are left out because they depend on how the program is
// built.
TEST(Options, HelpNamesEveryOption) {
    const std::string help = HelpText();
    for (const char* o : {"--help",
                          "--version",
                          "--window",
                          "--fullscreen",
                          "--scale N",
                          "--fps N",
                          "--data-dir DIR",
                          "--headless",
                          "--clock HH:MM:SS",
                          "--frames N",
                          "--screen",
                          "--input FILE",
                          "--screenshot N:FILE",
                          "--state N:FILE",
                          "--seed S",
                          "--trace FILE",
                          "--wav FILE",
                          "--speaker auto|emulated|ports",
                          "--record FILE",
                          "--playdemo FILE",
                          "--timedemo FILE"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
    // rfind with position 0 can match only at the very start, so this says that the help begins
    // with the usage line. A plain find would accept it anywhere.
    EXPECT_EQ(help.rfind(UsageLine(), 0), 0u);
}

// The rule holds for exactly one word, /R or /r. Nothing is trimmed, so a space on either side
// spoils it, and an empty second word counts as a word.
TEST(CommandLineRule, OnlyASlashRAloneGivesTheShortScreen) {
    const std::pair<Args, bool> cases[] = {
        {{"/R"}, true},   {{"/r"}, true},      {{"/R", "x"}, false},  {{"R"}, false},   {{}, false},
        {{""}, false},    {{"/R", ""}, false}, {{"/R", "/R"}, false}, {{"/RR"}, false}, {{"-R"}, false},
        {{" /R"}, false}, {{"/R "}, false},    {{"x", "/R"}, false},
    };
    for (const auto& [args, shortScreen] : cases)
        EXPECT_EQ(ShortScreenRequested(args), shortScreen) << ::testing::PrintToString(args);
}

// ShortScreenRequested must be given rest and not the full command line: it wants a single word,
// and our own options would make it fail.
TEST(CommandLineRule, AppliesToWhatOurOptionsLeave) {
    ParsedCommandLine r = ParseCommandLine({"--headless", "--frames", "2", "/R", "--seed", "1"});
    EXPECT_TRUE(ShortScreenRequested(r.rest));
    // Taking out --headless and --frames 2 leaves /R and x, two words, so the answer is no
    // although /R comes first.
    r = ParseCommandLine({"--headless", "/R", "--frames", "2", "x"});
    EXPECT_FALSE(ShortScreenRequested(r.rest));
}

// The script is written out of order on purpose: the reader has to sort by frame and keep the
// written order within a frame, or a key could go up before it goes down.
TEST(InputScript, EventsInFrameOrder) {
    std::vector<ScriptedKey> keys;
    std::string error;
    // One line for each freedom of the format: comments on their own or after a key, a CRLF
    // ending, an empty line, capitals, tabs and outer spaces, and keys given by name or by hex
    // code.
    const char* text =
        "# a comment line\n"
        "5 down ESC   # a key\r\n"
        "\n"
        "2 down 0x41\n"
        "2 UP a\n"
        "  3\tdown\tnumpad8  \n";
    ASSERT_TRUE(ParseInputScript(text, "keys.txt", keys, error)) << error;
    ASSERT_EQ(keys.size(), 4u);
    // Frame 5 is written first and comes last. The two events of frame 2 keep down before up, and
    // 0x41 and a are the same key.
    const std::tuple<int, bool, uint8_t> expected[] = {
        {2, true, 0x41}, {2, false, 0x41}, {3, true, 0x68}, {5, true, 0x1B}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].frame, std::get<0>(expected[i]));
        EXPECT_EQ(keys[i].event.down, std::get<1>(expected[i]));
        EXPECT_EQ(keys[i].event.vk, std::get<2>(expected[i]));
    }
}

// The message starts with file and line so that the script's writer can find the spot; only the
// unknown key has its wording checked as well.
TEST(InputScript, AMalformedLineIsNamedByFileAndLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 down ESC\n2 press ESC\n", "keys.txt:2: "},
        {"1 down\n", "keys.txt:1: "},
        {"1 down ESC extra\n", "keys.txt:1: "},
        {"0 down ESC\n", "keys.txt:1: "},
        {"-1 down ESC\n", "keys.txt:1: "},
        {"x down ESC\n", "keys.txt:1: "},
        {"# c\n\n3 up NOSUCHKEY\n", "keys.txt:3: unknown key \"NOSUCHKEY\""},
        {"99999999999 down ESC\n", "keys.txt:1: "},
    };
    for (auto [text, says] : cases) {
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(ParseInputScript(text, "keys.txt", keys, error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_TRUE(keys.empty());
    }
}

}  // namespace
