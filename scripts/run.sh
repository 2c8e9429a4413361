#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kavenor.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then extra=(xvfb xauth); fi
bash scripts/deps.sh "${extra[@]}"
bash scripts/build.sh
build_dir=${KAVENOR_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kavenor under Xvfb (see README, 'Headless')."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/src/kavenor" "$@"
fi
exec "$build_dir/src/kavenor" "$@"
