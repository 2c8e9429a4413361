// Benchmarks of generation and export; run with scripts/bench.sh.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
