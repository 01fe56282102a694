// The session's packets: each kind reads back as written, and the reader
// refuses whatever is out of place, naming it.
#ifdef PYROKIT_NET
#include <gtest/gtest.h>

#include <functional>

#include "app/net/netpacket.h"

namespace {

using netpkt::Packet;
using netpkt::Type;

// A valid packet whose exact shape the refusal cases rely on: they reach by index into
// sections[0], batches[0] to batches[2], keys[0], inputs[3] and acks[1]. Dropping one of these
// here would send a case out of bounds.
Packet Input() {
    Packet p;
    p.type = Type::Input;
    netpkt::Section s;
    s.origin = 1;
    // With three batches from frame 40, the batches stand for frames 40, 41 and 42. That is why
    // sumFrame 39 passes in the last batch, while the case that sets it to 42 is refused.
    s.first = 40;
    s.batches.resize(3);
    s.batches[0].keys = {{0x55, true, 0}, {0x20, false, 2}};
    // Bits 1 and 3, so players 2 and 4, matching the two entries of inputs that are not zero. Bit
    // 4 would be a fifth player, which a case below has refused.
    s.batches[1].inputMask = 0b1010;
    s.batches[1].inputs = {0, 0x19, 0, 0x04};
    s.batches[2].hasSum = true;
    s.batches[2].sumFrame = 39;
    s.batches[2].sum = 0x0123456789abcdefull;
    p.sections.push_back(s);
    p.acks = {{0, 41}, {2, 0}};
    return p;
}

// One valid packet of each kind, many with values at the edge of what is accepted. The Start and
// Settings test picks its starting packets out of this list by type, so a kind it spoils must be
// in here and valid.
std::vector<Packet> EveryKind() {
    std::vector<Packet> all;
    Packet h;
    h.type = Type::Hello;
    h.version = "pyrokit 1.93 (V01L93)";
    h.demoFormat = "PYROKIT DEMO 1";
    h.code = "ABCD2345";
    h.slots = {2, 4};
    all.push_back(h);
    Packet r;
    r.type = Type::Refuse;
    r.reason = "wrong join code";
    all.push_back(r);
    Packet st;
    st.type = Type::Start;
    st.you = 1;
    // Bit n stands for player n + 1: machine 0 has player 1, machine 1 has players 2 and 4 (0xA is
    // bits 1 and 3). No bit may be in two masks, and `you` must index one of them.
    st.slotMasks = {0x1, 0xA};
    st.delay = 3;
    // Above INT32_MAX, so a seed read back as a signed number would not match.
    st.seed = 4000000000u;
    st.reseeds = 0;
    st.screen = "menu";
    all.push_back(st);
    Packet se;
    se.type = Type::Settings;
    se.gameSpeed = 255;
    se.soundOn = false;
    se.wallRate = 101;
    se.startStrength = 0;
    se.height = 400;
    // The wins add up to 6, just as many as roundNo below; one more would be refused as more wins
    // than rounds.
    se.wins = {3, 0, 1, 2};
    se.roundWinner = {false, true, false, true};
    se.roundNo = 6;
    se.openCorners = true;
    se.suddenDeath = 10;
    all.push_back(se);
    all.push_back(Input());
    Packet l;
    l.type = Type::Leave;
    l.machine = 2;
    l.frame = 1234;
    all.push_back(l);
    Packet d;
    d.type = Type::Delay;
    d.delay = 8;
    all.push_back(d);
    Packet sp;
    sp.type = Type::Split;
    sp.frame = 600;
    all.push_back(sp);
    return all;
}

TEST(NetPacket, EveryKindReadsBackAsWritten) {
    for (const Packet& p : EveryKind()) {
        SCOPED_TRACE(static_cast<int>(p.type));
        const std::vector<uint8_t> bytes = netpkt::Encode(p);
        Packet back;
        std::string why;
        // Asserted, not expected: comparing `back` makes no sense if nothing was decoded.
        ASSERT_TRUE(netpkt::Decode(bytes.data(), bytes.size(), back, why)) << why;
        EXPECT_EQ(back, p);
        // Every shorter piece is refused, and so is a byte more.
        for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(netpkt::Decode(bytes.data(), n, back, why)) << n;
        // The reader has to use up exactly the size it is given, so even a harmless zero at the
        // end is an error.
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(netpkt::Decode(longer.data(), longer.size(), back, why));
        EXPECT_EQ(why, "bytes after the end of the packet");
    }
}

// Each case spoils one thing in a fresh valid packet, so the refusal can be put down to that
// alone. This needs Encode to write values out of range as they are, leaving the checks to Decode.
TEST(NetPacket, WhatIsOutOfPlaceIsRefusedByName) {
    struct Case {
        const char* says;
        std::function<void(Packet&)> spoil;  // on an input packet
    };
    // The frame limit has two sides: 0x80000000 is refused as a first frame, whereas 0x7FFFFFFF is
    // refused only because the packet's three batches would run on to two frames beyond it.
    const Case cases[] = {
        {"machine 4 out of range", [](Packet& p) { p.sections[0].origin = 4; }},
        {"frame 0 out of range", [](Packet& p) { p.sections[0].first = 0; }},
        {"frame 2147483648 out of range", [](Packet& p) { p.sections[0].first = 0x80000000u; }},
        {"frames past the last", [](Packet& p) { p.sections[0].first = 0x7FFFFFFFu; }},
        {"more than 64 frames", [](Packet& p) { p.sections[0].batches.resize(65); }},
        {"too many key events",
         [](Packet& p) {
             // This batch starts without keys, so all 33 are copies of one well-formed event and
             // only their number is wrong.
             p.sections[0].batches[1].keys.resize(33, {0x41, true, 0});
         }},
        {"key code 0 is no key", [](Packet& p) { p.sections[0].batches[0].keys[0].vk = 0; }},
        {"key source 5 out of range", [](Packet& p) { p.sections[0].batches[0].keys[0].source = 5; }},
        {"a checksum of a frame not before its batch", [](Packet& p) { p.sections[0].batches[2].sumFrame = 42; }},
        {"input of no player, or past player 4", [](Packet& p) { p.sections[0].batches[1].inputMask = 0x10; }},
        {"unknown input bits", [](Packet& p) { p.sections[0].batches[1].inputs[3] = 0x20; }},
        {"two sections of one machine", [](Packet& p) { p.sections.push_back(p.sections[0]); }},
        {"two acknowledgements of one machine", [](Packet& p) { p.acks[1].origin = 0; }},
        {"an acknowledgement of a machine out of range", [](Packet& p) { p.acks[1].origin = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Packet p = Input();
        c.spoil(p);
        const std::vector<uint8_t> bytes = netpkt::Encode(p);
        Packet out = Input();
        // Input() has 40 here, so 99 shows up a reader that fills in the caller's packet before it
        // has checked everything.
        out.sections[0].first = 99;
        std::string why;
        EXPECT_FALSE(netpkt::Decode(bytes.data(), bytes.size(), out, why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(out.sections[0].first, 99u);  // left as it was
    }
    // Bytes the writer never makes.
    std::vector<uint8_t> b = netpkt::Encode(Input());
    std::string why;
    Packet out;
    b[0] = 'X';
    EXPECT_FALSE(netpkt::Decode(b.data(), b.size(), out, why));
    EXPECT_EQ(why, "not a PYROKIT packet");
    // Encoded afresh before each change, as the byte spoiled before would otherwise be refused
    // first.
    b = netpkt::Encode(Input());
    b[3] = 99;
    EXPECT_FALSE(netpkt::Decode(b.data(), b.size(), out, why));
    EXPECT_EQ(why, "unknown packet type 99");
    b = netpkt::Encode(Input());
    // Taken from the constant, so it stays a foreign version when the wire version goes up.
    b[2] = netpkt::kWireVersion + 1;
    EXPECT_FALSE(netpkt::Decode(b.data(), b.size(), out, why));
    b = netpkt::Encode(Input());
    // This comes to index 11: the head is bytes 0 to 3, the section count 4, the origin 5, the
    // first frame 6 to 9 and the frame count 10. A change to the layout before the flags moves it.
    b[4 + 1 + 1 + 4 + 1] =
        4;  // the first frame's flags: after the head, the count, origin, first frame and frame count
    EXPECT_FALSE(netpkt::Decode(b.data(), b.size(), out, why));
    EXPECT_EQ(why, "unknown frame flags");
}

TEST(NetPacket, StartAndSettingsHoldOnlyWhatASessionCanBe) {
    struct Case {
        const char* says;
        Type type;
        std::function<void(Packet&)> spoil;
    };
    const Case cases[] = {
        {"a player taken by two machines", Type::Start,
         [](Packet& p) {
             // 3 is bits 0 and 1, so player 1 is in both masks.
             p.slotMasks = {1, 3};
         }},
        {"a machine without players", Type::Start,
         [](Packet& p) {
             p.slotMasks = {1, 0};
         }},
        {"a machine without players, or past player 4", Type::Start,
         [](Packet& p) {
             p.slotMasks = {1, 0x10};
         }},
        {"receiver's machine number", Type::Start, [](Packet& p) { p.you = 2; }},
        {"input delay out of range", Type::Start, [](Packet& p) { p.delay = 9; }},
        {"unknown first screen", Type::Start, [](Packet& p) { p.screen = "credits"; }},
        {"a session of 5 machines", Type::Start,
         [](Packet& p) {
             // Four machines already use up the four players, so the fifth mask can only be empty
             // or a repeat. The expected text is about the number of machines, so that has to be
             // checked before the masks.
             p.slotMasks = {1, 2, 4, 8, 0};
         }},
        {"a rate past 101", Type::Settings, [](Packet& p) { p.itemRate = 102; }},
        {"a round option out of range", Type::Settings, [](Packet& p) { p.kickMode = 3; }},
        {"a display height neither 480 nor 400", Type::Settings, [](Packet& p) { p.height = 600; }},
        {"sudden death after more than 10 minutes", Type::Settings, [](Packet& p) { p.suddenDeath = 11; }},
        {"a negative win count", Type::Settings, [](Packet& p) { p.wins[2] = -1; }},
        {"a negative round number", Type::Settings, [](Packet& p) { p.roundNo = -4; }},
        {"a round number past 1000000", Type::Settings, [](Packet& p) { p.roundNo = INT32_MAX; }},
        {"more wins than rounds", Type::Settings,
         [](Packet& p) {
             p.roundNo = 3;
             p.wins = {INT32_MAX, 0, 0, 0};
         }},
        {"more wins than rounds", Type::Settings,
         [](Packet& p) {
             p.roundNo = 3;
             // No single count is above 3, but together they make 4: the sum has to be checked,
             // not just each player's wins.
             p.wins = {1, 1, 1, 1};
         }},
        {"player 2 asked for twice", Type::Hello,
         [](Packet& p) {
             p.slots = {2, 2};
         }},
        {"player 5 out of range", Type::Hello, [](Packet& p) { p.slots = {5}; }},
        {"a text with a control or non-ASCII byte", Type::Hello, [](Packet& p) { p.code = "ab\ncd"; }},
        {"a text longer than 32", Type::Hello, [](Packet& p) { p.code = std::string(33, 'a'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Were the type not in EveryKind(), this would stay a default packet and the case would no
        // longer start from a valid one.
        Packet p;
        for (const Packet& k : EveryKind())
            if (k.type == c.type) p = k;
        c.spoil(p);
        const std::vector<uint8_t> bytes = netpkt::Encode(p);
        Packet out;
        std::string why;
        EXPECT_FALSE(netpkt::Decode(bytes.data(), bytes.size(), out, why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // The open corners' byte, before sudden death's and the four computer
    // players' strengths at the end, is 0 or 1.
    Packet settings;
    for (const Packet& k : EveryKind())
        if (k.type == Type::Settings) settings = k;
    std::vector<uint8_t> bytes = netpkt::Encode(settings);
    // Counted from the end: the four strengths are the last four bytes, sudden death is the fifth
    // from the end and open corners the sixth. A field added after it changes this index.
    bytes[bytes.size() - 6] = 2;
    Packet out;
    std::string why;
    EXPECT_FALSE(netpkt::Decode(bytes.data(), bytes.size(), out, why));
    // Zero means the message begins with these words; the cases above accept theirs anywhere in
    // it.
    EXPECT_EQ(why.find("open corners neither 0 nor 1"), 0u) << why;
}

}  // namespace
#endif
