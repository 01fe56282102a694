// The benchmarks' entry: the game's hooks wired as the game's own main
// wires them, then every benchmark.
#include <benchmark/benchmark.h>

#include "program/wiring.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WireGame();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
