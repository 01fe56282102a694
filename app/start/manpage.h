// The manual page pyrokit(6), written from the same table of options as
// --help, so the two always list the same options.
#pragma once

#include <string>

// The page in man(7) markup.
std::string ManPage();

// Text set safely in roff: backslashes and hyphens escaped, and a line
// that would start with a control character made plain text.
std::string RoffText(const std::string& text);
