#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first shown main window,
# and peak memory, of Kavenor against a bare Qt Widgets window built beside
# it. Both run offscreen (or under Xvfb with --xvfb), with a fresh home folder
# whose settings file exists; one warm-up run each puts the files in the page
# cache before the measured runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}
platform=offscreen
if [ "${1:-}" = "--xvfb" ]; then platform=xcb; bash scripts/deps.sh xvfb xauth; else bash scripts/deps.sh; fi
build_dir=${KAVENOR_BUILD_DIR:-build}
bash scripts/build.sh --target kavenor --target kavenor-startup-baseline

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
programs=("$runs" "$build_dir/src/kavenor" "$build_dir/bench/kavenor-startup-baseline")
export HOME="$home" KAVENOR_QUIT_WHEN_SHOWN=1 QT_QPA_PLATFORM="$platform"
script=$(cat <<'PY'
import os, statistics, subprocess, sys, time
runs, app, base = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def once(prog):
    start = time.perf_counter()
    proc = subprocess.Popen([prog], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        sys.exit(f"{prog} failed ({status})")
    return time.perf_counter() - start, usage.ru_maxrss
results = {}
for prog in (app, base):
    once(prog)  # warm-up: settings file made, files in the page cache
for prog in (app, base):
    results[prog] = []
for _ in range(runs):  # interleaved, so both see the same machine load
    for prog in (app, base):
        results[prog].append(once(prog))
def summary(prog):
    times = [t for t, _ in results[prog]]
    return statistics.median(times) * 1000, max(m for _, m in results[prog]) / 1024
at, am = summary(app); bt, bm = summary(base)
print(f"platform {os.environ['QT_QPA_PLATFORM']}, {runs} runs each (median time, peak memory)")
print(f"kavenor   {at:8.1f} ms  {am:7.1f} MiB")
print(f"baseline  {bt:8.1f} ms  {bm:7.1f} MiB")
print(f"ratio     {at / bt:8.2f} x   {am / bm:7.2f} x")
PY
)
if [ "$platform" = xcb ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 -c "$script" "${programs[@]}"
fi
exec /usr/bin/python3 -c "$script" "${programs[@]}"
