#include "battle/state.h"

#include "app/json.h"
#include "app/state_dump.h"

namespace {

void WriteLayer(JsonWriter& w, const BattleState& s, int layer) {
    w.BeginArray();
    for (int y = 0; y < kMapHeight; ++y) {
        w.Newline().BeginArray();
        for (int x = 0; x < kMapWidth; ++x) w.Int(s.Map[y][x][layer]);
        w.EndArray();
    }
    w.EndArray();
}

void WriteMan(JsonWriter& w, const ManRecord& m) {
    w.BeginObject();
    w.Key("X").Int(m.X);
    w.Key("Y").Int(m.Y);
    w.Key("Power").Int(m.Power);
    w.Key("Bombs").Int(m.Bombs);
    w.Key("Mode").String(m.Mode);
    w.Key("ModeTimer").Int(m.ModeTimer);
    w.Key("DeathCount").Int(m.DeathCount);
    w.Key("StepWait").Int(m.StepWait);
    w.Key("TimerTick").Int(m.TimerTick);
    w.Key("AnimCount").Int(m.AnimCount);
    w.Key("Direction").String(m.Direction);
    w.Key("AnimFrame").Int(m.AnimFrame);
    w.Key("Dead").Bool(m.Dead != False);
    w.Key("ModeClass").Int(m.ModeClass);
    w.Key("Shield").Bool(m.Shield != False);
    w.EndObject();
}

void WriteBomb(JsonWriter& w, int no, const BombRecord& b) {
    w.BeginObject();
    w.Key("No").Int(no);
    w.Key("Fuse").Int(b.Fuse);
    w.Key("X").Int(b.X);
    w.Key("Y").Int(b.Y);
    w.Key("Kind").String(b.Kind);
    w.Key("GrowPace").Number(b.GrowPace);
    w.Key("Radius").Int(b.Radius);
    w.Key("BurntOut").Int(b.BurntOut);
    w.Key("SpriteFrame").Int(b.SpriteFrame);
    w.Key("Warning").Bool(b.Warning != False);
    w.Key("Power").Int(b.Power);
    w.Key("Reach").BeginArray();
    for (uint8_t r : b.Reach) w.Int(r);
    w.EndArray();
    w.Key("KickDirection").String(b.KickDirection);
    w.Key("Cross").Bool(b.Cross != False);
    w.Key("Diagonal").Bool(b.Diagonal != False);
    w.Key("Pierce").Bool(b.Pierce != False);
    w.Key("Warp").Bool(b.Warp != False);
    w.Key("Owner").Int(b.Owner);
    w.EndObject();
}

void WriteFrameTiming(JsonWriter& w, const FrameTimingRecord& t) {
    w.BeginObject();
    w.Key("FrameCount").Int(t.FrameCount);
    w.Key("LastTime").Number(t.LastTime);
    w.Key("FramesPerSecond").Number(t.FramesPerSecond);
    w.Key("Blink").Int(t.Blink);
    w.Key("BlinkFalling").Bool(t.BlinkFalling != False);
    w.Key("StepCount").BeginArray();
    for (uint8_t c : t.StepCount) w.Int(c);
    w.EndArray();
    w.Key("ShrinkPace").Number(t.ShrinkPace);
    w.EndObject();
}

}  // namespace

BattleState& Battle() {
    static BattleState state;
    static const bool registered = [] {
        SetStateSection("battle", [](JsonWriter& w) { WriteBattleState(w, Battle()); });
        return true;
    }();
    (void)registered;
    return state;
}

void ResetBattleState() {
    Battle() = BattleState{};
}

void WriteBattleState(JsonWriter& w, const BattleState& s) {
    w.BeginObject();
    w.Key("Terrain");
    WriteLayer(w, s, kTerrain);
    w.Newline().Key("Item");
    WriteLayer(w, s, kItem);
    w.Newline().Key("BombNo");
    WriteLayer(w, s, kBombNo);
    w.Newline().Key("Man").BeginArray();
    for (int p = 1; p <= 5; ++p) {
        w.Newline();
        WriteMan(w, s.Man[p]);
    }
    w.EndArray();
    w.Newline().Key("Bomb").BeginArray();
    for (int i = 0; i < kBombSlots; ++i) {
        if (s.Bomb[i].Owner == 0) continue;
        w.Newline();
        WriteBomb(w, i, s.Bomb[i]);
    }
    w.EndArray();
    w.Newline().Key("BombCount").Int(s.BombCount);
    w.Key("RainOn").Bool(s.RainOn != False);
    w.Key("RainTick").Int(s.RainTick);
    w.Key("RainWave").Int(s.RainWave);
    w.Key("FrameTiming");
    WriteFrameTiming(w, s.FrameTiming);
    w.EndObject();
}
