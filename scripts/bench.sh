#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark); extra arguments go to
# the benchmark program, e.g. --benchmark_filter=Module.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${KAVENOR_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target kavenor-bench -- -j"$(nproc)"
exec "$build_dir/bench/kavenor-bench" "$@"
