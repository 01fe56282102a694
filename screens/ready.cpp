#include "screens/ready.h"

#include <memory>

#include "app/display.h"
#include "app/fonttext.h"
#include "app/settings.h"
#include "app/startup.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "platform/keys.h"
#include "platform/types.h"
#include "screens/menu.h"
#include "screens/screen_parts.h"

namespace {

// The legend's rows: cap and label offsets within a player's column, and
// each column's label. The bomb labels are four wide: SPACE is four blanks,
// "  0 " the keypad's zero.
struct KeyRow {
    bool wide;
    int16_t capX, capY, labelX, labelY;
    const char* labels[4];
};
const KeyRow kKeyRows[5] = {
    {false, 53, 125, 56, 128, {"E", "U", "↑", "8"}},
    {false, 53, 149, 56, 152, {"X", "N", "↓", "2"}},
    {false, 29, 137, 32, 140, {"S", "H", "←", "4"}},
    {false, 77, 137, 80, 140, {"F", "K", "→", "6"}},
    {true, 29, 173, 32, 176, {" TAB", "    ", "CTRL", "  0 "}},
};

// The names stand over the columns, not quite evenly.
const int16_t kNameX[4] = {16, 176, 344, 504};

class ReadyScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Ready"; }

    // No colour key: the caps are copied whole, background and all.
    void Form_Load() override { sprites_ = LoadBitmapSurface(ProgramFile("spr_R.bmp")); }

    void Form_Activate() override {
        glow_ = 0;
        for (;;) Frame();
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override {
        if (keyCode == plat::vk::Escape) plat::ShowScreen(R_Menu());
        if (keyCode == plat::vk::Enter) plat::ShowScreen(R_Battle());
    }

    void Form_Unload() override { sprites_.reset(); }

private:
    void Frame() {
        plat::DoEvents();
        TextFont.face = kFormFace;
        DrawBackground();
        StepGlow(glow_);
        DrawLogo();
        for (const KeyRow& row : kKeyRows) {
            for (int p = 0; p < 4; ++p) {
                BltFast(*BackBuffer, row.capX + 160 * p, ScreenTop + row.capY, *sprites_,
                        row.wide ? kWideCap : kSmallCap, DDBLTFAST_WAIT);
                DrawFontText(row.labels[p], int16_t(row.labelX + 160 * p), int16_t(ScreenTop + row.labelY), 15,
                             kWhite);
            }
        }
        DrawLegend(*sprites_, DDBLTFAST_WAIT);
        DrawRoundHeader();
        for (int p = 0; p < 4; ++p) {
            const PlayerLabel& n = kPlayerLabels[p];
            DrawFontText(n.name, kNameX[p], int16_t(ScreenTop + 80), n.slot, n.colour);
        }
        plat::DoEvents();
        Flip();
    }

    std::unique_ptr<plat::Surface> sprites_;
    int16_t glow_ = 0;
};

}  // namespace

plat::Screen& R_Ready() {
    static ReadyScreen screen;
    return screen;
}
