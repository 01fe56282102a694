/*
 * Copies a round's map, live bombs, men and settings into a ComView, overwriting each of its
 * fields, so one view can be refilled frame after frame with nothing stale left in it.
 */
#include "com/com_view.h"

#include "round/round_state.h"
#include "round/rule_words.h"

namespace com {

namespace {

// A word that is none of the four, the empty one included, gives kStay, which marks a resting
// bomb.
int8_t DirOfWord(std::string_view w) {
    if (w == facing::Up) return kUp;
    if (w == facing::Down) return kDown;
    if (w == facing::Left) return kLeft;
    if (w == facing::Right) return kRight;
    return kStay;
}

}  // namespace

void FillComView(const RoundState& s, ComView& v) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int c = CellOf(x, y);
            v.terrain[c] = static_cast<int8_t>(s.Terrain(x, y));
            v.item[c] = static_cast<int8_t>(s.Item(x, y));
            v.bombNo[c] = s.BombNo(x, y);
        }
    v.bombs.clear();
    // Slot 0 is skipped, and the scan ends once BombCount owned records are found: with two bombs
    // in slots 1 and 5, it stops after 5. A count below the owned records would drop the later
    // ones.
    for (int i = 1, live = 0; i < kBombSlots && live < s.BombCount; ++i) {
        const BombRecord& b = s.Bomb[i];
        if (b.Owner == 0) continue;
        ++live;
        ViewBomb vb;
        vb.no = i;
        vb.x = b.X;
        vb.y = b.Y;
        vb.power = b.Power;
        vb.fuse = b.Fuse;
        vb.radius = b.Radius;
        vb.burntOut = b.BurntOut;
        vb.growPace = b.GrowPace;
        vb.reach = b.Reach;
        vb.cross = b.Cross != False;
        vb.diagonal = b.Diagonal != False;
        vb.pierce = b.Pierce != False;
        vb.kick = DirOfWord(b.KickDirection.view());
        vb.owner = b.Owner;
        v.bombs.push_back(vb);
    }
    for (int p = 1; p <= 5; ++p) {
        const ManRecord& m = s.Man[p];
        ViewMan& o = v.man[p - 1];
        o.x = m.X;
        o.y = m.Y;
        o.power = m.Power;
        o.bombs = m.Bombs;
        o.stepWait = m.StepWait;
        // Step counts are read for players 1-4 only; the fifth record gets 0.
        o.stepCount = p <= 4 ? s.FrameTiming.StepCount[p - 1] : 0;
        o.modeTimer = m.ModeTimer;
        o.mode = m.Mode.str();
        o.dead = m.Dead != False;
        o.shield = m.Shield != False;
    }
    v.gameSpeed = s.GameSpeed;
    v.kickMode = s.KickMode;
    v.rainOn = s.RainOn != False;
    v.randomWord = s.RandomWord;
    // The blink counts 0 to 30 and back: read as one cycle of 60 frames.
    v.blink =
        static_cast<uint8_t>(s.FrameTiming.BlinkFalling != False ? 60 - s.FrameTiming.Blink : s.FrameTiming.Blink);
}

}  // namespace com
