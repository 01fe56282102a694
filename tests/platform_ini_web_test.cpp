// The web build's own reading of INI text (platform/web/ini_stream.cpp)
// against Debian's inih, which the desktop build links: the same entries,
// the same lines, the same first error.
#include <gtest/gtest.h>
#include <ini.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Runs the same INI text through two parsers and demands identical reports. The define renames the
// function in the included source, so it can sit beside inih's ini_parse_stream in one program.
// ReadLine feeds a parser from a string, Record notes what the handler receives, and Parse turns
// the error code and the calls into one string to compare.
#define PYROKIT_INI_PARSE_STREAM web_ini_parse_stream
#include "platform/web/ini_stream.cpp"

namespace {

struct Stream {
    std::string_view rest;
};

char* ReadLine(char* out, int size, void* stream) {
    auto* s = static_cast<Stream*>(stream);
    if (s->rest.empty()) return nullptr;
    size_t end = s->rest.find('\n');
    // Without the npos case, end + 1 would wrap to 0, no bytes would be taken and the input would
    // never run out. One byte of size is kept for the terminator, so a longer line comes out in
    // pieces, as with fgets.
    size_t len = std::min(end == std::string_view::npos ? s->rest.size() : end + 1, size_t(size - 1));
    std::memcpy(out, s->rest.data(), len);
    out[len] = '\0';
    s->rest.remove_prefix(len);
    return out;
}

struct Seen {
    std::vector<std::string> calls;
    int failAt = -1;  // the handler says no to this call
};

int Record(void* user, const char* section, const char* name, const char* value) {
    auto* seen = static_cast<Seen*>(user);
    seen->calls.push_back(std::string(section) + "|" + name + "|" + value);
    // The call just recorded has index size - 1, so a refused call is in the list too, and a
    // failAt of -1 refuses none.
    return int(seen->calls.size()) - 1 == seen->failAt ? 0 : 1;
}

std::string Parse(int (*parse)(ini_reader, void*, ini_handler, void*), const std::string& text, int failAt) {
    Stream s{text};
    Seen seen;
    seen.failAt = failAt;
    const int error = parse(ReadLine, &s, Record, &seen);
    std::string out = "error " + std::to_string(error);
    for (const std::string& c : seen.calls) out += "\n" + c;
    return out;
}

TEST(IniWeb, ReadsAsDebiansInihDoes) {
    const std::string longLine = "key = " + std::string(250, 'x') + "\nafter = 1\n";
    const std::string cases[] = {
        "",
        "a = 1\nb=2\n  c  =  3  \n",
        "[Keys]\nup = E\n[Other one]\nx: y\n",
        "; comment\n# comment\n\n   \n[s]\nname = value ; a comment\nname2 = value;not a comment\n",
        "\xEF\xBB\xBF[bom]\nk = v\n",
        "k = first\n  continued\n\tagain\n[s]\n  not a continuation\n",
        "no equals sign\nk = v\n[unclosed\nz = 1\n",
        "[s] ; comment\n[a]b]\n=empty name\nk =\n",
        "[" + std::string(80, 's') + "]\n" + std::string(80, 'n') + " = v\n  more\n",
        longLine,
        "k = v\r\n[s]\r\n x = y \r\n",
        "a = 1 ;; c\nb = 2 #not a comment\n#c = 3\n;d = 4\n",
    };
    for (const std::string& text : cases) {
        for (int failAt : {-1, 0, 1}) {
            EXPECT_EQ(Parse(web_ini_parse_stream, text, failAt), Parse(ini_parse_stream, text, failAt))
                << "text: " << text << " handler fails at call " << failAt;
        }
    }
}

}  // namespace
