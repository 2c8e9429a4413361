#!/usr/bin/env bash
# Installs the Debian packages Kavenor needs to build and test; only the
# missing ones, so a second run costs a few milliseconds. With --build-only,
# only what building the programs needs (the package build); with --run,
# that and what running the app needs (run.sh); further arguments are more
# packages.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libssl-dev nlohmann-json3-dev libsimdjson-dev libicu-dev
)
# Running the app: platform plugins, Qt's translations, a font, CPython for
# the preview of the generated modules and bubblewrap to wall them in.
run_packages=(qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core python3 bubblewrap)
# The tests: the benchmark library, CPython's cryptography to decrypt what
# the export wrote, the format check, clang-tidy, pdftotext to read the
# review sheet's PDF back.
test_packages=(libbenchmark-dev python3-cryptography clang-format clang-tidy poppler-utils)
case "${1:-}" in
  --build-only)
    shift
    packages=("${build_packages[@]}")
    ;;
  --run)
    shift
    packages=("${build_packages[@]}" "${run_packages[@]}")
    ;;
  *) packages=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}") ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
