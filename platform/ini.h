// INI text as the game's own settings file uses it: sections, "key = value"
// lines, comments after ';' or '#'. Each entry keeps the line it came from,
// so the layer above can name it in a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct IniEntry {
    int line = 0;         // 1 for the first line of the text
    std::string section;  // as written between the brackets, "" before any
    std::string key;
    std::string value;  // blanks around it taken off
};

struct IniDocument {
    std::vector<IniEntry> entries;  // in the order of the text
    std::vector<int> badLines;      // lines that are no section, entry or comment
};

IniDocument ParseIni(std::string_view text);

}  // namespace plat
