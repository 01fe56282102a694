#include "battle/battle_screen.h"

#include "app/display.h"
#include "app/startup.h"
#include "battle/frame.h"
#include "battle/pause.h"
#include "battle/round_setup.h"
#include "battle/state.h"
#include "bombs/bombs.h"
#include "platform/window.h"
#include "players/players.h"
#include "screens/menu.h"

namespace {

// The hidden label whose font is the battle's text font.
const plat::FontSpec kLabel1Font{"Terminal", 12.0, true, 255};

class BattleScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Battle"; }

    void Form_Activate() override {
        g_Start();
        ResetPause();
        TextFont = kLabel1Font;
        for (;;) BattleFrame();
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override { PauseKeyDown(keyCode); }
    void Form_QueryUnload() override { SaveAndQuit(); }

    void Form_Unload() override {
        BattleState& s = Battle();
        s.SpriteSheet.reset();
        s.TileSheet.reset();
    }
};

}  // namespace

// Esc in a round and both ends of WinCheck leave through here; the round's
// frame stops where it is.
void ShowMenu() { plat::ShowScreen(R_Menu()); }

void BattleFrame() {
    plat::DoEvents();
    if (PausedFrame()) return;
    BltEvents();
    WinCheck();
    RainMissiles();
    Flip();
}

plat::Screen& R_Battle() {
    static BattleScreen screen;
    return screen;
}
