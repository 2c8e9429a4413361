#!/usr/bin/env bash
# Times kavenor-tool as a whole process, start-up included: "build" of the
# large draft of the benchmarks (written by kavenor-bench --write-large-draft)
# against "--version", which costs no more than starting the program, and
# against "python3 -c pass" as a yardstick of a program's start on this
# machine. Runs interleaved after one warm-up each; medians of RUNS (30).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-30}
bash scripts/deps.sh
build_dir=${KAVENOR_BUILD_DIR:-build}
bash scripts/build.sh --target kavenor-tool --target kavenor-bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
draft="$work/large.kavenor.json"
"$build_dir/bench/kavenor-bench" --write-large-draft "$draft"
tool="$build_dir/src/tool/kavenor-tool"
exec /usr/bin/python3 - "$runs" "$tool" "$draft" <<'PY'
import os, statistics, subprocess, sys, time
runs, tool, draft = int(sys.argv[1]), sys.argv[2], sys.argv[3]
commands = {
    "kavenor-tool build": [tool, "build", draft],
    "kavenor-tool --version": [tool, "--version"],
    "python3 -c pass": ["/usr/bin/python3", "-c", "pass"],
}
def once(argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, _ = os.wait4(proc.pid, 0)
    if status != 0:
        sys.exit(f"{argv} failed ({status})")
    return time.perf_counter() - start
times = {name: [] for name in commands}
for argv in commands.values():
    once(argv)
for _ in range(runs):
    for name, argv in commands.items():
        times[name].append(once(argv))
median = {name: statistics.median(t) * 1000 for name, t in times.items()}
print(f"{os.path.getsize(draft) / 1e6:.1f} MB draft, {runs} runs each (median wall time)")
for name, ms in median.items():
    print(f"{name:24} {ms:7.1f} ms")
build, version, python = (median[n] for n in commands)
print(f"build / --version        {build / version:7.2f} x")
print(f"--version / python3      {version / python:7.2f} x")
PY
