#!/usr/bin/env bash
# Builds the Debian package of Kavenor into ./build-package with the
# distribution's build flags, then checks it with lintian: an error or a
# warning fails the build. Only what building needs is installed (no test or
# benchmark packages).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --build-only dpkg-dev file lintian

# The flags Debian builds its own packages with: fortify, stack protector,
# relro with immediate binding, PIE, at -O2. NDEBUG as in the tested builds.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -DNDEBUG"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DKAVENOR_BUILD_TESTS=OFF -DKAVENOR_BUILD_BENCH=OFF
cmake --build build-package -- -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/*.deb)

lintian -EvIL +pedantic --fail-on error,warning "$deb"
echo "$deb"
