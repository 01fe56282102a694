/*
 * Converts between the slot list's text and a Seats array. ParseSeats fills a local array item by
 * item and returns it only when every item passes, so a bad item never leaves half a list behind.
 */
#include "app/settings/seats.h"

#include <charconv>

std::optional<Seats> ParseSeats(const std::string& text, std::string& error) {
    Seats out{};
    // Needed before the loop, which would refuse the empty item.
    if (text.empty()) return out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const size_t colon = item.find(':');
        const std::string slotText = item.substr(0, colon);
        // "3" gets level 2, but "3:" has an empty level, which `whole` refuses.
        const std::string levelText = colon == std::string::npos ? "2" : item.substr(colon + 1);
        int slot = 0, level = 0;
        auto whole = [](const std::string& s, int& v) {
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            return !s.empty() && ec == std::errc() && p == s.data() + s.size();
        };
        if (!whole(slotText, slot) || slot < 1 || slot > 4) {
            error = "\"" + item + "\": the player must be 1, 2, 3 or 4";
            return std::nullopt;
        }
        if (!whole(levelText, level) || level < 1 || level > kComLevels) {
            error = "\"" + item + "\": the level must be 1, 2, 3 or 4";
            return std::nullopt;
        }
        // 0 also means not given yet, which works because accepted levels start at 1.
        if (out[slot - 1] != 0) {
            error = "player " + slotText + " is given twice";
            return std::nullopt;
        }
        out[slot - 1] = static_cast<uint8_t>(level);
        at = comma + 1;
    }
    return out;
}

// Slots come out ascending with the level spelled out: "4:3,2" returns as "2:2,4:3".
std::string SeatsText(const Seats& s) {
    std::string out;
    for (int p = 1; p <= 4; ++p) {
        if (s[p - 1] == 0) continue;
        if (!out.empty()) out += ",";
        out += std::to_string(p) + ":" + std::to_string(s[p - 1]);
    }
    return out;
}
