/*
 * Turns a Packet into bytes and back. Encode appends the fields to a Writer in a fixed order and
 * checks no ranges; Decode pulls them from a Reader in the same order and checks them on the way,
 * so a field added or moved on one side needs the same change on the other. Nothing in the bytes
 * names a field, so a mismatch shifts whatever follows. Decode leans on the Reader's sticky
 * failure: later reads yield 0, which lets it take several fields before asking ok(). It fills a
 * local Packet and hands that over only once everything has passed.
 */
#include "app/net/netpacket.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "app/settings/game_settings.h"

namespace netpkt {
namespace {

constexpr uint8_t kMagic0 = 'P', kMagic1 = 'K';

// Collects the bytes of one packet. Numbers go out lowest byte first whatever the machine's own
// order, as Reader::Le expects them.
class Writer {
public:
    void U8(uint8_t v) { b_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    // One length byte, then the characters. A longer text is cut, not refused: 250 characters go
    // out as the first 200. The bound must stay below 256 for the length to fit its byte.
    void Text(const std::string& s) {
        const size_t n = s.size() < kMaxText ? s.size() : kMaxText;
        U8(static_cast<uint8_t>(n));
        b_.insert(b_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Moves the buffer out, so it is the last call on a Writer.
    std::vector<uint8_t> Take() { return std::move(b_); }

private:
    void Le(uint64_t v, int n) {
        // U16(0x0102) appends 02, then 01.
        for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> b_;
};

// Reads little-endian fields; the first failure sticks and names itself.
class Reader {
public:
    // Keeps the pointer without copying, so the bytes must outlive the Reader.
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // Keeps the first reason, so a later check tripping over the zeros of a failed read can't hide
    // the real cause. An empty reason would not count as a failure, since ok() tests for
    // emptiness. The result is always false, so a bool reader can fail and return in one
    // statement.
    bool Fail(const std::string& what) {
        if (why_.empty()) why_ = what;
        return false;
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    // Printable ASCII of at most `max` characters.
    std::string Text(size_t max) {
        const size_t n = U8();
        if (!ok()) return {};
        if (n > max) return Fail("a text longer than " + std::to_string(max)), std::string();
        // Compared with what is left, not as at_ + n against the size, so the sum can't overflow.
        // The subtraction can't wrap either: at_ never passes n_.
        if (n > n_ - at_) return Fail("a text past the end"), std::string();
        std::string s(reinterpret_cast<const char*>(d_ + at_), n);
        at_ += n;
        for (char c : s)
            if (c < 0x20 || c > 0x7E) return Fail("a text with a control or non-ASCII byte"), std::string();
        return s;
    }
    bool AtEnd() const { return at_ == n_; }

private:
    // After a failure this returns 0 and moves nothing, so callers may read on and test ok()
    // later, but must do so before trusting a value.
    uint64_t Le(int n) {
        if (!ok()) return 0;
        if (static_cast<size_t>(n) > n_ - at_) return Fail("the packet ends inside a field"), 0;
        uint64_t v = 0;
        // Widened before the shift: a byte would be promoted to int only, too narrow for the upper
        // bytes of a U64.
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(d_[at_ + i]) << (8 * i);
        at_ += static_cast<size_t>(n);
        return v;
    }
    const uint8_t* d_;
    size_t n_;
    size_t at_ = 0;
    std::string why_;
};

// The first screens a Start packet may name. Decode reads that text with a limit of 8 characters,
// so a longer name added here would also need a higher limit there.
bool KnownScreen(const std::string& s) { return s == "title" || s == "menu" || s == "ready" || s == "battle"; }

// Reads what WriteSection wrote. On false the reason is in `r` and `s` may be half filled; the
// caller drops it. A section of no batches is valid.
bool ReadSection(Reader& r, Section& s) {
    s.origin = r.U8();
    s.first = r.U32();
    const size_t count = r.U8();
    if (!r.ok()) return false;
    if (s.origin >= kMaxMachines) return r.Fail("machine " + std::to_string(s.origin) + " out of range");
    if (s.first < 1 || s.first > INT32_MAX) return r.Fail("frame " + std::to_string(s.first) + " out of range");
    if (count > kMaxFramesPerSection) return r.Fail("more than " + std::to_string(kMaxFramesPerSection) + " frames");
    // The last frame must fit an int32_t too: a run from INT32_MAX may hold one batch, not two.
    // This also keeps the frame sum in the checksum test below from wrapping.
    if (count > 0 && static_cast<uint64_t>(s.first) + count - 1 > INT32_MAX) return r.Fail("frames past the last");
    s.batches.resize(count);
    for (size_t f = 0; f < count; ++f) {
        Batch& b = s.batches[f];
        const uint8_t flags = r.U8();
        const size_t keys = r.U8();
        if (!r.ok()) return false;
        // Bit 0 announces a checksum, bit 1 player input. Other bits are refused, as bytes
        // belonging to them would be misread as the next field.
        if ((flags & ~3u) != 0) return r.Fail("unknown frame flags");
        if (keys > kMaxEventsPerFrame) return r.Fail("too many key events in a frame");
        b.keys.resize(keys);
        for (Key& k : b.keys) {
            k.vk = r.U8();
            const uint8_t bits = r.U8();
            if (!r.ok()) return false;
            if (k.vk == 0 || k.vk == 0xFF) return r.Fail("key code " + std::to_string(k.vk) + " is no key");
            // Bit 0 is down, bits 4 to 6 the source: 0x21 is a key pressed on pad 2. Three bits
            // can hold up to 7, so the source still needs its own range check.
            if ((bits & ~0x71u) != 0) return r.Fail("unknown key event bits");
            k.down = (bits & 1) != 0;
            k.source = static_cast<uint8_t>(bits >> 4);
            if (k.source > kMaxMachines) return r.Fail("key source " + std::to_string(k.source) + " out of range");
        }
        // The input comes before the checksum on the wire, though its flag is the higher bit.
        if ((flags & 2) != 0) {
            b.inputMask = r.U8();
            if (!r.ok()) return false;
            // An empty mask is refused because the sender clears the flag in that case, which
            // leaves one way to write a batch without input.
            if (b.inputMask == 0 || (b.inputMask & ~0x0Fu) != 0) return r.Fail("input of no player, or past player 4");
            for (int p = 0; p < 4; ++p) {
                // Only players in the mask have a byte: mask 0101 is followed by two, for players
                // 1 and 3. The others keep their 0.
                if (((b.inputMask >> p) & 1) == 0) continue;
                b.inputs[p] = r.U8();
                if (!r.ok()) return false;
                if ((b.inputs[p] & ~0x1Fu) != 0) return r.Fail("unknown input bits");
            }
        }
        if ((flags & 1) != 0) {
            b.hasSum = true;
            b.sumFrame = r.U32();
            b.sum = r.U64();
            if (!r.ok()) return false;
            const uint32_t frame = s.first + static_cast<uint32_t>(f);
            // A checksum belongs to an earlier frame: the batch of frame 10 may carry one for 1 to
            // 9, and frame 1 can carry none.
            if (b.sumFrame < 1 || b.sumFrame >= frame) return r.Fail("a checksum of a frame not before its batch");
        }
    }
    return r.ok();
}

// The counts go out as single bytes without a check here. Callers must stay within 64 batches and
// 32 keys a frame, beyond which ReadSection refuses the packet.
void WriteSection(Writer& w, const Section& s) {
    w.U8(s.origin);
    w.U32(s.first);
    w.U8(static_cast<uint8_t>(s.batches.size()));
    for (const Batch& b : s.batches) {
        // Both flags come from the batch itself, so they match the optional parts written below: 3
        // means input and then checksum.
        w.U8(static_cast<uint8_t>((b.hasSum ? 1 : 0) | (b.inputMask != 0 ? 2 : 0)));
        w.U8(static_cast<uint8_t>(b.keys.size()));
        for (const Key& k : b.keys) {
            w.U8(k.vk);
            w.U8(static_cast<uint8_t>((k.down ? 1 : 0) | (k.source << 4)));
        }
        if (b.inputMask != 0) {
            w.U8(b.inputMask);
            for (int p = 0; p < 4; ++p)
                if ((b.inputMask >> p) & 1) w.U8(b.inputs[p]);
        }
        if (b.hasSum) {
            w.U32(b.sumFrame);
            w.U64(b.sum);
        }
    }
}

}  // namespace

// Writes only the fields of the packet's own type; the rest of `p` is ignored and comes out of
// Decode with its defaults.
std::vector<uint8_t> Encode(const Packet& p) {
    Writer w;
    w.U8(kMagic0);
    w.U8(kMagic1);
    w.U8(kWireVersion);
    w.U8(static_cast<uint8_t>(p.type));
    switch (p.type) {
        case Type::Hello:
            w.Text(p.version);
            w.Text(p.demoFormat);
            w.Text(p.code);
            w.U8(static_cast<uint8_t>(p.slots.size()));
            for (uint8_t s : p.slots) w.U8(s);
            w.Text(p.askedCom);
            break;
        case Type::Refuse: w.Text(p.reason); break;
        case Type::Start:
            w.U8(p.you);
            w.U8(static_cast<uint8_t>(p.slotMasks.size()));
            for (uint8_t m : p.slotMasks) w.U8(m);
            w.U8(p.delay);
            w.U8(p.rollback);
            w.U8(p.localDelay);
            w.U32(p.seed);
            w.U32(p.reseeds);
            w.Text(p.screen);
            break;
        case Type::Settings:
// One byte for each row, in the order of the settings list. Decode picks the bytes by the row's
// `wire` number, so that number has to be the row's place in the list.
#define PYRO_PUT_SETTING(Name, field, py, low, high, start, wire, Kind) w.U8(SettingByte(p.field));
            PYRO_GAME_SETTINGS(PYRO_PUT_SETTING)
#undef PYRO_PUT_SETTING
            w.U16(p.height);
            for (int32_t v : p.wins) w.U32(static_cast<uint32_t>(v));
            {
                uint8_t bits = 0;
                // One bit per player: winners 1 and 3 give 5.
                for (int i = 0; i < 4; ++i) bits = static_cast<uint8_t>(bits | (p.roundWinner[i] ? 1 << i : 0));
                w.U8(bits);
            }
            w.U32(static_cast<uint32_t>(p.roundNo));
            w.U8(p.openCorners ? 1 : 0);
            w.U8(p.suddenDeath);
            for (uint8_t c : p.com) w.U8(c);
            break;
        case Type::Input:
            w.U8(static_cast<uint8_t>(p.sections.size()));
            for (const Section& s : p.sections) WriteSection(w, s);
            w.U8(static_cast<uint8_t>(p.acks.size()));
            for (const Ack& a : p.acks) {
                w.U8(a.origin);
                w.U32(a.frame);
            }
            break;
        case Type::Leave:
            w.U8(p.machine);
            w.U32(p.frame);
            break;
        case Type::Delay: w.U8(p.delay); break;
        case Type::Split: w.U32(p.frame); break;
        case Type::Lobby:
            w.U8(p.wanted);
            w.U8(static_cast<uint8_t>(p.slotMasks.size()));
            for (uint8_t m : p.slotMasks) w.U8(m);
            break;
    }
    return w.Take();
}

namespace {

// Why a settings packet with `row`'s byte outside its range is refused: a
// switch by its name, the rates and the other round options together.
std::string SettingRefusal(const GameSettingRow& row) {
    if (row.isSwitch) return std::string(row.name) + " neither 0 nor 1";
    // An upper limit of 101 is what marks a row as a rate here; another kind of setting with that
    // limit would get this message too.
    if (row.high == 101) return "a rate past 101";
    return "a round option out of range";
}

// The players of `n` machines, one mask each: none empty, none past
// player 4, no player in two.
void ReadSlotMasks(Reader& r, size_t n, Packet& p) {
    // The players given out so far. Masks 0011 and 0110 clash on player 2. As each accepted mask
    // adds a new player, no more than four can pass.
    uint8_t taken = 0;
    for (size_t i = 0; r.ok() && i < n; ++i) {
        const uint8_t m = r.U8();
        if (!r.ok()) break;
        if (m == 0 || (m & ~0x0Fu) != 0) r.Fail("a machine without players, or past player 4");
        else if ((m & taken) != 0) r.Fail("a player taken by two machines");
        taken = static_cast<uint8_t>(taken | m);
        p.slotMasks.push_back(m);
    }
}

// The machines in before the start: the host and at most three more, none
// without players, no player twice, never more than the host waits for.
void ReadLobby(Reader& r, Packet& p) {
    p.wanted = r.U8();
    if (r.ok() && (p.wanted < 2 || p.wanted > kMaxMachines))
        r.Fail("a session of " + std::to_string(p.wanted) + " machines");
    // If `wanted` was refused, this reads 0, the first reason stays, and ReadSlotMasks does
    // nothing.
    const size_t n = r.U8();
    if (r.ok() && (n < 1 || n > p.wanted)) r.Fail(std::to_string(n) + " machines in, of " + std::to_string(p.wanted));
    ReadSlotMasks(r, n, p);
}

}  // namespace

// On failure `out` is left as it was and `why` says what was wrong; on success `why` is emptied.
bool Decode(const uint8_t* data, size_t size, Packet& out, std::string& why) {
    Reader r(data, size);
    Packet p;
    // Separate declarators are initialised from left to right, so the four reads follow the wire
    // order.
    const uint8_t m0 = r.U8(), m1 = r.U8(), version = r.U8(), type = r.U8();
    if (!r.ok()) {
        why = "shorter than a packet's head";
        return false;
    }
    if (m0 != kMagic0 || m1 != kMagic1) {
        why = "not a PYROKIT packet";
        return false;
    }
    // Checked before the type, because another format may number its types or lay out its fields
    // differently.
    if (version != kWireVersion) {
        why = "packet format " + std::to_string(version) + ", not " + std::to_string(kWireVersion);
        return false;
    }
    // The cast below relies on Hello and Lobby being the first and last types. One added after
    // Lobby is refused until this bound moves.
    if (type < static_cast<uint8_t>(Type::Hello) || type > static_cast<uint8_t>(Type::Lobby)) {
        why = "unknown packet type " + std::to_string(type);
        return false;
    }
    p.type = static_cast<Type>(type);
    switch (p.type) {
        case Type::Hello: {
            // These texts are held to 32 characters although Writer::Text passes up to 200, so a
            // longer one is encoded but refused here.
            p.version = r.Text(32);
            p.demoFormat = r.Text(32);
            p.code = r.Text(32);
            const size_t n = r.U8();
            if (r.ok() && n > 4) r.Fail("more than four players asked for");
            uint8_t seen = 0;
            for (size_t i = 0; r.ok() && i < n; ++i) {
                const uint8_t s = r.U8();
                if (!r.ok()) break;
                // The range comes first, since the shift by s - 1 is only valid for 1 to 4. Player
                // 3 sets 0100 in `seen`.
                if (s < 1 || s > 4) r.Fail("player " + std::to_string(s) + " out of range");
                else if ((seen >> (s - 1)) & 1) r.Fail("player " + std::to_string(s) + " asked for twice");
                if (!r.ok()) break;
                seen = static_cast<uint8_t>(seen | (1 << (s - 1)));
                p.slots.push_back(s);
            }
            p.askedCom = r.Text(32);
            // Tests single characters, not the grammar: digits, colon, comma and the letters of
            // "none" pass in any arrangement.
            if (r.ok() && p.askedCom.find_first_not_of("0123456789:,none") != std::string::npos)
                r.Fail("computer players that are no --com text");
            break;
        }
        case Type::Refuse: p.reason = r.Text(kMaxText); break;
        case Type::Start: {
            p.you = r.U8();
            const size_t n = r.U8();
            if (r.ok() && (n < 1 || n > kMaxMachines)) r.Fail("a session of " + std::to_string(n) + " machines");
            ReadSlotMasks(r, n, p);
            // Machines count from 0, so with two of them the receiver is 0 or 1.
            if (r.ok() && p.you >= n) r.Fail("the receiver's machine number is out of range");
            p.delay = r.U8();
            if (r.ok() && (p.delay < 1 || p.delay > kMaxDelay)) r.Fail("input delay out of range");
            p.rollback = r.U8();
            if (r.ok() && p.rollback > kMaxRollback) r.Fail("rollback window out of range");
            p.localDelay = r.U8();
            if (r.ok() && p.localDelay > kMaxLocalDelay) r.Fail("local delay out of range");
            p.seed = r.U32();
            p.reseeds = r.U32();
            p.screen = r.Text(8);
            if (r.ok() && !KnownScreen(p.screen)) r.Fail("unknown first screen");
            break;
        }
        case Type::Settings: {
            // The raw bytes are kept by wire place, because the range test needs them unconverted:
            // a switch stored as a bool could no longer show that a 2 was sent.
            std::array<uint8_t, std::size(kGameSettings)> setting{};
            for (uint8_t& b : setting) b = r.U8();
            p.height = r.U16();
            for (int32_t& v : p.wins) v = static_cast<int32_t>(r.U32());
            const uint8_t bits = r.U8();
            p.roundNo = static_cast<int32_t>(r.U32());
            const uint8_t corners = r.U8();
            p.suddenDeath = r.U8();
            for (uint8_t& c : p.com) c = r.U8();
            // Leaves the switch on a short packet, before the zeros of failed reads are taken for
            // settings.
            if (!r.ok()) break;
#define PYRO_TAKE_SETTING(Name, field, py, low, high, start, wire, Kind) FromSettingByte(setting[wire], p.field);
            PYRO_GAME_SETTINGS(PYRO_TAKE_SETTING)
#undef PYRO_TAKE_SETTING
            p.openCorners = corners == 1;
            for (int i = 0; i < 4; ++i) p.roundWinner[i] = ((bits >> i) & 1) != 0;
            // Remembers the first row out of range in table order, so the refusal names one
            // setting.
            const GameSettingRow* outside = nullptr;
            for (const GameSettingRow& row : kGameSettings)
                if (outside == nullptr && (setting[row.wirePlace] < row.low || setting[row.wirePlace] > row.high))
                    outside = &row;
            if (outside != nullptr) r.Fail(SettingRefusal(*outside));
            else if (p.height != 480 && p.height != 400) r.Fail("a display height neither 480 nor 400");
            else if (bits > 0x0F) r.Fail("round winners past player 4");
            else if (corners > 1) r.Fail("open corners neither 0 nor 1");
            else if (p.suddenDeath > 10) r.Fail("sudden death after more than 10 minutes");
            else if (*std::max_element(p.com.begin(), p.com.end()) > 4) r.Fail("a computer player's strength past 4");
            else if (p.roundNo < 0) r.Fail("a negative round number");
            else if (p.roundNo > kMaxRounds) r.Fail("a round number past " + std::to_string(kMaxRounds));
            // Every win ended a round: together they are no more than the rounds.
            int64_t won = 0;
            // Summed in 64 bits, as four large counts would overflow an int32_t. With roundNo at
            // 5, wins of 3 and 2 pass, 3 and 3 do not.
            for (int32_t v : p.wins) {
                if (r.ok() && v < 0) r.Fail("a negative win count");
                won += v;
            }
            if (r.ok() && won > p.roundNo) r.Fail("more wins than rounds");
            break;
        }
        case Type::Input: {
            const size_t n = r.U8();
            if (r.ok() && n > kMaxMachines) r.Fail("more sections than machines");
            uint8_t origins = 0;
            for (size_t i = 0; r.ok() && i < n; ++i) {
                Section s;
                if (!ReadSection(r, s)) break;
                // ReadSection has already bounded the origin, so the shift is valid. A second
                // section for a machine would leave two versions of its frames.
                if ((origins >> s.origin) & 1) {
                    r.Fail("two sections of one machine");
                    break;
                }
                origins = static_cast<uint8_t>(origins | (1 << s.origin));
                p.sections.push_back(std::move(s));
            }
            // When a section failed, this reads 0 and the loop below is skipped.
            const size_t acks = r.U8();
            if (r.ok() && acks > kMaxMachines) r.Fail("more acknowledgements than machines");
            uint8_t acked = 0;
            for (size_t i = 0; r.ok() && i < acks; ++i) {
                Ack a;
                a.origin = r.U8();
                a.frame = r.U32();
                if (!r.ok()) break;
                // The range test must precede the shift, which an origin of up to 255 would make
                // undefined. Frame 0 is allowed: no batch received yet.
                if (a.origin >= kMaxMachines) r.Fail("an acknowledgement of a machine out of range");
                else if ((acked >> a.origin) & 1) r.Fail("two acknowledgements of one machine");
                else if (a.frame > INT32_MAX) r.Fail("an acknowledged frame out of range");
                if (!r.ok()) break;
                acked = static_cast<uint8_t>(acked | (1 << a.origin));
                p.acks.push_back(a);
            }
            break;
        }
        case Type::Leave:
            p.machine = r.U8();
            p.frame = r.U32();
            if (r.ok() && p.machine >= kMaxMachines) r.Fail("machine out of range");
            // Frame 0 passes here, unlike in Split, where frames start at 1.
            if (r.ok() && p.frame > INT32_MAX) r.Fail("frame out of range");
            break;
        case Type::Delay:
            p.delay = r.U8();
            if (r.ok() && (p.delay < 1 || p.delay > kMaxDelay)) r.Fail("input delay out of range");
            break;
        case Type::Split:
            p.frame = r.U32();
            if (r.ok() && (p.frame < 1 || p.frame > INT32_MAX)) r.Fail("frame out of range");
            break;
        case Type::Lobby: ReadLobby(r, p); break;
    }
    // Catches a packet whose fields all read well but which is longer than they account for, such
    // as one with a count too low for its list.
    if (r.ok() && !r.AtEnd()) r.Fail("bytes after the end of the packet");
    if (!r.ok()) {
        why = r.why();
        return false;
    }
    out = std::move(p);
    why.clear();
    return true;
}

}  // namespace netpkt
