// A small streaming JSON writer for the state dumps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    std::string& str() { return out_; }

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);  // inside an object, before each value
    JsonWriter& Int(int64_t v);
    JsonWriter& Number(double v);
    JsonWriter& Bool(bool v);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Null();
    // A line break before the next value (after its comma), to keep dumps
    // readable.
    JsonWriter& Newline();

private:
    void Separator();
    void Quoted(std::string_view s);
    std::string out_;
    std::vector<bool> first_;  // per open container: no value yet
    bool afterKey_ = false;
    bool newline_ = false;  // a line break goes after the next separator
};
