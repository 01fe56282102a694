// Plain text files as input scripts and demos are read: whole, bounded in
// size, a line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Takes the next line (without its LF) off the front of `text`; false at the end.
bool NextLine(std::string_view& text, std::string_view& line);

// The most an input script or a demo may hold.
constexpr uint64_t kInputFileLimit = uint64_t(64) << 20;

// Reads a whole plain file of at most kInputFileLimit bytes. False with
// `why` (the system's reason, or that it is a folder, no plain file or too
// large) when it cannot be opened, is refused or a read fails part-way.
bool ReadWholeTextFile(const std::string& path, std::string& text, std::string& why);
