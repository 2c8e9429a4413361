#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors here), and runs every
# test through CTest, the source format check among them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh -DKAVENOR_WERROR=ON
build_dir=${KAVENOR_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" "$@"
