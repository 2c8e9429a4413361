#!/usr/bin/env bash
# Configures and builds Kavenor into ./build (or $KAVENOR_BUILD_DIR).
# Extra arguments are CMake options (-DKAVENOR_WERROR=ON); with none, an
# existing build folder is only rebuilt.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KAVENOR_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build_dir" -- -j"$(nproc)"
