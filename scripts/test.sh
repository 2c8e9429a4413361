#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors here), and
# runs every test through CTest, the source format check among them.
#
# With --full two more stages follow:
# clang-tidy over the sources the tested commit changed (scripts/tidy.sh;
# KAVENOR_TIDY_FILES names others), and the tests again in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (./build-sanitize, or
# $KAVENOR_SANITIZE_BUILD_DIR), which builds the test programs only.
# Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
full=0
if [ "${1:-}" = --full ]; then
  full=1
  shift
fi
jobs=$(nproc)

bash scripts/deps.sh
bash scripts/build.sh -DKAVENOR_WERROR=ON
build_dir=${KAVENOR_BUILD_DIR:-build}
(cd "$build_dir" && ctest --output-on-failure -j"$jobs" "$@")
if ((!full)); then exit 0; fi

KAVENOR_BUILD_DIR=$build_dir bash scripts/tidy.sh

# The sanitizers' build: the test programs at -O1 (the sanitizers' own
# advice: fast enough to run, quick to build) with line tables only (-g1:
# a report still names file and line, and a source compiles a fifth to a
# quarter faster than with -g), without the benchmarks and the app. The
# checks of the tree and of the installation (label "tree") ran above and
# say nothing new here.
san_dir=${KAVENOR_SANITIZE_BUILD_DIR:-build-sanitize}
KAVENOR_BUILD_DIR=$san_dir bash scripts/build.sh -DKAVENOR_SANITIZE=ON -DKAVENOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" --target kavenor-tests
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
(cd "$san_dir" && ctest --output-on-failure -j"$jobs" -LE tree "$@")
