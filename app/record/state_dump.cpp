/*
 * Keeps a process-wide list of named callbacks and runs them in turn to fill in a JSON object that
 * the caller has opened.
 */
#include "app/record/state_dump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<std::string, std::function<void(JsonWriter&)>>>& sections() {
    static std::vector<std::pair<std::string, std::function<void(JsonWriter&)>>> s;
    return s;
}
}  // namespace

void SetStateSection(const std::string& key, std::function<void(JsonWriter&)> writer) {
    for (auto& s : sections()) {
        // Replacing in place keeps the section's position in the dump and never writes a key
        // twice.
        if (s.first == key) {
            s.second = std::move(writer);
            return;
        }
    }
    sections().emplace_back(key, std::move(writer));
}

void ClearStateSection(const std::string& key) {
    auto& s = sections();
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& p) { return p.first == key; }), s.end());
}

void WriteStateSections(JsonWriter& w) {
    for (const auto& s : sections()) {
        w.Key(s.first);
        s.second(w);
    }
}
