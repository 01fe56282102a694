#include "screens/ready.h"

#include <memory>

#include "app/display.h"
#include "app/fonttext.h"
#include "app/own_settings.h"
#include "app/settings.h"
#include "app/startup.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "com/com_player.h"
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

// A computer player's column: one wide cap where the cross stands, with its
// strength on it ("COM2").
constexpr int16_t kComCapX = 29, kComCapY = 137, kComLabelX = 32, kComLabelY = 140;

// F1 to F4 take player 1 to 4 round KEYS, COM 1, COM 2, COM 3. The choice
// is kept in pyrokit.ini; a slot --com gave for this run stays unsaved.
void CycleSeat(int p) {
    Seats seats = com::CurrentSeats();
    const auto next = static_cast<uint8_t>((seats[p] + 1) % (kComLevels + 1));
    seats[p] = next;
    com::SetSeats(seats);
    ChangeOwnSettings([&](OwnSettings& o) { o.players[p] = next; });
}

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

    void Form_KeyDown(int16_t keyCode, int16_t) override;

    void StartBattle() { plat::ShowScreen(R_Battle()); }
    void BackToMenu() { plat::ShowScreen(R_Menu()); }
    void CyclePlayer1() { CycleSeat(0); }
    void CyclePlayer2() { CycleSeat(1); }
    void CyclePlayer3() { CycleSeat(2); }
    void CyclePlayer4() { CycleSeat(3); }

    void Form_Unload() override { sprites_.reset(); }

private:
    void Frame() {
        plat::DoEvents();
        TextFont.face = kFormFace;
        DrawBackground();
        StepGlow(glow_);
        DrawLogo();
        const Seats& seats = com::CurrentSeats();
        for (const KeyRow& row : kKeyRows) {
            for (int p = 0; p < 4; ++p) {
                if (seats[p] != 0) continue;
                BltFast(*BackBuffer, row.capX + 160 * p, ScreenTop + row.capY, *sprites_,
                        row.wide ? kWideCap : kSmallCap, DDBLTFAST_WAIT);
                DrawFontText(row.labels[p], int16_t(row.labelX + 160 * p), int16_t(ScreenTop + row.labelY), 15,
                             kWhite);
            }
        }
        for (int p = 0; p < 4; ++p) {
            if (seats[p] == 0) continue;
            BltFast(*BackBuffer, kComCapX + 160 * p, ScreenTop + kComCapY, *sprites_, kWideCap, DDBLTFAST_WAIT);
            DrawFontText("COM" + std::to_string(seats[p]), int16_t(kComLabelX + 160 * p),
                         int16_t(ScreenTop + kComLabelY), 15, kWhite);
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

struct ReadyKey {
    uint8_t vk;
    void (ReadyScreen::*act)();
};
constexpr ReadyKey kReadyKeys[] = {
    {plat::vk::Enter, &ReadyScreen::StartBattle},
    {plat::vk::Escape, &ReadyScreen::BackToMenu},
    {plat::vk::F1, &ReadyScreen::CyclePlayer1},
    {plat::vk::F1 + 1, &ReadyScreen::CyclePlayer2},
    {plat::vk::F1 + 2, &ReadyScreen::CyclePlayer3},
    {plat::vk::F1 + 3, &ReadyScreen::CyclePlayer4},
};

void ReadyScreen::Form_KeyDown(int16_t keyCode, int16_t) {
    for (const ReadyKey& k : kReadyKeys)
        if (k.vk == keyCode) (this->*k.act)();
}

}  // namespace

plat::Screen& R_Ready() {
    static ReadyScreen screen;
    return screen;
}
