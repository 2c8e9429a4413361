#!/usr/bin/env bash
# Configures and builds Kavenor into ./build (or $KAVENOR_BUILD_DIR).
# Arguments: CMake options (-DKAVENOR_SANITIZE=ON), which configure the folder
# anew, and "--target NAME" (repeatable), which builds only those targets;
# with no option an existing build folder is only rebuilt, with no target
# everything is.
#
# Warnings are errors in every configuration made here, so that the app's
# build (run.sh) and the tests' (test.sh) share one set of objects: neither
# compiles again what the other compiled. The objects are optimised and carry
# no debug information, which takes about a third of the compiler's time; a
# folder to debug in is configured with -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KAVENOR_BUILD_DIR:-build}
options=()
targets=()
while (($#)); do
  case $1 in
    --target)
      targets+=(--target "$2")
      shift 2
      ;;
    *)
      options+=("$1")
      shift
      ;;
  esac
done
if [ ! -f "$build_dir/build.ninja" ] || ((${#options[@]})); then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKAVENOR_WERROR=ON "${options[@]}"
fi
cmake --build "$build_dir" "${targets[@]}" -- -j"$(nproc)"
