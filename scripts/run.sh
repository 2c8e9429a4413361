#!/usr/bin/env bash
# Installs what is missing, builds the app and kavenor-tool (not the tests or
# the benchmarks: ./scripts/test.sh builds those), and starts Kavenor.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then extra=(xvfb xauth); fi
bash scripts/deps.sh --run "${extra[@]}"
bash scripts/build.sh --target kavenor --target kavenor-tool
build_dir=${KAVENOR_BUILD_DIR:-build}

# The export key (shared with Tarvodesk) is made once; its place is told,
# never its content.
key_file=${KAVENOR_EXPORT_KEY_FILE:-${XDG_CONFIG_HOME:-$HOME/.config}/kavenor/export.key}
if [ ! -e "$key_file" ]; then
  "$build_dir/src/tool/kavenor-tool" keygen --out "$key_file" >/dev/null
  echo "Created a new export key: $key_file"
  echo "Configure Tarvodesk with the same key (see README, 'Export key')."
else
  echo "Export key: $key_file"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kavenor under Xvfb (see README, 'Headless')."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/src/kavenor" "$@"
fi
exec "$build_dir/src/kavenor" "$@"
