/*
 * Draws one PNG that shows the art sheets at twice their size. WriteContactSheet borrows the
 * program's drawing globals (palette, FontSurface, BackBuffer, ScreenTop), so the program's font
 * and logo code does the lettering, and composes a logo, an arena corner and the key caps on small
 * surfaces. Flow places these pictures and the sheets' labelled tiles on one tall indexed canvas.
 * Once all drawing is done, the used rows are turned from palette entries into RGB and written,
 * and the borrowed pointers are cleared.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "platform/display.h"

namespace art {
namespace {

constexpr int32_t Width = 1280;
constexpr uint8_t Floor = 20;
constexpr uint32_t White = 0xFFFFFF;

const Sheet& Find(const std::vector<Sheet>& sheets, const std::string& file) {
    for (const Sheet& s : sheets)
        if (s.file == file) return s;
    throw std::runtime_error("no sheet " + file + " among the sources");
}

// Clips to the surface, with r and b exclusive, so callers may pass rectangles that reach outside.
void Fill(plat::Surface& s, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
    for (int32_t y = std::max(t, 0); y < std::min(b, s.height); ++y)
        for (int32_t x = std::max(l, 0); x < std::min(r, s.width); ++x) s.Row(y)[x] = v;
}

// Copies a rectangle at twice its size; keyed copies skip entry 0 as the
// game's keyed copies do.
void Blt2x(plat::Surface& dst, int32_t x, int32_t y, const plat::Surface& src, const plat::Rect& r, bool keyed) {
    for (int32_t sy = r.top; sy < r.bottom; ++sy)
        for (int32_t sx = r.left; sx < r.right; ++sx) {
            uint8_t v = src.Row(sy)[sx];
            if (keyed && v == 0) continue;
            // Each source pixel becomes a 2 x 2 block: the one 3 right and 1 down of the corner
            // starts at x + 6, y + 2. Going through Fill clips copies at the canvas edge.
            Fill(dst, x + 2 * (sx - r.left), y + 2 * (sy - r.top), x + 2 * (sx - r.left) + 2, y + 2 * (sy - r.top) + 2,
                 v);
        }
}

void Text(plat::Surface& on, int32_t x, int32_t y, const std::string& s, int32_t slot = 15, uint32_t colour = 0) {
    // BackBuffer stays pointed at this surface after the call, so code that draws text on another
    // one must set it again first.
    BackBuffer = &on;
    DrawFontText(s, int16_t(x), int16_t(y), slot, colour);
}

std::string RectText(const plat::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Lays entries out left to right, wrapping at the canvas width.
struct Flow {
    plat::Surface& canvas;
    int32_t x = 16, y = 0, rowHeight = 0;

    void Heading(const std::string& text) {
        NewLine();
        y += 16;
        Text(canvas, 16, y, text);
        // 16 for the text and 12 below it: on a fresh Flow the text is at y 16 and the next entry
        // at y 44.
        y += 16 + 12;
    }
    void NewLine() {
        // x still at 16 means the row is empty, so repeated calls add no extra gap.
        if (x > 16) y += rowHeight + 12;
        x = 16;
        rowHeight = 0;
    }
    // Reserves w x h and returns its top-left.
    std::pair<int32_t, int32_t> Take(int32_t w, int32_t h) {
        // An entry too wide for any row still goes at x 16, since NewLine on an empty row moves
        // nothing.
        if (x + w > Width - 16) NewLine();
        auto at = std::make_pair(x, y);
        x += w + 24;
        rowHeight = std::max(rowHeight, h);
        return at;
    }
    void Tile(const plat::Surface& src, const plat::Rect& r, bool keyed) {
        std::string label = RectText(r);
        int32_t w = 2 * (r.right - r.left), h = 2 * (r.bottom - r.top);
        // Reserves 16 pixels a label character after a gap of 6, and at least the label's height.
        // A 70 x 22 cap labelled 0,128,70,150 takes 140 + 6 + 192 = 338 by 44.
        auto [tx, ty] = Take(w + 6 + 16 * int32_t(label.size()), std::max(h, 16));
        Blt2x(canvas, tx, ty, src, r, keyed);
        // Centres the label beside the tile: 14 down for a height of 44, 0 for a tile lower than
        // the text.
        Text(canvas, tx + w + 6, ty + std::max(0, (h - 16) / 2), label);
    }
    void Picture(const plat::Surface& pic) {
        auto [tx, ty] = Take(2 * pic.width, 2 * pic.height);
        Blt2x(canvas, tx, ty, pic, {0, 0, pic.width, pic.height}, false);
    }
};

// A corner of an arena as the battle draws it: floor, walls, items over
// floor and over a wall, bombs of both rows, a blast, the four players and
// a dead one, then the four status lines.
plat::Surface Arena(const plat::Surface& spr, const plat::Surface& tiles) {
    // 40 cells of 16 give the width; 9 rows take 144 lines, and the text rows from 160 to 224 fill
    // the rest.
    plat::Surface a = plat::MakeSurface(640, 224);
    Fill(a, 0, 0, a.width, a.height, Floor);
    const int cols = 40, rows = 9;
    // '#', '+' and 'b' pick tiles below; the other characters, digits and blanks, leave the floor
    // showing.
    static const char* const map[rows] = {
        "########################################", "#1    b       b    bbb  b  b  bb b  b  #",
        "# + +b+ + +b+ +b+b+ + + + +b+ + +b+ +b #", "#                          b  b  b    b#",
        "#b+ + +b+ +b+ + + + + + + + +b+b+ + +  #", "#                      b  b bb    b   b#",
        "# + +b+ + + +b+ + + + + +b+ + + +b+ +  #", "#2   b    b  b   b b         b b       #",
        "########################################",
    };
    auto cell = [&](int cx, int cy, const plat::Surface& src, int l, int t, bool keyed) {
        plat::Blt(a, 16 * cx, 16 * cy, src, {l, t, l + 16, t + 16}, keyed);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            char c = map[y][x];
            if (c == '#') cell(x, y, tiles, 32, 0, false);
            if (c == '+') cell(x, y, tiles, 16, 0, false);
            if (c == 'b') cell(x, y, tiles, 0, 0, false);
        }
    struct Sprite {
        int x, y, l, t;
    };
    static const Sprite items[] = {
        {3, 1, 0, 112},   {5, 1, 16, 112},  {7, 1, 32, 112},  {9, 1, 64, 96},
        {11, 1, 48, 112}, {12, 1, 64, 112}, {15, 1, 80, 112}, {6, 1, 64, 112},  // the last over a wall
    };
    // Sprites go on after the tiles, and things after items, as a later copy covers an earlier
    // one. Keying relies on the colour key WriteContactSheet set on its copy of the sheet.
    for (const Sprite& s : items) cell(s.x, s.y, spr, s.l, s.t, true);
    static const Sprite things[] = {
        // bombs, both rows
        {2, 3, 0, 80},
        {3, 3, 16, 80},
        {5, 3, 32, 80},
        {7, 3, 48, 80},
        {8, 3, 0, 96},
        {12, 3, 16, 96},
        {13, 3, 32, 96},
        {14, 3, 48, 96},
        // a blast: a cross of fire
        {20, 5, 64, 80},
        {19, 5, 64, 80},
        {18, 5, 64, 80},
        {21, 5, 64, 80},
        {22, 5, 64, 80},
        {20, 3, 64, 80},
        {20, 4, 64, 80},
        {20, 6, 64, 80},
        {20, 7, 64, 80},
        // the players walking, and the dead
        {1, 1, 0, 0},
        {3, 5, 32, 16},
        {9, 5, 64, 32},
        {13, 5, 96, 48},
        {24, 3, 80, 80},
        {26, 3, 80, 96},
        {28, 7, 16, 0},
        {29, 7, 48, 16},
        {31, 7, 80, 32},
        {33, 7, 112, 48},
    };
    for (const Sprite& s : things) cell(s.x, s.y, spr, s.l, s.t, true);
    Text(a, 16, 160, "NORMAL");
    // Mode words in their groups' slots and full pulse colours.
    Text(a, 176, 160, "KICK", 16, plat::Rgb(0, 255, 0));
    Text(a, 336, 160, "NANAME", 19, plat::Rgb(255, 255, 0));
    Text(a, 496, 160, "- DIE -");
    const char* lines[3] = {"BOMB:05", "POW :12", "TIME:99"};
    // Column p starts at 160p - 144, so at 16, 176, 336 and 496, under the words above, in font
    // slots 20 to 23.
    for (int p = 1; p <= 4; ++p)
        for (int l = 0; l < 3; ++l) Text(a, 160 * p - 144, 176 + 16 * l, lines[l], 19 + p);
    return a;
}

// The caps as the menu (keyed) and the ready screen (unkeyed) draw them,
// with their labels.
plat::Surface Caps(const plat::Surface& spr) {
    plat::Surface c = plat::MakeSurface(640, 120);
    Fill(c, 0, 0, c.width, c.height, Floor);
    BackBuffer = &c;
    const plat::Rect wide{0, 128, 70, 150}, small{70, 128, 92, 150};
    for (int k = 0; k < 3; ++k) {
        plat::Blt(c, 4, 4 + 24 * k, spr, wide, true);
        DrawFontText("F" + std::to_string(k + 1), 21, int16_t(7 + 24 * k), 15, White);
    }
    plat::Blt(c, 4, 76, spr, wide, true);
    DrawFontText("ENT", 16, 79, 15, White);
    DrawFontText("GAME START", 104, 80, 15, White);
    const char* labels[4][5] = {{"E", "X", "S", "F", " TAB"},
                                {"U", "N", "H", "K", "    "},
                                {"↑", "↓", "←", "→", "CTRL"},
                                {"8", "2", "4", "6", "  0 "}};
    for (int p = 0; p < 2; ++p) {
        int x0 = 260 + 170 * p;
        // Offsets in the order of the labels: up, down, left, right. The outer caps span 48 + 22 =
        // 70, the width of the wide cap under them.
        const int pos[4][2] = {{24, 0}, {24, 24}, {0, 12}, {48, 12}};
        for (int k = 0; k < 4; ++k) {
            plat::Blt(c, x0 + pos[k][0], 4 + pos[k][1], spr, small, false);
            DrawFontText(labels[p * 2][k], int16_t(x0 + pos[k][0] + 3), int16_t(7 + pos[k][1]), 15, White);
        }
        plat::Blt(c, x0, 52, spr, wide, false);
        DrawFontText(labels[p * 2][4], int16_t(x0 + 3), 55, 15, White);
    }
    return c;
}

}  // namespace

void WriteContactSheet(const std::vector<Sheet>& sheets, const std::string& pngPath) {
    // The lookups come before any global is touched, so a missing sheet throws with the program's
    // state unchanged.
    const Sheet& font = Find(sheets, "FONT.bmp");
    const Sheet& spr = Find(sheets, "spr_R.bmp");
    const Sheet& tiles = Find(sheets, "surf_r.bmp");
    const Sheet& kop = Find(sheets, "kop.bmp");

    // The game's own text and logo code draws the labels, so the sheet also
    // shows the font exactly as the game uses it.
    PaletteEntries = GamePalette();
    Palette = CreatePalette(PaletteEntries);
    // A copy, so setting its colour key leaves the caller's sheet as it was.
    FontSurface = std::make_unique<plat::Surface>(font.pixels);
    SetColorKey(*FontSurface, 0, 0);
    ScreenTop = 0;

    // 4000 is a ceiling: the pixel loop at the end reads rows up to flow.y + 16 unclipped, so the
    // entries must fit, and this must grow with the art.
    plat::Surface canvas = plat::MakeSurface(Width, 4000);
    Fill(canvas, 0, 0, canvas.width, canvas.height, Floor);
    Flow flow{canvas};

    plat::Surface logo = plat::MakeSurface(240, 34);
    Fill(logo, 0, 0, logo.width, logo.height, Floor);
    BackBuffer = &logo;
    DrawLogo();
    flow.Heading("THE LOGO, THE ARENA AND THE CAPS AS THE GAME DRAWS THEM");
    flow.Picture(logo);
    flow.NewLine();
    // The sprite sheet keyed on entry 0, as the battle and the menu load it.
    plat::Surface sprKeyed = spr.pixels;
    SetColorKey(sprKeyed, 0, 0);
    flow.Picture(Arena(sprKeyed, tiles.pixels));
    flow.NewLine();
    flow.Picture(Caps(sprKeyed));

    flow.Heading("SPR-R.BMP, KEYED OVER THE FLOOR");
    for (const Tile& t : spr.tiles) flow.Tile(sprKeyed, t.rect, true);
    flow.Heading("THE CAPS UNKEYED, AS THE READY SCREEN COPIES THEM");
    for (const Tile& t : spr.tiles)
        if (t.rect.bottom - t.rect.top == 22) flow.Tile(sprKeyed, t.rect, false);
    flow.Heading("SURF-R.BMP, UNKEYED");
    for (const Tile& t : tiles.tiles) flow.Tile(tiles.pixels, t.rect, false);
    flow.Heading("KOP.BMP, UNKEYED");
    for (const Tile& t : kop.tiles) flow.Tile(kop.pixels, t.rect, false);
    flow.Heading("FONT.BMP, KEYED: BANDS 15 TO 23");
    flow.NewLine();
    {
        auto [fx, fy] = flow.Take(2 * font.pixels.width, 2 * font.pixels.height);
        Blt2x(canvas, fx, fy, font.pixels, {0, 0, font.pixels.width, font.pixels.height}, true);
    }
    flow.NewLine();
    // NewLine has moved y below the last row, so only a 16-line margin is added and the unused
    // canvas is left out.
    const int32_t height = flow.y + 16;

    std::vector<uint32_t> rgb(size_t(Width) * height);
    // Through the program's copy, so slots recoloured above show so.
    const auto& pal = PaletteEntries;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const plat::PaletteEntry& e = pal[canvas.Row(y)[x]];
            rgb[size_t(y) * Width + x] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
        }
    plat::WritePng(pngPath, rgb.data(), Width, height);
    // BackBuffer points at the local canvas by now, which ends with this function, so it must not
    // stay set.
    BackBuffer = nullptr;
    FontSurface.reset();
    Palette.reset();
}

}  // namespace art
