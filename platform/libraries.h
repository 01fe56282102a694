// Whether this program can load shared libraries at all: a desktop can
// (and finds the port I/O library beside itself, or reports why not); a
// web page loads none, so there is nothing to look for or report.
#pragma once

namespace plat {

bool LoadsSharedLibraries();

}  // namespace plat
