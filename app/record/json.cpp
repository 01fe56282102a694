/*
 * Builds JSON text in one growing string, working out commas and line breaks from a stack with one
 * flag per open container. Values and keys go through Separator before they are written. The
 * caller must pair each Begin with its End and give a Key before each value in an object.
 */
#include "app/record/json.h"

#include <cmath>
#include <cstdio>

void JsonWriter::Separator() {
    // The key has already taken the comma, so {"a":1,"b":2} gets its one comma before "b". A
    // pending line break waits for the next separator.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    if (newline_) {
        out_ += '\n';
        newline_ = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separator();
    out_ += '{';
    first_.push_back(true);
    return *this;
}
JsonWriter& JsonWriter::EndObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}
JsonWriter& JsonWriter::BeginArray() {
    Separator();
    out_ += '[';
    first_.push_back(true);
    return *this;
}
JsonWriter& JsonWriter::EndArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}
JsonWriter& JsonWriter::Key(std::string_view key) {
    Separator();
    Quoted(key);
    out_ += ':';
    afterKey_ = true;
    return *this;
}
JsonWriter& JsonWriter::Int(int64_t v) {
    Separator();
    out_ += std::to_string(v);
    return *this;
}
JsonWriter& JsonWriter::Number(double v) {
    Separator();
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(v)) {
        out_ += "null";
        return *this;
    }
    char buf[32];
    // Nine significant digits: 1234567890 comes out as 1.23456789e+09.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out_ += buf;
    return *this;
}
JsonWriter& JsonWriter::Bool(bool v) {
    Separator();
    out_ += v ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::Null() {
    Separator();
    out_ += "null";
    return *this;
}
JsonWriter& JsonWriter::String(std::string_view s) {
    Separator();
    Quoted(s);
    return *this;
}

void JsonWriter::Quoted(std::string_view s) {
    out_ += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out_ += buf;
                } else {
                    out_ += static_cast<char>(c);
                }
        }
    }
    out_ += '"';
}

JsonWriter& JsonWriter::Newline() {
    newline_ = true;
    return *this;
}
