// The packets of a network session and their one reader. Every packet is
// untrusted: Decode checks each size, count, frame number, slot and key
// code against the format and refuses the whole packet on the first thing
// out of place, trailing bytes included. What a packet may say given who
// sent it (its own slots only, frames near the present) is the session's
// check (app/netplay.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netpkt {

constexpr int kMaxMachines = 4;
constexpr int kMaxDelay = 8;
constexpr size_t kMaxFramesPerSection = 64;  // frames of one machine in one packet
constexpr size_t kMaxEventsPerFrame = 32;
constexpr size_t kMaxText = 200;
// The largest packet the protocol sends, rounded up: an input packet of
// every machine's 64 frames of 32 key events with checksums (4 x 64 x 110
// bytes), or a text packet. ENet refuses larger ones before they are kept.
constexpr size_t kMaxPacketBytes = 32 * 1024;
// Far more rounds than any session plays (a round lasts seconds at least),
// and far from where a count of them could overflow.
constexpr int32_t kMaxRounds = 1000000;
constexpr uint8_t kWireVersion = 2;  // 2: the settings carry the chosen rules

enum class Type : uint8_t { Hello = 1, Refuse, Start, Settings, Input, Leave, Delay, Split, Lobby };

// A key event as the session carries it: the key, down or up, and who holds
// it (0 the keyboard, 1 to 4 the pad of that player's slot).
struct Key {
    uint8_t vk = 0;
    bool down = false;
    uint8_t source = 0;
    bool operator==(const Key&) const = default;
};

// What one machine does in one frame: its key events, applied at the first
// yield of that frame everywhere, its players' input for the frame (the
// battle takes its players' keys from these; in a battle a machine sends
// its players' keys as nothing else), and the checksum of its round state
// after an earlier frame.
struct Batch {
    std::vector<Key> keys;
    uint8_t inputMask = 0;            // bit p-1: player p's input is given
    std::array<uint8_t, 4> inputs{};  // by player: the round's input bits (up 1 ... bomb 16)
    bool hasSum = false;
    uint32_t sumFrame = 0;
    uint64_t sum = 0;
    bool operator==(const Batch&) const = default;
};

// A run of consecutive frames of one machine's batches.
struct Section {
    uint8_t origin = 0;  // machine 0 (the host) to 3
    uint32_t first = 1;  // the frame of batches[0]
    std::vector<Batch> batches;
    bool operator==(const Section&) const = default;
};

// "I have every batch of `origin` up to `frame`".
struct Ack {
    uint8_t origin = 0;
    uint32_t frame = 0;
    bool operator==(const Ack&) const = default;
};

struct Packet {
    Type type = Type::Input;
    // Hello
    std::string version, demoFormat, code;
    std::vector<uint8_t> slots;  // players asked for, 1 to 4; empty: the free ones
    // The computer players the joining machine was told to play (its --com,
    // as --com writes them, "none" for nobody), or empty: it takes the host's.
    std::string askedCom;
    // Refuse
    std::string reason;
    // Start
    uint8_t you = 0;                 // the receiver's machine number
    std::vector<uint8_t> slotMasks;  // per machine, bit p-1 for player p (also Lobby)
    // Lobby: before the start, the machines in so far (slotMasks, the host
    // first) and how many the host waits for, itself included.
    uint8_t wanted = 2;
    uint8_t delay = 2;  // also Delay
    uint32_t seed = 0;
    uint32_t reseeds = 0;
    std::string screen;
    // Settings
    uint8_t gameSpeed = 12;
    bool soundOn = true;
    uint8_t wallRate = 67, itemRate = 67, startStrength = 4, hardWallPattern = 4, kickMode = 1;
    uint16_t height = 480;
    std::array<int32_t, 4> wins{};
    std::array<bool, 4> roundWinner{};
    int32_t roundNo = 0;
    bool openCorners = false;      // the chosen rules
    uint8_t suddenDeath = 0;       // minutes, 0 never, at most 10
    std::array<uint8_t, 4> com{};  // the computer players' strengths by player, 0 a person (at most 4)
    // Input
    std::vector<Section> sections;
    std::vector<Ack> acks;
    // Leave: `machine` sent its last batch for `frame`. Split: `frame`.
    uint8_t machine = 0;
    uint32_t frame = 0;

    bool operator==(const Packet&) const = default;
};

std::vector<uint8_t> Encode(const Packet& p);
// False with `why` when the bytes are not a well-formed packet.
bool Decode(const uint8_t* data, size_t size, Packet& out, std::string& why);

}  // namespace netpkt
