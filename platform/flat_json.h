// One JSON object of names and values, nothing nested: strings and whole
// numbers. The room messages between machines and the page are these.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace plat {

class FlatJson {
public:
    using Value = std::variant<std::string, int64_t>;

    void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
    void Set(const std::string& name, int64_t value) { values_[name] = value; }
    // The value of `name`, or nullopt when it is missing or of the other kind.
    std::optional<std::string> Text(const std::string& name) const;
    std::optional<int64_t> Number(const std::string& name) const;

    std::string Write() const;
    // The object in `text`; nullopt with `why` set when it is anything else
    // (nested values, fractions, true/false/null, bad escapes, bytes after
    // it, a name twice, a string that is not UTF-8 once unescaped, ...).
    static std::optional<FlatJson> Read(std::string_view text, std::string* why);

private:
    std::map<std::string, Value> values_;
};

}  // namespace plat
