#include "battle/battle_screen.h"

#include <string>

#include "app/media/display.h"
#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#endif
#include "app/record/demo.h"
#include "app/record/trace.h"
#include "app/start/startup.h"
#include "battle/frame.h"
#include "battle/input.h"
#include "battle/pause.h"
#include "battle/round_setup.h"
#include "battle/state.h"
#include "com/com_player.h"
#include "platform/window.h"

namespace {

// The hidden label whose font is the battle's text font.
const plat::FontSpec kLabel1Font{"Terminal", 12.0, true, 255};

plat::Screen& (*roundEndScreen)() = nullptr;

class BattleScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Battle"; }

    void Form_Activate() override {
#ifdef PYROKIT_NET
        SessionBattle(true);
#endif
        g_Start();
        ResetPause();
        TextFont = kLabel1Font;
        for (;;) BattleFrame();
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override { PauseKeyDown(keyCode); }
    void Form_QueryUnload() override { SaveAndQuit(); }

    void Form_Unload() override {
#ifdef PYROKIT_NET
        SessionBattle(false);
#endif
        RoundView& v = View();
        v.SpriteSheet.reset();
        v.TileSheet.reset();
    }
};

}  // namespace

// Esc in a round and both ends of WinCheck leave through here; the round's
// frame stops where it is.
void ShowMenu() {
    if (roundEndScreen != nullptr) plat::ShowScreen(roundEndScreen());
}

void SetRoundEndScreen(plat::Screen& (*screen)()) { roundEndScreen = screen; }

void EndRound(FrameOutcome outcome) {
    const RoundState& s = Round();
    if (outcome == FrameOutcome::Abandoned) {
        TraceEvent("round abandoned");
    } else if (outcome == FrameOutcome::RoundOver) {
        int winner = 0;
        for (int p = 1; p <= 4; ++p)
            if (s.RoundWinner[p - 1] != False) winner = p;
        TraceEvent(winner != 0 ? "round win " + std::to_string(winner) : std::string("round draw"));
    } else {
        return;
    }
    GiveTallyToProgram(s);
    com::ReleaseInputs();
    ShowMenu();
}

void BattleFrame() {
    // The computer players decide at the frame's first yield, paused or
    // not (their random stream runs on every frame); in a playback the demo
    // holds their keys.
    if (!PlayingDemo()) com::DecideInputs(Round());
    plat::DoEvents();
    if (PausedFrame()) return;
    // The frame's input is what the first yield brought in: a key that
    // comes in at a later yield counts from the next frame.
    const FrameResult r = BltEvents(BattleFrameInput());
    if (r.outcome != FrameOutcome::Continue) {
        EndRound(r.outcome);
        return;
    }
    Flip();
}

plat::Screen& R_Battle() {
    static BattleScreen screen;
    // A demo writes and checks the round's checksum while the battle runs.
    static const bool checked = [] {
        SetDemoChecksumSource([]() -> std::optional<uint64_t> {
            if (plat::CurrentScreen() != &screen) return std::nullopt;
            return RoundChecksum(Round());
        });
        return true;
    }();
    (void)checked;
    return screen;
}
