// inih's ini_parse_stream for the web build (see include/ini.h), reading as
// Debian's inih 55 does with its default settings: lines of at most 200
// bytes with the reader's cut; a UTF-8 byte order mark before the first
// line skipped; ';' and '#' comments at the start of a line, ';' comments
// after a blank; "[section]"; "name = value" or "name: value"; a line that
// begins with a blank after an entry continues that entry (the handler is
// called once more with the same name); every other line is an error.
// Returns 0, or the number of the first line in error. The native tests
// hold it against Debian's inih (tests/platform_ini_web_test.cpp).
#include <ini.h>

#include <cctype>
#include <cstring>

#ifndef PYROKIT_INI_PARSE_STREAM
#define PYROKIT_INI_PARSE_STREAM ini_parse_stream
#endif

namespace {

constexpr int kMaxLine = 200;
constexpr int kMaxSection = 50;
constexpr int kMaxName = 50;

char* SkipBlanks(char* s) {
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

char* CutBlanks(char* s) {
    char* p = s + std::strlen(s);
    while (p > s && std::isspace(static_cast<unsigned char>(*--p))) *p = '\0';
    return s;
}

// The first of `chars` (null: none) or of an inline comment: ';' after a
// blank.
char* FindCharsOrComment(char* s, const char* chars) {
    bool wasSpace = false;
    while (*s && (chars == nullptr || std::strchr(chars, *s) == nullptr) && !(wasSpace && *s == ';')) {
        wasSpace = std::isspace(static_cast<unsigned char>(*s)) != 0;
        ++s;
    }
    return s;
}

void CopyCut(char* dst, const char* src, size_t size) {
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

extern "C" int PYROKIT_INI_PARSE_STREAM(ini_reader reader, void* stream, ini_handler handler, void* user) {
    char line[kMaxLine];
    char section[kMaxSection] = "";
    char prevName[kMaxName] = "";
    int lineno = 0;
    int error = 0;
    while (reader(line, kMaxLine, stream) != nullptr) {
        ++lineno;
        char* start = line;
        if (lineno == 1 && static_cast<unsigned char>(start[0]) == 0xEF &&
            static_cast<unsigned char>(start[1]) == 0xBB && static_cast<unsigned char>(start[2]) == 0xBF)
            start += 3;
        start = SkipBlanks(CutBlanks(start));
        if (*start == ';' || *start == '#') {
            // A comment.
        } else if (*prevName && *start && start > line) {
            if (!handler(user, section, prevName, start) && !error) error = lineno;
        } else if (*start == '[') {
            char* end = FindCharsOrComment(start + 1, "]");
            if (*end == ']') {
                *end = '\0';
                CopyCut(section, start + 1, sizeof section);
                *prevName = '\0';
            } else if (!error) {
                error = lineno;
            }
        } else if (*start) {
            char* end = FindCharsOrComment(start, "=:");
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char* name = CutBlanks(start);
                char* value = end + 1;
                end = FindCharsOrComment(value, nullptr);
                if (*end) *end = '\0';
                value = SkipBlanks(value);
                CutBlanks(value);
                CopyCut(prevName, name, sizeof prevName);
                if (!handler(user, section, name, value) && !error) error = lineno;
            } else if (!error) {
                error = lineno;
            }
        }
    }
    return error;
}
