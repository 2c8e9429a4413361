#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over the sources the tested commit
# changed against its parent, or over every source when it has none; any
# finding fails. KAVENOR_TIDY_FILES="src/a.cpp src/b.h" names the files
# instead ("all": every source). A changed header is checked through the
# source of the same name beside it, when there is one.
# Needs a configured and built folder (./build or $KAVENOR_BUILD_DIR): its
# compile commands, and the Qt classes' generated code that sources include.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KAVENOR_BUILD_DIR:-build}
jobs=${KAVENOR_TIDY_JOBS:-$(nproc)}

all_sources() { git ls-files -- 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 2>/dev/null \
  || find src tests bench -name '*.cpp' | sort; }

if [ -n "${KAVENOR_TIDY_FILES:-}" ]; then
  if [ "$KAVENOR_TIDY_FILES" = all ]; then
    mapfile -t named < <(all_sources)
  else
    read -r -a named <<<"$KAVENOR_TIDY_FILES"
  fi
elif git rev-parse -q --verify HEAD~1 >/dev/null 2>&1; then
  # Deleted files are gone: only what the commit added, changed or renamed.
  mapfile -t named < <(git diff --name-only --diff-filter=d HEAD~1 HEAD -- src tests bench)
else
  mapfile -t named < <(all_sources)
fi

files=()
for f in "${named[@]}"; do
  case $f in
    *.cpp) [ -f "$f" ] && files+=("$f") ;;
    *.h) [ -f "${f%.h}.cpp" ] && files+=("${f%.h}.cpp") ;;
  esac
done
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u | sed '/^$/d')
if ((${#files[@]} == 0)); then
  echo "clang-tidy: no C++ source to check"
  exit 0
fi

# The compile commands without the precompiled header, which is GCC's and
# which clang cannot read; every source includes what it uses.
tidy_dir="$build_dir/tidy"
mkdir -p "$tidy_dir"
python3 - "$build_dir/compile_commands.json" "$tidy_dir/compile_commands.json" <<'PY'
import json, shlex, sys
source, target = sys.argv[1], sys.argv[2]
commands = json.load(open(source))
for entry in commands:
    words = entry.pop("arguments", None) or shlex.split(entry.pop("command"))
    kept = []
    for word in words:
        if kept and kept[-1] == "-include" and word.endswith("cmake_pch.hxx"):
            kept.pop()
        elif word != "-Winvalid-pch":
            kept.append(word)
    entry["arguments"] = kept
with open(target, "w") as out:
    json.dump(commands, out, indent=1)
PY

echo "clang-tidy: ${#files[@]} file(s), $jobs at a time"
status=0
printf '%s\n' "${files[@]}" \
  | xargs -P "$jobs" -I{} clang-tidy -p "$tidy_dir" --quiet --warnings-as-errors='*' {} \
  || status=$?
if ((status != 0)); then
  echo "clang-tidy: findings above (or a file it could not check)" >&2
  exit 1
fi
echo "clang-tidy: no findings"
