// Storage of each thread's own. The page runs on one thread, and its
// linker takes no thread-local storage from a build without shared
// memory's atomics: there it is the one plain variable.
#pragma once

#ifdef __EMSCRIPTEN__
#define PYRO_PER_THREAD
#else
#define PYRO_PER_THREAD thread_local
#endif
