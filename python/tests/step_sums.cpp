// pyrokit_step_sums SEED SPEED WALLS ITEMS STRENGTH PATTERN KICK COM: the
// round's checksum after each frame, as the C++ rules step it the way the
// game does - the program's fixed seed, the round set up by SetUpRound, the
// computer players of the program deciding on the round - for the Python
// tests to hold the module's episodes against. Standard input: one frame a
// line, the four players' key bits. Standard output: the checksum (16 hex
// digits) after each frame, and "over W" when the round ends there.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/settings/seats.h"
#include "com/com_player.h"
#include "platform/random.h"
#include "round/round_frame.h"

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: pyrokit_step_sums SEED SPEED WALLS ITEMS STRENGTH PATTERN KICK COM|-\n");
        return 2;
    }
    auto number = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)); };
    std::string error;
    const std::optional<Seats> seats = ParseSeats(std::string(argv[8]) == "-" ? "" : argv[8], error);
    if (!seats) {
        std::fprintf(stderr, "pyrokit_step_sums: %s\n", error.c_str());
        return 2;
    }
    RoundState s;
    s.GameSpeed = static_cast<uint8_t>(number(2));
    s.WallRate = static_cast<uint8_t>(number(3));
    s.ItemRate = static_cast<uint8_t>(number(4));
    s.StartStrength = static_cast<uint8_t>(number(5));
    s.HardWallPattern = static_cast<uint8_t>(number(6));
    s.KickMode = static_cast<uint8_t>(number(7));
    s.SoundOn = True;
    plat::SetFixedSeed(number(1));
    SetUpRound(s);
    com::SetSeats(*seats);
    std::array<int, 4> k{};
    while (std::cin >> k[0] >> k[1] >> k[2] >> k[3]) {
        com::DecideInputs(s);
        std::array<PlayerInput, 4> in{};
        for (int p = 1; p <= 4; ++p)
            in[p - 1] = (*seats)[p - 1] != 0 ? com::ComInput(p) : PlayerInput{static_cast<uint8_t>(k[p - 1] & 31)};
        const FrameOutcome o = SimulateFrame(s, in, false);
        std::printf("%s\n", ChecksumText(RoundChecksum(s)).c_str());
        if (o != FrameOutcome::Continue) {
            int winner = 0;
            for (int p = 1; p <= 4; ++p)
                if (s.RoundWinner[p - 1] != False) winner = p;
            std::printf("over %d\n", winner);
            break;
        }
    }
    return 0;
}
