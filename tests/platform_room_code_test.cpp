// Room codes (made and typed) and the flat JSON objects of room messages.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/flat_json.h"
#include "platform/room_code.h"

namespace {

// Checks that generated room codes are six characters from kLetters and pass through ParseRoomCode
// unchanged, and that typed codes are put in capitals or refused. FlatJson is checked by a round
// trip through Set, Write and Read, and by a table of texts that Read takes or refuses. Both
// parsers return an empty optional on refusal and put the reason in a string the caller passes by
// pointer. The tests look for a part of that reason, so its wording around that part may change.
TEST(RoomCode, MadeCodesAreSixUnambiguousLettersAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = plat::room::MakeRoomCode();
        ASSERT_EQ(code.size(), 6u);
        for (char c : code) EXPECT_NE(plat::room::kLetters.find(c), std::string::npos) << code;
        std::string why;
        EXPECT_EQ(plat::room::ParseRoomCode(code, &why), code) << why;
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 195u);  // 22^6 codes: two alike in 200 is rare
    for (char c : std::string("ILOU0158")) EXPECT_EQ(plat::room::kLetters.find(c), std::string::npos) << c;
}

// The length may run from 6 to 16: five letters and seventeen are both refused. The reason quotes
// the character as it was typed, so "hxrtpl" names "l" and not "L".
TEST(RoomCode, TypedCodesAreTakenInCapitalsOrRefusedWithTheReason) {
    struct Case {
        const char* typed;
        const char* code;    // nullptr: refused
        const char* reason;  // a part of the reason
    } cases[] = {
        {"HXRTPZ", "HXRTPZ", ""},
        {"hxrtpz", "HXRTPZ", ""},
        {"HxRtPzQW", "HXRTPZQW", ""},
        {"HXRTP", nullptr, "at least 6 letters"},
        {"", nullptr, "at least 6 letters"},
        {"HXRTPZHXRTPZHXRTP", nullptr, "at most 16 letters"},
        {"HXRTP0", nullptr, "not \"0\""},
        {"HXRTPO", nullptr, "not \"O\""},
        {"hxrtpl", nullptr, "not \"l\""},
        {"HXR TPZ", nullptr, "a space or control byte"},
        {"HXR\nTPZ", nullptr, "a space or control byte"},
        {"HXRÄTPZ", nullptr, "a space or control byte"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto got = plat::room::ParseRoomCode(c.typed, &why);
        // A null code marks a refusal. The reason is searched for its key words, not compared
        // whole.
        if (c.code == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.typed;
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.typed << ": " << why;
        } else {
            EXPECT_EQ(got, std::string(c.code)) << c.typed << ": " << why;
        }
    }
}

TEST(FlatJson, WritesAndReadsBackStringsAndWholeNumbers) {
    plat::FlatJson j;
    j.Set("type", std::string("candidate"));
    j.Set("candidate", std::string("candidate:1 1 UDP 2015363327 127.0.0.1 40173 typ host"));
    j.Set("mline", int64_t{0});
    j.Set("odd", std::string("quote \" backslash \\ newline \n tab \t bell \x07 \xC3\xA4"));
    // This is -2^53, the far end of the range in which a double holds every whole number, so a
    // page's script can carry it exactly too.
    j.Set("negative", int64_t{-9007199254740992});
    const std::string text = j.Write();
    std::string why;
    const auto back = plat::FlatJson::Read(text, &why);
    ASSERT_TRUE(back) << why << ": " << text;
    EXPECT_EQ(back->Text("type"), "candidate");
    EXPECT_EQ(back->Text("odd"), j.Text("odd"));
    EXPECT_EQ(back->Number("mline"), 0);
    EXPECT_EQ(back->Number("negative"), -9007199254740992);
    // Asking for a field as the wrong kind gives an empty optional, just as a missing field does;
    // nothing is converted. A stored 0 still counts as present.
    EXPECT_FALSE(back->Number("type"));
    EXPECT_FALSE(back->Text("mline"));
    EXPECT_FALSE(back->Text("missing"));
    // Writing what was read gives the same text, byte for byte.
    EXPECT_EQ(back->Write(), text);
}

// The accepted form is narrower than JSON: one object whose values are strings or whole numbers.
// Nested values, booleans, fractions and exponents are refused, as is a number too large for 64
// bits. A repeated name is refused too, so neither value silently wins.
TEST(FlatJson, ReadsWhatAPageWritesAndRefusesTheRest) {
    struct Case {
        const char* text;
        // When true, the reason is left empty and not looked at.
        bool taken;
        const char* reason;
    } cases[] = {
        {R"({})", true, ""},
        {R"( { "a" : "b" , "n" : 12 } )", true, ""},
        {R"({"a":"\u00e4\ud83d\ude00\/"})", true, ""},
        {R"({"a":"b"} x)", false, "bytes after the object"},
        {R"({"a":{"b":1}})", false, "neither a string nor a whole number"},
        {R"({"a":[1]})", false, "neither a string nor a whole number"},
        {R"({"a":true})", false, "neither a string nor a whole number"},
        {R"({"a":1.5})", false, "neither a string nor a whole number"},
        {R"({"a":1e3})", false, "neither a string nor a whole number"},
        {R"({"a":012})", false, "neither a string nor a whole number"},
        {R"({"a":99999999999999999999})", false, "neither a string nor a whole number"},
        {R"({"a":"b","a":"c"})", false, "comes twice"},
        {R"({"a":"\ud83d"})", false, "half a surrogate pair"},
        {R"({"a":"\q"})", false, "a bad escape"},
        {"{\"a\":\"\xff\"}", false, "not UTF-8"},
        {"{\"a\":\"b\nc\"}", false, "a control byte"},
        {R"({"a":"b)", false, "without its closing quote"},
        {R"({"a" "b"})", false, "no ':'"},
        {R"({"a":"b" "c":"d"})", false, "no ',' or '}'"},
        {R"({a:"b"})", false, "not a string"},
        {R"(["a"])", false, "not a JSON object"},
        {"", false, "not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto got = plat::FlatJson::Read(c.text, &why);
        EXPECT_EQ(got.has_value(), c.taken) << c.text << ": " << why;
        if (!c.taken) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
        }
    }
    const auto page = plat::FlatJson::Read(R"({"a":"\u00e4\ud83d\ude00\/"})", nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Text("a"), "\xC3\xA4\xF0\x9F\x98\x80/");
}

}  // namespace
