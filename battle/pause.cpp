#include "battle/pause.h"

#include <optional>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/settings/player_keys.h"
#include "battle/battle_screen.h"
#include "battle/state.h"
#include "platform/keys.h"
#include "round/round_view.h"

namespace {

struct PauseState {
    bool paused = false;
    // The pause begins at a frame's start only once this round has drawn a
    // frame of its own: before that the back buffer holds another screen's.
    bool drawn = false;
    // The back buffer (pixels and drawing state) as the pause found it.
    std::optional<plat::Surface> frozen;
    plat::FontSpec textFont;
    // Esc came while a pause pressed in the same frame had not begun yet:
    // the round is left at the next frame's start.
    bool leave = false;
};

PauseState& pauseState() {
    static PauseState p;
    return p;
}

// The battle sees only the keys of the default table (a key a player has
// bound comes in as that player's default key), so P reaches it as P only
// while no player has P.
bool UsedByAPlayer(uint8_t vk) {
    for (const PlayerKeys& k : kPlayerKeys)
        if (vk == k.up || vk == k.down || vk == k.left || vk == k.right || vk == k.bomb) return true;
    return false;
}

// "PAUSE" in the battle's bitmap font, in the status lines' own slot, on
// a black plate so the walls behind do not swallow it, centred over the
// arena.
void DrawPauseWord() {
    const RoundView& s = View();
    constexpr int kWidth = 5 * 16, kMargin = 4;
    const auto x = static_cast<int16_t>(s.PlayfieldX + (16 * kMapWidth - kWidth) / 2);
    const auto y = static_cast<int16_t>(s.PlayfieldY + (16 * kMapHeight - 16) / 2);
    plat::Surface& bb = *BackBuffer;
    SetForeColor(bb, 0);
    SetFillColor(bb, 0);
    DrawBox(bb, x - kMargin, y - kMargin, x + kWidth + kMargin, y + 16 + kMargin);
    DrawFontText("PAUSE", x, y, 15, 0);
}

}  // namespace

void ResetPause() { pauseState() = PauseState{}; }

bool PauseKeyDown(int16_t keyCode) {
    PauseState& p = pauseState();
    if (keyCode == plat::vk::Pause || (keyCode == kPauseLetter && !UsedByAPlayer(kPauseLetter))) {
        p.paused = !p.paused;
        return true;
    }
    if (keyCode == plat::vk::Escape && p.paused) {
        // While paused no player's keys are read, so Esc is taken here. In
        // the frame the pause was pressed in, the round has already run
        // this frame: it is left at the next frame's start.
        if (p.frozen) EndRound(FrameOutcome::Abandoned);
        p.leave = true;
    }
    return false;
}

bool PausedFrame() {
    PauseState& p = pauseState();
    if (p.leave) EndRound(FrameOutcome::Abandoned);
    if (!p.paused || !p.drawn) {
        if (p.frozen) {
            *BackBuffer = std::move(*p.frozen);
            TextFont = p.textFont;
            p.frozen.reset();
            // The frame rate is measured afresh: the pause is no slow frame.
            View().LastTime = 0;
        }
        p.drawn = true;
        return false;
    }
    if (!p.frozen) {
        p.frozen = *BackBuffer;
        p.textFont = TextFont;
    }
    *BackBuffer = *p.frozen;
    DrawPauseWord();
    Flip();
    return true;
}
