// The battle tests' shared set-up (battle_fixture.h).
#include "battle_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/media/display.h"
#include "app/media/palette.h"
#include "app/settings/settings.h"
#include "app/start/system.h"
#include "app/start/take_over_display.h"
#include "battle/state.h"
#include "com/com_player.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/window.h"

namespace battle_test {

// Prepares what the battle tests run on and reads back what they draw. The sheets are written once
// per process as 8-bit bitmaps in the game palette; OpenBattleDisplay resets settings and state,
// points the program at that folder and opens a headless display; RunBattleFrames drives a screen
// for a set number of flips. ShowsTile, ShowsOnly and ReadFontText look at BackBuffer, so they
// need the display to be open.
void WriteBmp(const std::filesystem::path& path, const plat::Surface& s) {
    std::vector<uint8_t> bytes = plat::EncodeBitmap8(s, GamePaletteObject());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder with FONT.bmp, spr_R.bmp and surf_r.bmp made of signed cells.
const std::string& SignedDataDir() {
    static const std::string dir = [] {
        auto d = ScratchDir("battle_tests");
        // Static, so its destructor runs at program exit and not when the lambda returns. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        static struct Remove {
            std::filesystem::path path;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remove{d};
        WriteBmp(d / "FONT.bmp", SignedFont());
        WriteBmp(d / "spr_R.bmp", SignedSheet(128, 152));
        WriteBmp(d / "surf_r.bmp", SignedSheet(48, 16));
        return d.string();
    }();
    return dir;
}

// The settings start-up gives, with the round options at their defaults.
void DefaultSettings(int16_t screenTop) {
    ResetProgramState();
    SetScreenTop(screenTop);
    SetGameSpeed(12);
    SetSoundOn(False);
    SetStartRoundOptions();
}

// A headless display, flip chain, palette, font surface and drawing state
// as start-up leaves them.
void OpenBattleDisplay(int16_t screenTop, double clockStart) {
    // Seats, display objects and the flip hook of an earlier test are dropped before the new
    // display opens, so tests can follow one another in one process.
    plat::ResetWindowSystem();
    com::SetSeats({});  // every slot a person's
    ReleaseDisplayObjects();
    SetAfterFlipHook(nullptr);
    DefaultSettings(screenTop);
    ResetBattleState();
    SetProgramDir(SignedDataDir());
    plat::DisplayOptions o;
    o.headless = true;
    o.clockStart = clockStart;
    plat::OpenDisplay(o);
    CreateDisplayObject();
    TakeOverDisplay(screenTop == 0);
}

void FillBackBuffer(uint8_t index) { std::fill(BackBuffer->pixels.begin(), BackBuffer->pixels.end(), index); }

// True when the 16 x 16 square at (x, y) of the back buffer shows `tile` of
// `sheet` copied with the colour key over a square of `under`.
bool ShowsTile(int x, int y, const plat::Surface& sheet, const plat::Rect& tile, uint8_t under, bool keyed) {
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            const uint8_t src = sheet.Row(tile.top + v)[tile.left + u];
            // Entry 0 is the key: keyed, such a pixel must show what was there before; unkeyed, it
            // must be copied as 0.
            const uint8_t want = (keyed && src == 0) ? under : src;
            if (BackBuffer->Row(y + v)[x + u] != want) return false;
        }
    return true;
}

bool ShowsOnly(int x, int y, uint8_t index) {
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            if (BackBuffer->Row(y + v)[x + u] != index) return false;
    return true;
}

ReadText ReadFontText(int x, int y, uint8_t under) {
    static const char* row0[21] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " ",
                                   "?", "-", ":", ";", ",", ".", "←", "↓", "→", "↑"};
    ReadText out;
    for (int i = 0;; ++i) {
        const int cx = x + 16 * i;
        // The right edge is checked first, so no pixel beyond the row is read. A drawn space does
        // not stop the loop, as its signed glyph has pixels of its own.
        if (cx + 16 > BackBuffer->width || ShowsOnly(cx, y, under)) break;
        bool found = false;
        for (int slot = 15; slot <= 23 && !found; ++slot)
            for (int g = 0; g < 2 && !found; ++g)
                for (int c = 0; c < 26 && !found; ++c) {
                    // Band 15 starts at row 0 and band 23 at 256; with glyph row 1 the last tile
                    // ends at 288, the font's height.
                    const int top = 32 * slot - 480 + 16 * g;
                    if (!ShowsTile(cx, y, *FontSurface, {16 * c, top, 16 * c + 16, top + 16}, under)) continue;
                    found = true;
                    if (g == 1) out.text += static_cast<char>('A' + c);
                    else out.text += c < 21 ? row0[c] : "#";
                    // Bands 15, 16, 15 give 15, then -1, and -1 stays, since no band has that
                    // number.
                    if (i == 0) out.slot = slot;
                    else if (out.slot != slot) out.slot = -1;
                }
        if (!found) {
            out.text += "!";  // not a glyph of the font
            break;
        }
    }
    return out;
}

int RunBattleFrames(plat::Screen& screen, int frames, void (*afterEach)()) {
    // The hooks below capture nothing, so they reach the callback and the starting screen's name
    // through statics, set anew for each run.
    static void (*each)() = nullptr;
    static const char* first = nullptr;
    each = afterEach;
    first = screen.Name();
    // Must be at least 1: CountDownFlip ends the run only when the lowered count is exactly 0.
    FlipsLeft() = frames;
    HandedOverTo().clear();
    SetAfterFlipHook([] {
        // The callback comes before the countdown, so the last flip is recorded too.
        if (each) each();
        CountDownFlip();
    });
    plat::SetScreenShownHook([](const char* name) {
        if (std::string(name) == first) return;
        HandedOverTo() = name;
        plat::EndProgram(0);
    });
    plat::ShowScreen(screen);
    const int status = plat::RunScreens();
    SetAfterFlipHook(nullptr);
    plat::SetScreenShownHook(nullptr);
    return status;
}

}  // namespace battle_test
