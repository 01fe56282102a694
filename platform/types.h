// Small value types shared by everything above the platform layer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace plat {

// One palette entry as the 8-bit display keeps it: red, green, blue, flags.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// left, top, right, bottom in pixels; right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A failing platform call. `number` is the error number the game's error
// path reports (a display result code such as 0x88760000 + n, or one of the
// old runtime's numbers: 53 file not found, 481 invalid picture, ...);
// what() carries a readable detail that names the file or the call.
class Error : public std::runtime_error {
public:
    Error(int32_t code, const std::string& detail) : std::runtime_error(detail), number(code) {}
    int32_t number;
};

// Error numbers the platform raises.
namespace err {
constexpr int32_t FileNotFound = 53;     // a file that should be there is not
constexpr int32_t PathAccess = 75;       // a file or folder that cannot be opened
constexpr int32_t InvalidPicture = 481;  // a bitmap file we refuse to read
constexpr int32_t InvalidParams = 5;     // a call given a value it cannot take
constexpr int32_t OutOfMemory = 7;
constexpr int32_t Generic = static_cast<int32_t>(0x80004005u);  // unspecified failure
}  // namespace err

// Colour value as the game passes it: red + 256 * green + 65536 * blue.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace plat
