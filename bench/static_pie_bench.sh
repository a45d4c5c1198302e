#!/usr/bin/env bash
# Start-up of the static-pie build against the plain static one, with
# coreutils' sha256sum beside them: each started as sha256sum on a three-byte
# file, timed side by side by hyperfine -N in interleaved rounds (the order
# reverses from round to round).  A static-pie binary relocates itself at
# every start; what that costs is the ratio static-pie ÷ static, taken in
# each round, and its median over the rounds, for the wall time and for the
# CPU time (user + system), which a busy machine disturbs less.
#
# Usage: bench/static_pie_bench.sh [STATIC_BINARY]   (default build/release/sumbox)
# Builds the static-pie variant in build/static-pie (-DSUMBOX_STATIC_PIE=ON,
# the release build type).  ROUNDS (default 10) rounds of RUNS (default 100)
# runs of each, after a warm-up; TOOL_CPU pins them to that CPU.  Prints one
# line of medians.  Exits non-zero when a binary is not the kind it should be
# or the digests differ.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
static=$(realpath "${1:-$root/build/release/sumbox}")
rounds=${ROUNDS:-10}
runs=${RUNS:-100}
pin=()
[ -z "${TOOL_CPU:-}" ] || pin=(taskset -c "$TOOL_CPU")
[ -x "$static" ] || { echo "no executable at $static (build it first)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine missing: apt-get install hyperfine" >&2; exit 2; }
coreutils=$(type -P sha256sum) || coreutils=""
if [ -z "$coreutils" ] || ! "$coreutils" --version 2>/dev/null | grep -q coreutils; then
  echo "coreutils sha256sum missing" >&2
  exit 2
fi
((rounds >= 1)) || { echo "ROUNDS must be at least 1" >&2; exit 2; }

build=$root/build/static-pie
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUMBOX_STATIC=ON \
  -DSUMBOX_STATIC_PIE=ON -DSUMBOX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" >&2

# kind BINARY: "static" or "static-pie", from the ELF type and the dynamic
# section (a static-pie has one, for its own relocations, and no interpreter).
kind() {
  local type
  type=$(readelf -hW "$1" | awk '$1 == "Type:" { print $2 }')
  readelf -lW "$1" | grep -q 'INTERP' && { echo "dynamic"; return; }
  case $type in
    EXEC) echo static ;;
    DYN) echo static-pie ;;
    *) echo "$type" ;;
  esac
}
[ "$(kind "$static")" = static ] || { echo "$static is not a static executable" >&2; exit 1; }
[ "$(kind "$build/sumbox")" = static-pie ] || { echo "$build/sumbox is not static-pie" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/static-pie-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/static" "$work/pie"
ln "$static" "$work/static/sha256sum" 2>/dev/null || cp "$static" "$work/static/sha256sum"
ln "$build/sumbox" "$work/pie/sha256sum" 2>/dev/null || cp "$build/sumbox" "$work/pie/sha256sum"
printf abc >"$work/abc"
cd "$work"
for tool in static/sha256sum pie/sha256sum "$coreutils"; do
  [ "$("$tool" abc)" = "$("$coreutils" abc)" ] || { echo "static-pie: $tool's digest differs" >&2; exit 1; }
done

for ((r = 0; r < rounds; r++)); do
  trio=(-n static "static/sha256sum abc" -n static-pie "pie/sha256sum abc" -n coreutils "$coreutils abc")
  ((r % 2 == 0)) || trio=("${trio[@]:6:3}" "${trio[@]:3:3}" "${trio[@]:0:3}")
  "${pin[@]}" hyperfine -N --style none --warmup 10 --runs "$runs" --export-json "round$r.json" \
    "${trio[@]}" >hyperfine.log 2>&1 || { cat hyperfine.log >&2; exit 1; }
done
python3 - "$rounds" <<'EOF'
import json, statistics, sys
rounds = int(sys.argv[1])
wall = {"static": [], "static-pie": [], "coreutils": []}
cpu = {name: [] for name in wall}
for r in range(rounds):
    with open(f"round{r}.json") as f:
        for x in json.load(f)["results"]:
            wall[x["command"]].append(x["median"])
            cpu[x["command"]].append(x["user"] + x["system"])
def ratio(times, a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))
ms = {name: statistics.median(times) * 1e3 for name, times in wall.items()}
print(f"static-pie: start-up on three bytes, medians of {rounds} rounds: "
      f"static {ms['static']:.2f} ms, static-pie {ms['static-pie']:.2f} ms, "
      f"coreutils {ms['coreutils']:.2f} ms; static-pie / static {ratio(wall, 'static-pie', 'static'):.2f} "
      f"(CPU time {ratio(cpu, 'static-pie', 'static'):.2f}), static / coreutils "
      f"{ratio(wall, 'static', 'coreutils'):.2f}, static-pie / coreutils "
      f"{ratio(wall, 'static-pie', 'coreutils'):.2f}")
EOF
