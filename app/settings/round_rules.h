// The rules a round may be played by besides its own (round/chosen_rules.h
// plays them): open corners, and sudden death after 1 to 10 minutes. Both
// are off unless chosen. Written "open_corners,sudden_death:3" (either part
// alone, in any order), as --rules and the demo's "rules" line take them;
// "none" is neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct RoundRules {
    bool openCorners = false;
    uint8_t suddenDeath = 0;  // minutes, 0 never
    bool Any() const { return openCorners || suddenDeath != 0; }
    bool operator==(const RoundRules&) const = default;
};
constexpr uint8_t kSuddenDeathMinutesMax = 10;

// Nullopt with `error` for an unknown word, minutes outside 1-10 or a part
// given twice.
std::optional<RoundRules> ParseRoundRules(const std::string& text, std::string& error);
// The same form back: "none" when neither rule is on.
std::string RoundRulesText(const RoundRules& rules);

// The program's rules (OpenCorners, SuddenDeath of app/settings.h) as a
// value, and back.
RoundRules ProgramRules();
void SetProgramRules(const RoundRules& rules);
