/*
 * Turns the written form of the rules into a RoundRules value and back, and copies that value to
 * and from the globals OpenCorners and SuddenDeath. Parsing touches neither global: a result takes
 * effect only when it is passed to SetProgramRules.
 */
#include "app/settings/round_rules.h"

#include <algorithm>
#include <charconv>

#include "app/settings/settings.h"

std::optional<RoundRules> ParseRoundRules(const std::string& text, std::string& error) {
    RoundRules out;
    if (text == "none") return out;
    bool corners = false, sudden = false;
    size_t at = 0;
    // With <= a trailing comma still yields an empty last item: in "open_corners," `at` ends at
    // 13, the text's size, and the empty word is refused. Empty text is refused the same way.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const size_t colon = item.find(':');
        const std::string word = item.substr(0, colon);
        if (word == "open_corners" && colon == std::string::npos) {
            if (corners) {
                error = "open_corners is given twice";
                return std::nullopt;
            }
            corners = out.openCorners = true;
        } else if (word == "sudden_death" && colon != std::string::npos) {
            const std::string minutes = item.substr(colon + 1);
            int n = 0;
            auto [p, ec] = std::from_chars(minutes.data(), minutes.data() + minutes.size(), n);
            // from_chars stops at the first character that is no digit, so "3x" gives 3 with p
            // short of the end; comparing p refuses it. The range check also makes the cast to
            // uint8_t below lossless.
            if (minutes.empty() || ec != std::errc() || p != minutes.data() + minutes.size() || n < 1 ||
                n > kSuddenDeathMinutesMax) {
                error = "\"" + item + "\": the minutes must be 1 to 10";
                return std::nullopt;
            }
            if (sudden) {
                error = "sudden_death is given twice";
                return std::nullopt;
            }
            sudden = true;
            out.suddenDeath = static_cast<uint8_t>(n);
        } else {
            error = "\"" + item + "\" is not open_corners or sudden_death:MINUTES";
            return std::nullopt;
        }
        at = comma + 1;
    }
    return out;
}

// The order is fixed, whatever was parsed: "sudden_death:3,open_corners" comes back as
// "open_corners,sudden_death:3".
std::string RoundRulesText(const RoundRules& r) {
    std::string out;
    if (r.openCorners) out = "open_corners";
    if (r.suddenDeath != 0)
        out += (out.empty() ? "" : ",") + std::string("sudden_death:") + std::to_string(r.suddenDeath);
    return out.empty() ? "none" : out;
}

RoundRules ProgramRules() { return {OpenCorners != False, SuddenDeath}; }

void SetProgramRules(const RoundRules& r) {
    OpenCorners = r.openCorners ? True : False;
    SuddenDeath = r.suddenDeath;
}
