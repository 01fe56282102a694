// A desktop loads shared libraries with dlopen (the web's answer is in
// web/no_libraries.cpp).
#include "platform/libraries.h"

namespace plat {

bool LoadsSharedLibraries() { return true; }

}  // namespace plat
