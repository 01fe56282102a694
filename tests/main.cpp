// The suite's entry: the game's hooks wired as the game's own main wires
// them, then every test.
#include <gtest/gtest.h>

#include "program/wiring.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    WireGame();
    return RUN_ALL_TESTS();
}
