// A small JSON reader for checking the state dumps in tests.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace battle_test {

// Turns JSON text into a tree of Json values and lets tests look members up by name or by index.
// ParseJson builds a JsonReader over the text; its Parse reads one value through the recursive
// Value, then insists that nothing but white space follows. The reader's helpers share one
// position, which only moves forward and which Fail puts into the exception it throws. A Json has
// room for each kind of value but fills just the fields of its own type, so reading n of a string
// gives 0, not an error.
struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> a;
    // An object's members in the order written: keys[i] names values[i]
    // (a vector of pairs would need Json complete here).
    std::vector<std::string> keys;
    std::vector<Json> values;

    // Searches from the front, so the first of two equal keys wins. A missing key throws, and so
    // does a lookup on anything but an object, because keys is empty there.
    const Json& operator[](const std::string& key) const {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return values[i];
        throw std::runtime_error("no key " + key);
    }
    // Goes through at(), so an index past the end, or any index into a non-array, throws
    // std::out_of_range.
    const Json& operator[](size_t i) const { return a.at(i); }
    bool Has(const std::string& key) const {
        for (const std::string& k : keys)
            if (k == key) return true;
        return false;
    }
    std::vector<std::string> Keys() const { return keys; }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : t_(text) {}
    Json Parse() {
        Json v = Value();
        Space();
        if (i_ != t_.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const char* what) {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(i_));
    }
    void Space() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
    }
    // White space is skipped even when the character does not match, so a false result may still
    // have moved the position up to the next token.
    bool Eat(char c) {
        Space();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail("unexpected character");
    }
    std::string Str() {
        Expect('"');
        std::string out;
        while (i_ < t_.size() && t_[i_] != '"') {
            char c = t_[i_++];
            if (c == '\\') {
                if (i_ >= t_.size()) Fail("escape at end");
                char e = t_[i_++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        unsigned cp = std::stoul(t_.substr(i_, 4), nullptr, 16);
                        i_ += 4;
                        if (cp < 0x80) out += static_cast<char>(cp);
                        else Fail("\\u above 0x7f not needed here");
                        break;
                    }
                    // Covers the quote, the backslash and the slash, which stand for themselves
                    // after a backslash.
                    default: out += e;
                }
            } else {
                // Bytes above 0x7f are copied as they are, so an arrow written in UTF-8 compares
                // equal to the same literal in a test.
                out += c;
            }
        }
        // The loop also stops at the end of the text; this is where an unterminated string fails.
        Expect('"');
        return out;
    }
    Json Value() {
        Space();
        if (i_ >= t_.size()) Fail("end of text");
        Json v;
        char c = t_[i_];
        if (c == '{') {
            ++i_;
            v.type = Json::Object;
            // An empty object has to return here, since the loop below reads at least one member.
            if (Eat('}')) return v;
            do {
                Space();
                std::string k = Str();
                Expect(':');
                v.keys.push_back(k);
                v.values.push_back(Value());
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++i_;
            v.type = Json::Array;
            if (Eat(']')) return v;
            do v.a.push_back(Value());
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            v.type = Json::String;
            v.s = Str();
        } else if (t_.compare(i_, 4, "true") == 0) {
            v.type = Json::Bool;
            v.b = true;
            i_ += 4;
        } else if (t_.compare(i_, 5, "false") == 0) {
            v.type = Json::Bool;
            i_ += 5;
        } else if (t_.compare(i_, 4, "null") == 0) {
            i_ += 4;
        } else {
            size_t used = 0;
            v.type = Json::Number;
            // stod stops at the first character that is not part of the number and reports the
            // length in used: for "12,3" it reads 12 and used is 2, leaving the position on the
            // comma.
            v.n = std::stod(t_.substr(i_, 40), &used);
            if (used == 0) Fail("not a value");
            i_ += used;
        }
        return v;
    }

    // A reference, not a copy: the text must outlive the reader. In ParseJson the reader is a
    // temporary that is gone before the caller's string can be.
    const std::string& t_;
    size_t i_ = 0;
};

inline Json ParseJson(const std::string& text) { return JsonReader(text).Parse(); }

}  // namespace battle_test
