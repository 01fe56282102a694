// Where the font files come from: the font finder names the files to try
// for a face, best first; font.cpp opens and renders them. A desktop asks
// fontconfig (font_fontconfig.cpp); the web build has a fixed table of the
// fonts it bundles (web/font_files.cpp). Only platform/ sees this header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::font {

struct FontFile {
    std::string path;
    int index = 0;          // of the face inside the file
    std::string family;     // the file's own family name
    bool boldFace = false;  // the face is bold of its own (demibold or heavier)
};

class FontFinder {
public:
    // Looks only in `dirs` (none at all with an empty list), or where the
    // system keeps its fonts with nullopt. Null when it cannot start.
    static std::unique_ptr<FontFinder> Make(const std::optional<std::vector<std::string>>& dirs);
    virtual ~FontFinder() = default;
    // The files for the first family that has one, and the fallbacks after
    // them, best first. `japanese` asks for the Japanese language.
    virtual std::vector<FontFile> Find(const std::vector<std::string>& families, bool japanese, bool bold,
                                       int32_t pixelSize) = 0;
};

}  // namespace plat::font
