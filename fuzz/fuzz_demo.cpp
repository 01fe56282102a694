// Feeds arbitrary text to the demo reader. A refusal must name the demo
// and leave what it reads into alone; an accepted demo, written out again,
// reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/record/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Demo d;
    d.last = -5;
    std::string error;
    if (!ParseDemo(text, "fuzz.txt", d, error)) {
        if (d.last != -5 || error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    if (d.last < 1) std::abort();
    const std::string once = DemoText(d);
    Demo again;
    if (!ParseDemo(once, "again.txt", again, error) || DemoText(again) != once) std::abort();
    if (again.input.size() != d.input.size() || again.seeds.size() != d.seeds.size()) std::abort();
    return 0;
}
