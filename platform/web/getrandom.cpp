// emscripten's C library declares getrandom but does not have it; its
// getentropy draws from the browser's (or node's) crypto source.
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t getrandom(void* buf, size_t len, unsigned) {
    auto* out = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < len) {
        const size_t n = len - done < 256 ? len - done : 256;  // getentropy's most
        if (getentropy(out + done, n) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += n;
    }
    return static_cast<ssize_t>(done);
}
