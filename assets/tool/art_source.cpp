/*
 * Turns a text source into a paletted sheet. Load reads the whole file into lines_, then Directive
 * takes one command at a time, moving pos_ past the command and whatever rows or entries belong to
 * it. Legends map characters to palette entries and grids hold characters, so one grid can be
 * placed in several colourings. Put is the way both tiles and glyphs reach the pixels, and it
 * holds the placement rules. Names must be defined before they are used, and the first error ends
 * the build with a SourceError.
 */
#include "art_source.h"

#include <fstream>
#include <sstream>

namespace art {
namespace {

struct Legend {
    std::map<char, uint8_t> colours;
};

// rows holds exactly height strings of width characters, which ReadRows checks, so Put can index
// them without a test.
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;
    int line = 0;  // where it was defined, for errors
};

// slot is both the band's place in the font sheet and the one entry of 16 to 19 that CheckIndex
// lets its glyphs use.
struct Band {
    int slot = 0;
    std::string legend;
};

class Builder {
public:
    explicit Builder(const std::string& path) : path_(path) {}

    Sheet Run() {
        Load();
        // A sheet line gives a width of at least 1, so width 0 means that no such line was met.
        if (sheet_.pixels.width == 0) Fail(1, "no \"sheet\" line");
        return std::move(sheet_);
    }

private:
    void Load() {
        std::ifstream in(path_);
        if (!in) throw SourceError(path_ + ": cannot be read");
        std::string text;
        while (std::getline(in, text)) {
            // A file with CRLF line ends would otherwise give each grid row one character too
            // many.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            lines_.push_back(text);
        }
        // No step here: Directive consumes at least one line per call, and more for rows and
        // legend entries.
        for (pos_ = 0; pos_ < lines_.size();) Directive();
    }

    [[noreturn]] void Fail(size_t line, const std::string& what) const {
        throw SourceError(path_ + ":" + std::to_string(line) + ": " + what);
    }

    static std::vector<std::string> Words(const std::string& s) {
        std::istringstream is(s);
        std::vector<std::string> w;
        for (std::string t; is >> t;) w.push_back(t);
        return w;
    }

    // Text that is not skippable has at least one word, so callers may take the first of Words
    // without a check.
    static bool Skippable(const std::string& s) {
        size_t i = s.find_first_not_of(" \t");
        return i == std::string::npos || s[i] == ';';
    }

    int Number(const std::string& s, size_t line, int lo, int hi) const {
        size_t used = 0;
        int v = 0;
        try {
            v = std::stoi(s, &used);
        } catch (...) {
            // Words are never empty, so 0 used characters fails the test below; "12x" fails too,
            // with 2 of 3 used.
            used = 0;
        }
        if (used != s.size() || v < lo || v > hi)
            Fail(line, "\"" + s + "\" is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    }

    void NeedSheet(size_t line) const {
        if (sheet_.pixels.width == 0) Fail(line, "a \"sheet\" line must come first");
    }

    // Reads the h rows that follow a grid or glyph heading.
    Grid ReadRows(int w, int h, size_t headLine) {
        Grid g;
        g.width = w;
        g.height = h;
        g.line = int(headLine);
        // Rows are taken as they stand: a line starting with ';' is a pixel row here, not a
        // comment, and an empty line is a width error.
        for (int r = 0; r < h; ++r, ++pos_) {
            if (pos_ >= lines_.size()) Fail(headLine, "the grid ends after " + std::to_string(r) + " rows");
            const std::string& row = lines_[pos_];
            if (int(row.size()) != w)
                Fail(pos_ + 1, "row is " + std::to_string(row.size()) + " characters, the grid is " +
                                   std::to_string(w) + " wide");
            if (row.find(' ') != std::string::npos || row.find('\t') != std::string::npos)
                Fail(pos_ + 1, "blanks are not pixels; use the legend's characters");
            g.rows.push_back(row);
        }
        return g;
    }

    void Directive() {
        const size_t line = pos_ + 1;
        const std::string& text = lines_[pos_++];
        if (Skippable(text)) return;
        std::vector<std::string> w = Words(text);
        const std::string& k = w[0];
        if (importing_ && (k == "sheet" || k == "place" || k == "band")) return;
        if (importing_ && k == "glyph") {
            // The 16 rows must be skipped with their heading, or they would be read as commands.
            // pos_ may pass the end of the file, which simply ends the loop in Load.
            pos_ += 16;
            return;
        }
        if (k == "sheet") {
            if (w.size() != 4 && w.size() != 6) Fail(line, "sheet FILE WIDTH HEIGHT [fill INDEX]");
            if (sheet_.pixels.width != 0) Fail(line, "one sheet a file");
            sheet_.file = w[1];
            int width = Number(w[2], line, 1, 4096), height = Number(w[3], line, 1, 4096);
            sheet_.pixels = plat::MakeSurface(width, height);
            if (w.size() == 6) {
                if (w[4] != "fill") Fail(line, "sheet FILE WIDTH HEIGHT [fill INDEX]");
                uint8_t fill = uint8_t(Number(w[5], line, 0, 255));
                // Slot -1 stands for no band. Bands need a sheet first, so isFont is still false
                // and all of 16 to 19 are refused as fill.
                CheckIndex(fill, line, -1);
                std::fill(sheet_.pixels.pixels.begin(), sheet_.pixels.pixels.end(), fill);
            }
            // The fill does not count as placed, so a tile may go anywhere on it.
            written_.assign(sheet_.pixels.pixels.size(), false);
        } else if (k == "legend") {
            if (w.size() != 2 && w.size() != 3) Fail(line, "legend NAME [PARENT]");
            if (legends_.count(w[1])) Fail(line, "legend \"" + w[1] + "\" is defined twice");
            Legend l;
            if (w.size() == 3) {
                auto it = legends_.find(w[2]);
                if (it == legends_.end()) Fail(line, "no legend \"" + w[2] + "\" to build on");
                // A copy, so the entries below add to or replace the parent's without changing the
                // parent.
                l = it->second;
            }
            for (;;) {
                if (pos_ >= lines_.size()) Fail(line, "legend without \"end\"");
                const size_t ll = pos_ + 1;
                const std::string& t = lines_[pos_++];
                // A line starting with ';' is skipped here, so ';' cannot be a legend character.
                if (Skippable(t)) continue;
                std::vector<std::string> e = Words(t);
                if (e[0] == "end" && e.size() == 1) break;
                if (e.size() < 2 || e[0].size() != 1) Fail(ll, "a legend line is CHARACTER INDEX [; what it is]");
                if (e.size() > 2 && e[2][0] != ';') Fail(ll, "a legend line is CHARACTER INDEX [; what it is]");
                l.colours[e[0][0]] = uint8_t(Number(e[1], ll, 0, 255));
            }
            legends_[w[1]] = l;
        } else if (k == "grid") {
            if (w.size() != 4) Fail(line, "grid NAME WIDTH HEIGHT");
            if (grids_.count(w[1])) Fail(line, "grid \"" + w[1] + "\" is defined twice");
            int gw = Number(w[2], line, 1, 4096), gh = Number(w[3], line, 1, 4096);
            grids_[w[1]] = ReadRows(gw, gh, line);
        } else if (k == "place") {
            NeedSheet(line);
            bool mirror = false, over = false;
            for (size_t i = 5; i < w.size(); ++i) {
                if (w[i] == "mirror") mirror = true;
                else if (w[i] == "over") over = true;
                else Fail(line, "place GRID X Y LEGEND [mirror] [over]");
            }
            if (w.size() < 5) Fail(line, "place GRID X Y LEGEND [mirror] [over]");
            auto g = grids_.find(w[1]);
            if (g == grids_.end()) Fail(line, "no grid \"" + w[1] + "\"");
            auto l = legends_.find(w[4]);
            if (l == legends_.end()) Fail(line, "no legend \"" + w[4] + "\"");
            int x = Number(w[2], line, 0, 4095), y = Number(w[3], line, 0, 4095);
            Put(g->second, x, y, l->second, mirror, over, line, -1);
            sheet_.tiles.push_back(
                {w[1] + (mirror ? " mirrored" : ""), {x, y, x + g->second.width, y + g->second.height}});
        } else if (k == "import") {
            // Takes the legends and grids of another source (a picture made
            // of the sprites), not its sheet or placements.
            if (w.size() != 2) Fail(line, "import FILE");
            if (importing_) Fail(line, "an imported file may not import");
            // With no slash, find_last_of gives npos and adding 1 wraps to 0, so dir is empty;
            // "a/b.txt" gives "a/".
            std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
            Builder other(dir + w[1]);
            other.importing_ = true;
            // Load, not Run, since Run would demand a sheet and an import skips that line.
            other.Load();
            for (auto& [name, l] : other.legends_)
                if (!legends_.emplace(name, l).second) Fail(line, "legend \"" + name + "\" is defined twice");
            for (auto& [name, g] : other.grids_)
                if (!grids_.emplace(name, g).second) Fail(line, "grid \"" + name + "\" is defined twice");
        } else if (k == "band") {
            NeedSheet(line);
            if (w.size() != 3) Fail(line, "band SLOT LEGEND");
            int slot = Number(w[1], line, 15, 23);
            if (!legends_.count(w[2])) Fail(line, "no legend \"" + w[2] + "\"");
            bands_.push_back({slot, w[2]});
            // CheckIndex reads this flag, so logo tiles that use entry 19 must be placed after the
            // first band line.
            sheet_.isFont = true;
        } else if (k == "glyph") {
            NeedSheet(line);
            if (w.size() != 4) Fail(line, "glyph NAME X ROW");
            if (bands_.empty()) Fail(line, "glyphs come after the \"band\" lines");
            int x = Number(w[2], line, 0, 4095), row = Number(w[3], line, 0, 1);
            Grid g = ReadRows(16, 16, line);
            for (const Band& b : bands_) {
                // Bands are 32 pixels high from slot 15 down, with two glyph rows each: slot 17,
                // row 1 gives 544 - 480 + 16 = 80.
                int y = 32 * b.slot - 480 + 16 * row;
                Put(g, x, y, legends_[b.legend], false, false, line, b.slot);
            }
            // Recorded once, at its place in the slot 15 band, though it is drawn in each declared
            // band.
            sheet_.tiles.push_back({"glyph " + w[1], {x, 16 * row, x + 16, 16 * row + 16}});
        } else {
            Fail(line, "unknown line \"" + k + "\"");
        }
    }

    // Entries 16 to 19 are recoloured at run time; only a font band's own
    // glyph colour may use one, and the font's logo tiles the glow entry 19,
    // which the menu and the ready screen cycle while they show the logo.
    void CheckIndex(uint8_t v, size_t line, int bandSlot) const {
        if (v == 19 && sheet_.isFont && bandSlot < 0) return;
        // A glyph in band 17 may use 17 but not 18; in a band outside 16 to 19 none of the four
        // passes.
        if (v >= 16 && v <= 19 && v != bandSlot)
            Fail(line, "palette entry " + std::to_string(v) + " is recoloured at run time and may not be used here");
    }

    // `over` lays a tile on what is there: its entry-0 pixels are left out
    // and it may cover earlier pixels. Otherwise two tiles may not share a
    // pixel, which catches a tile put at the wrong place.
    void Put(const Grid& g, int x, int y, const Legend& l, bool mirror, bool over, size_t line, int bandSlot) {
        plat::Surface& s = sheet_.pixels;
        if (x + g.width > s.width || y + g.height > s.height)
            Fail(line,
                 "the tile reaches past the " + std::to_string(s.width) + " x " + std::to_string(s.height) + " sheet");
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c) {
                // Mirroring reads the row from its far end: at width 16, column 0 takes character
                // 15.
                char ch = g.rows[r][mirror ? g.width - 1 - c : c];
                auto it = l.colours.find(ch);
                if (it == l.colours.end())
                    Fail(size_t(g.line + 1 + r), std::string("character '") + ch +
                                                     "' is not in the legend used at line " + std::to_string(line));
                CheckIndex(it->second, line, bandSlot);
                // The pixel stays unmarked in written_, so a later plain tile may still use it.
                if (over && it->second == 0) continue;
                size_t at = size_t(y + r) * s.width + size_t(x + c);
                if (written_[at] && !over)
                    Fail(line,
                         "the tile overlaps another at (" + std::to_string(x + c) + ", " + std::to_string(y + r) + ")");
                // Marked for `over` tiles too, so a later plain tile on the same pixel fails.
                written_[at] = true;
                s.pixels[at] = it->second;
            }
    }

    std::string path_;
    std::vector<std::string> lines_;
    size_t pos_ = 0;
    Sheet sheet_;
    std::vector<bool> written_;
    std::map<std::string, Legend> legends_;
    std::map<std::string, Grid> grids_;
    std::vector<Band> bands_;
    bool importing_ = false;
};

}  // namespace

Sheet BuildSheet(const std::string& path) { return Builder(path).Run(); }

}  // namespace art
