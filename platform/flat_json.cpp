/*
 * Turns a set of named values into the text of one JSON object and back, where a value is either a
 * string or a whole number and nothing nests. Reading is a single forward pass: Object drives the
 * small parsers below it, which share one position in the text, and the first error ends the whole
 * read with a reason. Writing walks the stored values and sends names and strings through the same
 * quoting. The lookups tell a missing name and a value of the other kind apart from neither: both
 * give nullopt.
 */
#include "platform/flat_json.h"

#include <cstdio>

#include "platform/utf8.h"

namespace plat {
namespace {

void Quote(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned, so that bytes of 0x80 and up, the parts of longer UTF-8 characters, pass the test
    // against 0x20 and are copied unchanged. As negative chars they would be escaped as control
    // bytes.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void AppendUtf8(std::string& out, uint32_t cp) { out += EncodeUtf8(std::u32string(1, static_cast<char32_t>(cp))); }

// Whether `s` is UTF-8 as it stands: a malformed byte decodes as U+FFFD,
// which encodes longer than the byte.
bool IsUtf8(const std::string& s) { return EncodeUtf8(DecodeUtf8(s)) == s; }

// Parses one text once: i_ only moves forward and nothing rewinds it, so after a failure the
// position is of no further use and the caller must give up.
class Reader {
public:
    explicit Reader(std::string_view t) : t_(t) {}

    std::optional<FlatJson> Object(std::string* why) {
        FlatJson out;
        std::map<std::string, bool> seen;
        Space();
        if (!Take('{')) return Fail(why, "not a JSON object");
        Space();
        if (!Take('}')) {
            while (true) {
                // A comma leads back here and a name must follow, so {"a":1,} is refused with "a
                // name is not a string".
                Space();
                std::string name;
                // String leaves error_ empty only when the opening quote is missing, which is the
                // case that needs a message from here.
                if (!String(name)) return Fail(why, error_.empty() ? "a name is not a string" : error_);
                // Looking a new name up inserts it as false, so only a repeated name is true here.
                if (seen[name]) return Fail(why, "the name \"" + name + "\" comes twice");
                seen[name] = true;
                Space();
                if (!Take(':')) return Fail(why, "no ':' after a name");
                Space();
                if (Peek() == '"') {
                    std::string value;
                    if (!String(value)) return Fail(why, error_);
                    out.Set(name, std::move(value));
                } else {
                    int64_t n = 0;
                    if (!Number(n))
                        return Fail(why, "the value of \"" + name + "\" is neither a string nor a whole number");
                    out.Set(name, n);
                }
                Space();
                if (Take('}')) break;
                if (!Take(',')) return Fail(why, "no ',' or '}' after a value");
            }
        }
        Space();
        if (i_ != t_.size()) return Fail(why, "bytes after the object");
        return out;
    }

private:
    static std::optional<FlatJson> Fail(std::string* why, const std::string& reason) {
        if (why != nullptr) *why = reason;
        return std::nullopt;
    }
    // Gives '\0' at the end of the text, which a real zero byte also gives; Take therefore checks
    // the position as well.
    char Peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
    bool Take(char c) {
        if (Peek() != c || i_ >= t_.size()) return false;
        ++i_;
        return true;
    }
    void Space() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }
    bool Hex4(uint32_t& v) {
        if (t_.size() - i_ < 4) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    // Appends the decoded text to out, so callers hand in an empty string.
    bool String(std::string& out) {
        error_.clear();
        if (!Take('"')) return false;
        while (true) {
            if (i_ >= t_.size()) return Bad("a string without its closing quote");
            const unsigned char c = static_cast<unsigned char>(t_[i_++]);
            if (c == '"') break;
            if (c < 0x20) return Bad("a control byte inside a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= t_.size()) return Bad("a string without its closing quote");
            const char e = t_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return Bad("a bad \\u escape");
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return Bad("half a surrogate pair");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        return Bad("half a surrogate pair");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Bad("a bad escape in a string");
            }
        }
        // Checked on the finished string, because raw bytes are copied one at a time and a single
        // byte of a longer character proves nothing.
        if (!IsUtf8(out)) return Bad("a string that is not UTF-8");
        return true;
    }
    bool Bad(const char* reason) {
        error_ = reason;
        return false;
    }
    bool Number(int64_t& out) {
        const bool negative = Take('-');
        if (Peek() < '0' || Peek() > '9') return false;
        // A leading zero is refused: 0 and -0 pass, 01 does not.
        if (Peek() == '0' && i_ + 1 < t_.size() && t_[i_ + 1] >= '0' && t_[i_ + 1] <= '9') return false;
        uint64_t v = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            const uint64_t digit = static_cast<uint64_t>(t_[i_++] - '0');
            // Checked before multiplying, so v cannot overflow: at most 900719925474099 passes,
            // which grows to 9007199254740999 at the largest. The test after the loop then refuses
            // what exceeds 2^53, 9007199254740992.
            if (v > (uint64_t{1} << 53) / 10) return false;  // beyond what a page's number holds exactly
            v = v * 10 + digit;
        }
        if (v > (uint64_t{1} << 53)) return false;
        // Stops 1.5 or 1e3 here, so the error names the value rather than a missing comma after
        // the 1.
        if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return false;
        out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        return true;
    }

    std::string_view t_;
    size_t i_ = 0;
    std::string error_;
};

}  // namespace

std::optional<std::string> FlatJson::Text(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

std::optional<int64_t> FlatJson::Number(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !std::holds_alternative<int64_t>(it->second)) return std::nullopt;
    return std::get<int64_t>(it->second);
}

std::string FlatJson::Write() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : values_) {
        if (!first) out += ',';
        first = false;
        Quote(out, name);
        out += ':';
        if (std::holds_alternative<std::string>(value)) Quote(out, std::get<std::string>(value));
        else out += std::to_string(std::get<int64_t>(value));
    }
    return out + "}";
}

// The reader only views the text, which has to stay alive just for this call.
std::optional<FlatJson> FlatJson::Read(std::string_view text, std::string* why) { return Reader(text).Object(why); }

}  // namespace plat
