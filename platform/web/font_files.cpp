// The web build's font finder: no fontconfig, a fixed table of the fonts
// the page bundles (the same files a desktop's fontconfig picks for the
// game's two faces, cut down to the characters the game draws).
#include "platform/font_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace plat::font {
namespace {

// Where the page's file system holds the bundled fonts.
constexpr const char* kBundledFonts = "/fonts";

struct Bundled {
    const char* family;
    const char* file;
    bool bold;
};

constexpr Bundled kFonts[] = {
    {"DejaVu Sans Mono", "DejaVuSansMono.ttf", false},
    {"DejaVu Sans Mono", "DejaVuSansMono-Bold.ttf", true},
    {"IPAGothic", "ipag.ttf", false},
};

bool SameName(const std::string& a, const char* b) {
    const std::string other = b;
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

class BundledFinder final : public FontFinder {
public:
    explicit BundledFinder(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {}

    std::vector<FontFile> Find(const std::vector<std::string>& families, bool japanese, bool bold, int32_t) override {
        // The families asked for, then the generic ones, as fontconfig
        // falls back: Japanese text to IPAGothic, the rest to DejaVu Sans
        // Mono (the only Latin face bundled).
        std::vector<std::string> order;
        for (const std::string& f : families) order.push_back(SameName(f, "monospace") ? "DejaVu Sans Mono" : f);
        order.push_back(japanese ? "IPAGothic" : "DejaVu Sans Mono");
        order.push_back(japanese ? "DejaVu Sans Mono" : "IPAGothic");
        std::vector<FontFile> files;
        for (const std::string& family : order) {
            // Within a family the weight asked for comes first.
            for (int pass = 0; pass < 2; ++pass) {
                for (const Bundled& b : kFonts) {
                    if (!SameName(family, b.family) || (b.bold == bold) != (pass == 0)) continue;
                    Add(files, b);
                }
            }
        }
        return files;
    }

private:
    void Add(std::vector<FontFile>& files, const Bundled& b) const {
        for (const std::string& dir : dirs_) {
            std::string path = dir + "/" + b.file;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            for (const FontFile& f : files)
                if (f.path == path) return;
            files.push_back({path, 0, b.family, b.bold});
            return;
        }
    }

    std::vector<std::string> dirs_;
};

}  // namespace

std::unique_ptr<FontFinder> FontFinder::Make(const std::optional<std::vector<std::string>>& dirs) {
    return std::make_unique<BundledFinder>(dirs ? *dirs : std::vector<std::string>{kBundledFonts});
}

}  // namespace plat::font
