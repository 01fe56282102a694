// Feeds arbitrary text to the settings reader. A refusal (plat::Error with
// one of the reader's error numbers and a message naming the file) is the
// expected answer; an accepted file must read back the same once written
// in the game's own form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/start/config.h"
#include "platform/types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ConfigRead r;
    try {
        r = ParseConfigText(text, "fuzz.cfg");
    } catch (const plat::Error& e) {
        const int32_t n = e.number;
        if (n != cfgerr::Overflow && n != cfgerr::TypeMismatch && n != cfgerr::PastEndOfFile) std::abort();
        if (std::string(e.what()).rfind("fuzz.cfg, line ", 0) != 0) std::abort();
        return 0;
    }
    if (!r.versionOk) return 0;
    if (r.soundOn != True && r.soundOn != False) std::abort();
    ConfigRead again = ParseConfigText(ConfigFileText(r.gameSpeed, r.soundOn), "again.cfg");
    if (!again.versionOk || again.gameSpeed != r.gameSpeed || again.soundOn != r.soundOn) std::abort();
    return 0;
}
