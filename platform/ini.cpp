#include "platform/ini.h"

#include <ini.h>

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

// inih hands the text to us a line at a time through a reader, which is
// how we know the line of every entry it reports.
struct Reading {
    std::string_view rest;
    int line = 0;
    std::vector<int> answered;  // lines the handler was called for
    IniDocument* doc = nullptr;
};

char* ReadLine(char* out, int size, void* stream) {
    auto* r = static_cast<Reading*>(stream);
    if (r->rest.empty()) return nullptr;
    size_t end = r->rest.find('\n');
    size_t len = end == std::string_view::npos ? r->rest.size() : end + 1;
    // A line longer than inih's buffer is cut; what is left over would be
    // read as a line of its own, so it is dropped here and the line is bad.
    size_t take = std::min(len, static_cast<size_t>(size - 1));
    std::memcpy(out, r->rest.data(), take);
    out[take] = '\0';
    r->rest.remove_prefix(len);
    ++r->line;
    if (take < len) {
        out[0] = '\0';
        r->doc->badLines.push_back(r->line);
    }
    return out;
}

int Handle(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<Reading*>(user);
    r->doc->entries.push_back({r->line, section, name, value});
    r->answered.push_back(r->line);
    return 1;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

IniDocument ParseIni(std::string_view text) {
    IniDocument doc;
    Reading r{text, 0, {}, &doc};
    ini_parse_stream(ReadLine, &r, Handle, &r);
    // inih reports only its first error; every line it neither handed over
    // nor could have skipped (blank, comment, section) is a bad one.
    int line = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view s = Trimmed(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++line;
        if (s.empty() || s.front() == ';' || s.front() == '#') continue;
        if (s.front() == '[' && s.back() == ']') continue;
        if (std::find(r.answered.begin(), r.answered.end(), line) != r.answered.end()) continue;
        if (std::find(doc.badLines.begin(), doc.badLines.end(), line) == doc.badLines.end())
            doc.badLines.push_back(line);
    }
    std::sort(doc.badLines.begin(), doc.badLines.end());
    return doc;
}

}  // namespace plat
