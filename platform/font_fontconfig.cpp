// The desktop's font finder: fontconfig, with its own substitutions.
#include <fontconfig/fontconfig.h>

#include "platform/font_files.h"

namespace plat::font {
namespace {

// Turns family names and a style into an ordered list of font files: Find describes the request as
// a fontconfig pattern, sorts the configuration's fonts against it and copies out what the caller
// needs to open each one. Make builds the configuration, and the finder it returns owns it until
// destroyed. Patterns and font sets live only within one Find call.
class FontconfigFinder final : public FontFinder {
public:
    explicit FontconfigFinder(FcConfig* config) : config_(config) {}
    ~FontconfigFinder() override { FcConfigDestroy(config_); }

    std::vector<FontFile> Find(const std::vector<std::string>& families, bool japanese, bool bold,
                               int32_t px) override {
        FcPattern* pat = FcPatternCreate();
        // Order matters: fontconfig prefers a family added earlier.
        for (const std::string& f : families)
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
        if (japanese) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddDouble(pat, FC_PIXEL_SIZE, px);
        // Both substitutions must come before the sort, which expects a pattern with rules and
        // defaults already filled in.
        FcConfigSubstitute(config_, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        // FcFalse turns trimming off, so fonts that add no new characters stay in the list as
        // fallbacks.
        FcFontSet* set = FcFontSort(config_, pat, FcFalse, nullptr, &result);
        std::vector<FontFile> files;
        for (int i = 0; set != nullptr && i < set->nfont; ++i) {
            FcPattern* font = FcFontRenderPrepare(config_, pat, set->fonts[i]);
            if (font == nullptr) continue;
            FontFile f;
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
                // The string belongs to the prepared pattern, so it is copied before
                // FcPatternDestroy below.
                f.path = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(font, FC_INDEX, 0, &f.index);
                FcChar8* family = nullptr;
                if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
                    f.family = reinterpret_cast<const char*>(family);
                // The prepared pattern carries the weight asked for; the
                // face's own weight says whether it is bold.
                int weight = FC_WEIGHT_REGULAR;
                FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
                f.boldFace = weight >= FC_WEIGHT_DEMIBOLD;
                files.push_back(std::move(f));
            }
            FcPatternDestroy(font);
        }
        if (set != nullptr) FcFontSetDestroy(set);
        FcPatternDestroy(pat);
        return files;
    }

private:
    FcConfig* config_;
};

}  // namespace

std::unique_ptr<FontFinder> FontFinder::Make(const std::optional<std::vector<std::string>>& dirs) {
    FcConfig* config = nullptr;
    // An empty list also comes this way: the new configuration holds no fonts, so Find returns no
    // files.
    if (dirs) {
        config = FcConfigCreate();
        for (const std::string& d : *dirs) FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(d.c_str()));
    } else {
        config = FcInitLoadConfigAndFonts();
    }
    if (config == nullptr) return nullptr;
    return std::make_unique<FontconfigFinder>(config);
}

}  // namespace plat::font
