#!/usr/bin/env bash
# Builds the Debian package of Kavenor into ./build-package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev file
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKAVENOR_BUILD_TESTS=OFF -DKAVENOR_BUILD_BENCH=OFF
cmake --build build-package -- -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls -1 build-package/*.deb
