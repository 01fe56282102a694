// The manual page pyrokit(6), written from the same table of options as
// --help, so the two always list the same options.
#pragma once

#include <span>
#include <string>

// The page in man(7) markup.
std::string ManPage();

// The page's items and modes, a line each (docs/playing.md has them in
// full): the name and what it does, with how long.
struct ManItem {
    const char* name;
    const char* text;
};
std::span<const ManItem> ManItems();
std::span<const ManItem> ManModes();

// Text set safely in roff: backslashes and hyphens escaped, and a line
// that would start with a control character made plain text.
std::string RoffText(const std::string& text);
