// UTF-8 to code points. Malformed bytes decode as U+FFFD, one per byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
}  // namespace plat
