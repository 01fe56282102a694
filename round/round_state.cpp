/*
 * Owns the live round and its view, and turns a RoundState into other forms: JSON for the state
 * dump, a 64-bit checksum, and settings and tally copied from and to the program's globals. The
 * first call of Round() registers the dump section and moves the program's random source onto the
 * live record. The dump and the checksum test ChosenRulesOn alike, so a rule that is off leaves no
 * trace in either.
 */
#include "round/round_state.h"

#include <cstdio>

#include "app/record/json.h"
#include "app/record/state_dump.h"
#include "app/settings/settings.h"
#include "platform/hash.h"
#include "platform/random.h"
#include "round/round_view.h"

namespace {

// Rows are the outer loop and each starts a new line, so the dump reads like the map: 19 lines of
// 35 numbers.
void WriteLayer(JsonWriter& w, const RoundState& s, int layer) {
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

// `no` is the slot's index in the bomb table. It has to be written out because free slots are left
// out of the dump, so a bomb's place in the JSON array does not tell its slot.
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

// The two clock readings come from the view and are not in the checksum, so dumps of equal rounds
// may differ here while their checksums agree.
void WriteFrameTiming(JsonWriter& w, const FrameTimingRecord& t, const RoundView& v) {
    w.BeginObject();
    w.Key("FrameCount").Int(t.FrameCount);
    w.Key("LastTime").Number(v.LastTime);
    w.Key("FramesPerSecond").Number(v.FramesPerSecond);
    w.Key("Blink").Int(t.Blink);
    w.Key("BlinkFalling").Bool(t.BlinkFalling != False);
    w.Key("StepCount").BeginArray();
    for (uint8_t c : t.StepCount) w.Int(c);
    w.EndArray();
    w.Key("ShrinkPace").Number(t.ShrinkPace);
    w.EndObject();
}

// The "battle" value of the --state dump.
void WriteRound(JsonWriter& w, const RoundState& s, const RoundView& v) {
    w.BeginObject();
    w.Key("Terrain");
    WriteLayer(w, s, kTerrain);
    w.Newline().Key("Item");
    WriteLayer(w, s, kItem);
    w.Newline().Key("BombNo");
    WriteLayer(w, s, kBombNo);
    w.Newline().Key("Man").BeginArray();
    // Starts at 1 because record 0 is unused; 5 is the spare owner, not a player on the field.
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
    WriteFrameTiming(w, s.FrameTiming, v);
    if (ChosenRulesOn(s)) {
        w.Newline().Key("Rules").BeginObject();
        w.Key("OpenCorners").Bool(s.OpenCorners != False);
        w.Key("SuddenDeath").Int(s.SuddenDeath);
        w.Key("RingsClosed").Int(s.RingsClosed);
        w.Key("RoundFrames").Int(s.RoundFrames);
        w.EndObject();
    }
    w.Key("Checksum").String(ChecksumText(RoundChecksum(s)));
    w.EndObject();
}

// Little-endian bytes of the scalar fields, one after the other.
class Bytes {
public:
    template <typename T>
    void Put(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        // Put does not check for room, so the fields must fit in buf_. RoundChecksum puts 66
        // bytes, or 74 with the chosen rules; count again when adding a field.
        std::memcpy(buf_ + n_, &v, sizeof v);
        n_ += sizeof v;
    }
    const uint8_t* data() const { return buf_; }
    size_t size() const { return n_; }

private:
    uint8_t buf_[128];
    size_t n_ = 0;
};

}  // namespace

RoundState& Round() {
    static RoundState state;
    // The static initializer makes this run once, on the first call. The dump callback calls
    // Round() itself, so it must not run before this initializer has returned.
    static const bool registered = [] {
        SetStateSection("battle", [](JsonWriter& w) { WriteRound(w, Round(), View()); });
        // From now on the program's random source keeps its word here.
        state.RandomWord = plat::RandomState();
        // The word and the count are copied before the binding changes, so the random sequence
        // carries on from where the program was instead of restarting from the record's default
        // word.
        state.Reseeds = plat::ReseedCount();
        // The live round is bound with the hooks flag true; RandomOf and SetUpRound bind theirs
        // with false.
        plat::BindRandom({&state.RandomWord, &state.Reseeds, true});
        return true;
    }();
    (void)registered;
    return state;
}

RoundView& View() {
    static RoundView view;
    return view;
}

// The bare names on the right are the program's globals. RingsClosed and RoundFrames are not
// taken, since they are the round's own progress and ArrangeRound zeroes them.
void TakeProgramSettings(RoundState& s) {
    s.GameSpeed = GameSpeed;
    s.KickMode = KickMode;
    s.ItemRate = ItemRate;
    s.WallRate = WallRate;
    s.StartStrength = StartStrength;
    s.HardWallPattern = HardWallPattern;
    s.SoundOn = SoundOn;
    s.OpenCorners = OpenCorners;
    s.SuddenDeath = SuddenDeath;
    for (int i = 0; i < 4; ++i) {
        s.Wins[i] = Wins[i];
        s.RoundWinner[i] = RoundWinner[i];
    }
    s.RoundNo = RoundNo;
}

// Only the tally goes back; the round's copies of the settings never overwrite the program's.
void GiveTallyToProgram(const RoundState& s) {
    for (int i = 0; i < 4; ++i) {
        Wins[i] = s.Wins[i];
        RoundWinner[i] = s.RoundWinner[i];
    }
    RoundNo = s.RoundNo;
}

// The order and width of the fields put here are part of the result: moving, adding or resizing
// one changes the checksum of every round, and sums stored earlier no longer match.
uint64_t RoundChecksum(const RoundState& s) {
    static_assert(sizeof s.Map == 2 * 3 * kMapWidth * kMapHeight);
    Bytes tail;
    tail.Put(s.BombCount);
    tail.Put(s.RainOn);
    tail.Put(s.RainTick);
    tail.Put(s.RainWave);
    const FrameTimingRecord& t = s.FrameTiming;
    // The timing record goes in field by field because, unlike the man and bomb records, it has
    // padding: its first four fields take 10 bytes and the float must start at 12. Hashing it
    // whole would take in two bytes of no fixed value.
    tail.Put(t.FrameCount);
    tail.Put(t.Blink);
    tail.Put(t.BlinkFalling);
    tail.Put(t.StepCount);
    tail.Put(t.ShrinkPace);
    for (int32_t w : s.Wins) tail.Put(w);
    for (VBool w : s.RoundWinner) tail.Put(w);
    tail.Put(s.RoundNo);
    tail.Put(s.RandomWord);
    tail.Put(s.Reseeds);
    tail.Put(s.GameSpeed);
    tail.Put(s.KickMode);
    tail.Put(s.ItemRate);
    tail.Put(s.WallRate);
    tail.Put(s.StartStrength);
    tail.Put(s.HardWallPattern);
    tail.Put(s.SoundOn);
    // The chosen rules only when one is on: a round without them sums as it
    // always did.
    if (ChosenRulesOn(s)) {
        tail.Put(s.OpenCorners);
        tail.Put(s.SuddenDeath);
        tail.Put(s.RingsClosed);
        tail.Put(s.RoundFrames);
    }
    // The man and bomb records have no padding; their words are zero past
    // their text.
    const plat::ByteSpan parts[] = {
        {s.Map, sizeof s.Map},
        {s.Bomb.data(), sizeof(BombRecord) * s.Bomb.size()},
        {s.Man.data(), sizeof(ManRecord) * s.Man.size()},
        {tail.data(), tail.size()},
    };
    // The whole bomb table is hashed, free slots included, so anything left in a freed slot counts
    // although the dump does not show it.
    return plat::Hash64(parts, std::size(parts));
}

std::string ChecksumText(uint64_t sum) {
    // Sixteen digits and the closing zero. Short values are padded on the left: 255 becomes
    // 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sum));
    return buf;
}
