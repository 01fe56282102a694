// A page loads no shared libraries (and so no port I/O library): dlopen
// fails with the reason, as it does on a desktop that lacks the file,
// instead of emscripten's stand-in, which stops the program. dlerror is
// the C library's own.
#include <dlfcn.h>

#include "platform/libraries.h"

namespace plat {

bool LoadsSharedLibraries() { return false; }

}  // namespace plat

extern "C" {

void __dl_seterr(const char* format, ...);  // the C library's, behind dlerror

void* dlopen(const char*, int) {
    __dl_seterr("a web page loads no libraries");
    return nullptr;
}

void* dlsym(void*, const char*) {
    __dl_seterr("a web page loads no libraries");
    return nullptr;
}

int dlclose(void*) { return 0; }

}  // extern "C"
