#include "bombs/bombs.h"
#include "round/rule_words.h"
#include "round/step.h"

namespace {

// Fuse values that are multiples of f: the sprite frame each step shows.
// Step 13 is the warning; 21 and on are the blast.
int StepFrame(int step) { return (step - 1) % 4; }

void HandleBomb(RoundState& s, FrameEvents& ev, int i) {
    BombRecord& b = s.Bomb[i];
    const int f = s.GameSpeed;
    ++b.Fuse;
    const int fuse = b.Fuse;
    const int blastStart = kBlastStep * f;
    const int blastEnd = blastStart + 2 * b.Power + 1;

    if (f > 0 && fuse % f == 0 && fuse >= f && fuse <= (kBlastStep - 1) * f) {
        const int step = fuse / f;
        if (step == kWarningStep) b.Warning = True;
        b.SpriteFrame = static_cast<uint8_t>(StepFrame(step));
        moveBomb(s, b.Owner, i);
    } else if (fuse >= blastStart && fuse <= blastEnd) {
        if (fuse == blastStart) moveBomb(s, b.Owner, i);
        ExplodeBomb(s, ev, b.Owner, i);
        // Only a bomb that counted down to its end makes the bang: one set off
        // by another blast enters the window a frame late.
        if (fuse == blastStart) ev.Sound(kSoundBang);
        return;
    } else if (fuse == blastEnd + 1) {
        s.BombNo(b.X, b.Y) = 0;
        if (b.Owner >= 1 && b.Owner <= 4) ++s.Man[b.Owner].Bombs;
        --s.BombCount;
        b.Owner = 0;
        return;
    }
    s.BombNo(b.X, b.Y) = static_cast<int16_t>(i);
    ev.BombTile(b.X, b.Y, b.SpriteFrame, b.Warning != False);
}

}  // namespace

void BombPass(RoundState& s, FrameEvents& ev) {
    // The count is read once: bombs removed during the pass were counted
    // when they were handled, so the walk ends after the last live one it
    // started with.
    const int n = s.BombCount;
    int handled = 0;
    for (int i = 1; handled < n && i < kBombSlots; ++i) {
        if (s.Bomb[i].Owner == 0) continue;
        ++handled;
        HandleBomb(s, ev, i);
    }
}
