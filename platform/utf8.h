// UTF-8 to code points. Malformed bytes decode as U+FFFD, one per byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
// `text` made safe to quote in a message on a terminal: every control
// character (below 0x20, 0x7F, and the C1 range 0x80-0x9F, whether a stray
// byte or encoded as a UTF-8 character) is written as \xNN, byte by byte;
// all other UTF-8 characters and stray bytes stay as they are.
std::string EscapeControls(std::string_view text);
// At most `max` bytes of `text`, cut before a character rather than in it,
// with "…" after it when something was cut: what a message quotes of a
// file's own bytes, however long they run.
std::string CutForQuote(std::string_view text, size_t max);
}  // namespace plat
