// pyrokit-manpage FILE: writes the manual page pyrokit(6) at build time.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/start/manpage.h"

// Writes the page to FILE.tmp, then renames that to FILE; exits with 2 on wrong usage, 1 on a
// reported failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pyrokit-manpage FILE\n");
        return 2;
    }
    const std::string path = argv[1], tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << ManPage();
        if (!out) {
            std::fprintf(stderr, "pyrokit-manpage: %s cannot be written\n", tmp.c_str());
            return 1;
        }
    }
    // The block above has already closed the stream, so its buffer is flushed before the rename.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "pyrokit-manpage: %s cannot be written\n", path.c_str());
        return 1;
    }
    return 0;
}
