#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark); extra arguments go to
# the benchmark program, e.g. --benchmark_filter=Module.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${KAVENOR_BUILD_DIR:-build}
bash scripts/build.sh --target kavenor-bench
exec "$build_dir/bench/kavenor-bench" "$@"
