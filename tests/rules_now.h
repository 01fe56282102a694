// The rules' pieces on the live round, with the keys the key table holds
// now and their sounds and tiles handed on as a drawn frame hands them: for
// tests that script keys and run one piece at a time.
#pragma once

#include "app/settings/player_keys.h"
#include "battle/frame.h"
#include "battle/input.h"
#include "battle/man_drawing.h"
#include "battle/state.h"
#include "bombs/bombs.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "players/items.h"
#include "players/players.h"
#include "players/timers.h"
#include "round/round_frame.h"
#include "round/step.h"

inline FrameOutcome KeyCheckNow(int p) {
    FrameEvents ev(FrameEvents::Keep::Everything);
    const FrameOutcome o = KeyCheck(Battle(), ev, p, SamplePlayerInput(p), plat::KeyHeld(plat::vk::Escape));
    HandOnFrameEvents(ev);
    return o;
}
inline void BombPassNow() {
    FrameEvents ev(FrameEvents::Keep::Everything);
    BombPass(Battle(), ev);
    HandOnFrameEvents(ev);
}
inline void ChkItemNow(int p) {
    FrameEvents ev(FrameEvents::Keep::Everything);
    chkItem(Battle(), ev, p);
    HandOnFrameEvents(ev);
}
// The mode timers, then player p's tile while it is on the field.
inline void DrawManNow(int p) {
    if (ManTimers(Battle(), p)) DrawMan(p, Battle().Man[p]);
}
