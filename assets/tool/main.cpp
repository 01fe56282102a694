// pyrokit-assets: builds the game's bitmaps from their text sources.
//
//   pyrokit-assets [--src DIR] [--out DIR] [--contact-sheet FILE.png] [--icons DIR]
//
// --out writes FONT.bmp, spr_R.bmp, surf_r.bmp and kop.bmp (8-bit indexed,
// the game's palette); --contact-sheet draws every tile at twice its size
// for people to judge; --icons writes the desktop icon in every size.
// Without --src the sources of the build are used.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/media/palette.h"
#include "art_source.h"
#include "contact_sheet.h"
#include "icon.h"
#include "platform/bitmap.h"

#ifndef PYROKIT_ASSETS_SRC
#define PYROKIT_ASSETS_SRC "."
#endif

namespace {

const char* const Sources[] = {"font.txt", "sprites.txt", "tiles.txt", "title.txt"};

int Usage() {
    std::fprintf(stderr, "usage: pyrokit-assets [--src DIR] [--out DIR] [--contact-sheet FILE.png] [--icons DIR]\n");
    return 2;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Write beside and rename, so a failed build never leaves half a bitmap
    // where the game looks for it.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error(tmp + ": cannot be written");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    std::string src = PYROKIT_ASSETS_SRC, out, sheetPng, icons;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--src" || a == "--out" || a == "--contact-sheet" || a == "--icons") && i + 1 < argc) {
            std::string v = argv[++i];
            (a == "--src" ? src : a == "--out" ? out : a == "--icons" ? icons : sheetPng) = v;
        } else {
            return Usage();
        }
    }
    if (out.empty() && sheetPng.empty() && icons.empty()) return Usage();
    try {
        std::vector<art::Sheet> sheets;
        for (const char* s : Sources) sheets.push_back(art::BuildSheet(src + "/" + s));
        if (!out.empty())
            for (const art::Sheet& s : sheets)
                WriteFile(out + "/" + s.file, plat::EncodeBitmap8(s.pixels, GamePaletteObject()));
        if (!sheetPng.empty()) art::WriteContactSheet(sheets, sheetPng);
        if (!icons.empty()) art::WriteIcons(sheets, icons);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pyrokit-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
