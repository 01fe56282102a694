// Feeds arbitrary bytes to the bitmap decoder. A refusal (plat::Error) is
// the expected answer to garbage; anything else that escapes, and every
// out-of-bounds access the sanitizers see, is a fault. A picture that is
// accepted must also come back unchanged through our own writer.
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap.h"

namespace {

const plat::Palette& TestPalette() {
    static const plat::Palette p = [] {
        plat::Palette q;
        // Some repeated colours, so ties and the lowest-index rule are
        // exercised, as in the game's palette.
        for (int i = 0; i < 256; ++i)
            q.entries[i] = {uint8_t(i * 37), uint8_t(i < 128 ? i * 2 : 0), uint8_t(255 - i), 2};
        for (int i = 200; i < 256; ++i) q.entries[i] = {0, 0, 0, 2};
        return q;
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::Surface s;
    try {
        s = plat::DecodeBitmap(data, size, TestPalette(), "fuzz.bmp");
    } catch (const plat::Error&) {
        return 0;
    }
    if (s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384 ||
        s.pixels.size() != size_t(s.width) * size_t(s.height))
        std::abort();
    std::vector<uint8_t> again = plat::EncodeBitmap8(s, TestPalette());
    plat::Surface t = plat::DecodeBitmap(again.data(), again.size(), TestPalette(), "again.bmp");
    if (t.width != s.width || t.height != s.height || t.pixels != s.pixels) std::abort();
    return 0;
}
