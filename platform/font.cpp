// System-font text: a font finder (fontconfig's on a desktop,
// font_files.h) names a file for the face the game asks for, FreeType
// renders it without grey levels, since the old 8-bit screen drew text in
// one palette colour.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "platform/font_files.h"
#include "platform/utf8.h"

namespace plat {
namespace font {
namespace {

struct Glyph {
    int32_t left = 0;  // of the bitmap, from the pen position
    int32_t top = 0;   // of the bitmap, above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> bits;  // width x rows, 1 = set
};

struct Face {
    FT_Face ft = nullptr;
    FaceInfo info;
    std::array<std::unique_ptr<Glyph>, 128> ascii;  // the banner's glyphs, without hashing
    std::unordered_map<char32_t, Glyph> others;

    ~Face() {
        if (ft != nullptr) FT_Done_Face(ft);
    }
    const Glyph& Get(char32_t cp);
    Glyph Render(char32_t cp) const;
};

// Windows sizes a font in points of a 96-dpi screen.
int32_t PixelSize(double points) {
    if (!std::isfinite(points) || points <= 0) points = 12;
    return static_cast<int32_t>(std::clamp(std::nearbyint(points * 96.0 / 72.0), 1.0, 512.0));
}

bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A Japanese face: named in Japanese, asked for with the Japanese character
// set, or one of the Japanese faces Windows shipped under Latin names.
bool JapaneseFace(const FontSpec& s) {
    if (s.charset == 128) return true;
    for (char c : s.face)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    for (const char* n : {"MS Gothic", "MS PGothic", "MS UI Gothic", "MS Mincho", "MS PMincho"})
        if (SameAscii(s.face, n)) return true;
    return false;
}

// Families to ask for, best first. Windows' "Terminal" and "Fixedsys" are
// fixed-pitch screen fonts no Linux system has under that name; the
// Japanese faces need the fixed-pitch IPAGothic, whose half-width and
// full-width cells match the old 8 and 16 pixels.
std::vector<std::string> Families(const FontSpec& s) {
    if (SameAscii(s.face, "Terminal") || SameAscii(s.face, "Fixedsys")) return {"DejaVu Sans Mono", "monospace"};
    std::vector<std::string> f;
    if (!s.face.empty()) f.push_back(s.face);
    if (JapaneseFace(s)) f.push_back("IPAGothic");
    return f;
}

struct FontSystem {
    FT_Library ft = nullptr;
    bool ftFailed = false;
    std::unique_ptr<FontFinder> finder;
    std::optional<std::vector<std::string>> dirs;
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;  // null: nothing found
    FontSpec lastSpec;
    Face* last = nullptr;
    bool haveLast = false;
    bool warned = false;

    ~FontSystem() { Forget(); }

    void Forget() {
        faces.clear();
        haveLast = false;
        last = nullptr;
        finder.reset();
        if (ft != nullptr) FT_Done_FreeType(ft);
        ft = nullptr;
        ftFailed = false;
        warned = false;
    }

    bool Ready() {
        if (ft == nullptr && !ftFailed && FT_Init_FreeType(&ft) != 0) {
            ft = nullptr;
            ftFailed = true;
        }
        if (finder == nullptr) finder = FontFinder::Make(dirs);
        return ft != nullptr && finder != nullptr;
    }

    Face* Resolve(const FontSpec& spec);
    std::unique_ptr<Face> Load(const FontSpec& spec, int32_t px);
    std::unique_ptr<Face> Open(const FontFile& file, bool bold, int32_t px);
};

FontSystem& fs() {
    static FontSystem f;
    return f;
}

Face* FontSystem::Resolve(const FontSpec& spec) {
    // The battle draws its banner every frame in one font: skip the lookup.
    if (haveLast && spec == lastSpec) return last;
    const int32_t px = PixelSize(spec.size);
    std::string key = spec.face + '\x1f' + std::to_string(spec.charset) + (spec.bold ? "b" : "r") + std::to_string(px);
    auto it = faces.find(key);
    if (it == faces.end()) it = faces.emplace(key, Load(spec, px)).first;
    if (it->second == nullptr && !warned) {
        warned = true;
        std::fprintf(stderr, "PYROKIT: no font found for \"%s\"; its text is not drawn\n", spec.face.c_str());
    }
    lastSpec = spec;
    last = it->second.get();
    haveLast = true;
    return last;
}

std::unique_ptr<Face> FontSystem::Load(const FontSpec& spec, int32_t px) {
    if (!Ready()) return nullptr;
    // Best match first; a file FreeType cannot open gives way to the next.
    for (const FontFile& file : finder->Find(Families(spec), JapaneseFace(spec), spec.bold, px))
        if (std::unique_ptr<Face> face = Open(file, spec.bold, px)) return face;
    return nullptr;
}

std::unique_ptr<Face> FontSystem::Open(const FontFile& file, bool bold, int32_t px) {
    auto face = std::make_unique<Face>();
    if (FT_New_Face(ft, file.path.c_str(), file.index, &face->ft) != 0) {
        face->ft = nullptr;
        return nullptr;
    }
    FT_Face f = face->ft;
    if (FT_IS_SCALABLE(f)) {
        if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px)) != 0) return nullptr;
    } else {
        // A bitmap font: the strike nearest the size.
        if (f->num_fixed_sizes <= 0) return nullptr;
        int best = 0;
        for (int i = 1; i < f->num_fixed_sizes; ++i)
            if (std::abs(f->available_sizes[i].height - px) < std::abs(f->available_sizes[best].height - px)) best = i;
        if (FT_Select_Size(f, best) != 0) return nullptr;
    }
    face->info.family = file.family;
    face->info.file = file.path;
    face->info.pixelSize = px;
    // The cell as Windows measured it: ascent and descent each rounded to
    // the nearest pixel (FreeType's own metrics round outwards, which makes
    // IPAGothic's 16-pixel cell 17 pixels high).
    FT_Pos ascender = f->size->metrics.ascender, descender = f->size->metrics.descender;
    if (FT_IS_SCALABLE(f)) {
        ascender = FT_MulFix(f->ascender, f->size->metrics.y_scale);
        descender = FT_MulFix(f->descender, f->size->metrics.y_scale);
    }
    face->info.ascent = static_cast<int32_t>((ascender + 32) >> 6);
    face->info.height = face->info.ascent + static_cast<int32_t>((-descender + 32) >> 6);
    face->info.boldFace = bold && file.boldFace;
    face->info.emboldened = bold && !file.boldFace;
    return face;
}

Glyph Face::Render(char32_t cp) const {
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(ft, cp);
    constexpr FT_Int32 kLoad = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(ft, index, kLoad) != 0 && (index == 0 || FT_Load_Glyph(ft, 0, kLoad) != 0)) {
        g.advance = info.pixelSize / 2;
        return g;
    }
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        return g;
    }
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    g.rows = static_cast<int32_t>(bm.rows);
    const int32_t w = static_cast<int32_t>(bm.width);
    // Thickened by one pixel to the right, as Windows made bold of a face
    // that had none; the advance stays, so text keeps its columns.
    const int32_t extra = info.emboldened ? 1 : 0;
    g.width = w + extra;
    g.bits.assign(static_cast<size_t>(g.width) * g.rows, 0);
    for (int32_t y = 0; y < g.rows; ++y) {
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* out = g.bits.data() + static_cast<size_t>(y) * g.width;
        for (int32_t x = 0; x < w; ++x) {
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO   ? (row[x >> 3] >> (7 - (x & 7))) & 1
                      : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128
                                                            : false;
            if (!on) continue;
            out[x] = 1;
            if (extra) out[x + 1] = 1;
        }
    }
    return g;
}

const Glyph& Face::Get(char32_t cp) {
    if (cp < ascii.size()) {
        if (!ascii[cp]) ascii[cp] = std::make_unique<Glyph>(Render(cp));
        return *ascii[cp];
    }
    auto it = others.find(cp);
    if (it == others.end()) it = others.emplace(cp, Render(cp)).first;
    return it->second;
}

}  // namespace

std::optional<FaceInfo> Describe(const FontSpec& spec) {
    Face* f = fs().Resolve(spec);
    if (f == nullptr) return std::nullopt;
    return f->info;
}

int32_t TextWidth(const FontSpec& spec, std::string_view utf8) {
    Face* f = fs().Resolve(spec);
    if (f == nullptr) return 0;
    int64_t w = 0;
    for (char32_t cp : DecodeUtf8(utf8)) w += f->Get(cp).advance;
    return static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX));
}

void UseFontDirectories(const std::optional<std::vector<std::string>>& dirs) {
    fs().Forget();
    fs().dirs = dirs;
}

}  // namespace font

void RenderText(Surface& dst, int32_t x, int32_t y, std::string_view utf8) {
    font::Face* f = font::fs().Resolve(dst.font);
    if (f == nullptr || utf8.empty()) return;
    const std::u32string text = DecodeUtf8(utf8);
    const Palette* pal = dst.palette.get();
    const int64_t W = dst.width, H = dst.height;

    if (!dst.fontTransparent) {
        int64_t width = 0;
        for (char32_t cp : text) width += f->Get(cp).advance;
        const uint8_t fill = NearestEntry(pal, dst.fillColor);
        int64_t l = std::max<int64_t>(x, 0), r = std::min<int64_t>(int64_t(x) + width, W);
        int64_t t = std::max<int64_t>(y, 0), b = std::min<int64_t>(int64_t(y) + f->info.height, H);
        for (int64_t row = t; row < b && l < r; ++row)
            std::fill(dst.Row(static_cast<int32_t>(row)) + l, dst.Row(static_cast<int32_t>(row)) + r, fill);
    }

    const uint8_t fore = NearestEntry(pal, dst.foreColor);
    const int64_t baseline = int64_t(y) + f->info.ascent;
    int64_t pen = x;
    for (char32_t cp : text) {
        const font::Glyph& g = f->Get(cp);
        const int64_t gx = pen + g.left, gy = baseline - g.top;
        pen += g.advance;
        // Only the part of the glyph that lies on the surface.
        const int64_t c0 = std::max<int64_t>(0, -gx), c1 = std::min<int64_t>(g.width, W - gx);
        const int64_t r0 = std::max<int64_t>(0, -gy), r1 = std::min<int64_t>(g.rows, H - gy);
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* bits = g.bits.data() + r * g.width;
            uint8_t* out = dst.Row(static_cast<int32_t>(gy + r));
            for (int64_t c = c0; c < c1; ++c)
                if (bits[c]) out[gx + c] = fore;
        }
    }
}

}  // namespace plat
