#!/usr/bin/env bash
# sumbox's speed beside the system's own tools, all measured in one run:
#   a. throughput: a page-cached file of random bytes through each of the nine
#      commands, against coreutils' command of the same name, `openssl dgst`
#      and libcrypto's in-memory speed for the same algorithm;
#   b. many small files in one directory, with the operand '*';
#   c. start-up on a three-byte input (standard input, and a file operand);
#   d. long streams on standard input, with peak RSS, among them the ones
#      hardest for trimming beside ASCII text (bench/stdin_bench.sh);
#   e. operand expansion '*/*' over a tree of empty files, against find | sort;
#   f. peak RSS for '*' over a directory of many files, against find | xargs
#      sha256sum (bench/names_bench.sh);
#   g. start-up of a static-pie build against the plain static one
#      (bench/static_pie_bench.sh).
# Every figure is the median of interleaved rounds (the order of the tools
# alternates from round to round) after a warm-up; ratios are sumbox's time
# divided by the other's, so below 1.0 sumbox is faster, taken in each round
# and then the median over the rounds.  All timed commands run on one CPU
# (BENCH_CPU, default the last): on a virtual machine the CPUs can differ in
# speed by a third, and a tool that lands on the slower one loses.
#
# Usage: bench/run.sh                    full sizes (10 to 15 minutes)
#        BENCH_SCALE=tiny bench/run.sh   smoke run (well under a minute once built)
# Other knobs: BENCH_CPU, BENCH_ROUNDS, BENCH_BIG_MIB, BENCH_SMALL_FILES, BENCH_DIRS,
# BENCH_ENTRIES, BENCH_STDIN_MIB, BENCH_SPEED_SECONDS, BENCH_SPEED_ROUNDS.
#
# Builds build/release first (and build/static-pie for g); installs hyperfine,
# gnuplot, time and python3 with apt-get when they are missing.  Writes
# bench/out/results.md and, when gnuplot is there, bench/out/throughput.png.
# Exits non-zero only when a tool fails or sumbox's output disagrees with the
# others': goals missed on a busy machine are reported, not fatal.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/bench/out
bin=$root/build/release/sumbox

case ${BENCH_SCALE:-full} in
  full) big_mib=1024 small_files=20000 dirs=1000 stdin_mib=4096 rounds=5
    speed_seconds=2 speed_rounds=5 many_names=1000000 pie_runs=100 ;;
  tiny) big_mib=16 small_files=500 dirs=40 stdin_mib=32 rounds=5
    speed_seconds=1 speed_rounds=1 many_names=20000 pie_runs=20 ;;
  *) echo "BENCH_SCALE must be full or tiny" >&2; exit 2 ;;
esac
big_mib=${BENCH_BIG_MIB:-$big_mib}
small_files=${BENCH_SMALL_FILES:-$small_files}
dirs=${BENCH_DIRS:-$dirs}
entries=${BENCH_ENTRIES:-50}
stdin_mib=${BENCH_STDIN_MIB:-$stdin_mib}
rounds=${BENCH_ROUNDS:-$rounds}
speed_seconds=${BENCH_SPEED_SECONDS:-$speed_seconds}
speed_rounds=${BENCH_SPEED_ROUNDS:-$speed_rounds}
((speed_rounds <= rounds)) || speed_rounds=$rounds

say() { printf '%s\n' "$*" >&2; }

# --- tools ------------------------------------------------------------------
install_packages() { "$root/scripts/install-missing" "$@" >&2; }
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v openssl >/dev/null || need+=(openssl)
if ((${#need[@]})); then install_packages "${need[@]}"; fi
# The chart is optional: without gnuplot the table is still written.
command -v gnuplot >/dev/null || install_packages --no-install-recommends gnuplot-nox ||
  say "gnuplot could not be installed: no chart"

# --- build ------------------------------------------------------------------
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >&2)

# The CPUs this process may use; timing happens on one of them.
read -ra cpus <<<"$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
cpu=${BENCH_CPU:-${cpus[-1]}}
pin=(taskset -c "$cpu")
"${pin[@]}" true 2>/dev/null || { say "cannot pin to cpu$cpu: timing unpinned"; pin=() cpu=none; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sumbox-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/json" "$work/speed" "$work/links" "$work/data"
names=(md5sum sha1sum sha256sum sha384sum sha512sum sha3sum224 sha3sum256 sha3sum384 sha3sum512)
algs=(md5 sha1 sha256 sha384 sha512 sha3-224 sha3-256 sha3-384 sha3-512)
for name in "${names[@]}"; do
  ln "$bin" "$work/links/$name" 2>/dev/null || cp "$bin" "$work/links/$name"
done
links=$work/links
# The cost of 8192-byte reads alone, beside each throughput figure.
c++ -O2 -o "$work/read_floor" "$root/bench/read_floor.cc"

# peer NAME: coreutils' command of that name, or nothing.
peer() {
  local path
  path=$(type -P "$1") || return 0
  "$path" --version 2>/dev/null | grep -q coreutils && printf '%s' "$path"
  return 0
}

# --- data -------------------------------------------------------------------
say "making data: ${big_mib} MiB file, $small_files small files, $dirs x $entries tree"
data=$work/data
head -c $((big_mib << 20)) /dev/urandom >"$data/big"
cat "$data/big" >/dev/null  # into the page cache
printf abc >"$data/abc"
mkdir "$data/small" "$data/tree"
head -c $((small_files * 1024)) /dev/urandom | (cd "$data/small" && split -b 1024 -a 6 -d - f)
python3 - "$data/tree" "$dirs" "$entries" <<'EOF'
import os, sys
root, dirs, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(dirs):
    path = os.path.join(root, "d%05d" % d)
    os.mkdir(path)
    for e in range(entries):
        open(os.path.join(path, "e%03d" % e), "wb").close()
EOF

# --- checks: every tool agrees before anything is timed ---------------------
cd "$data"
failed=0
check() {  # check WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] && return 0
  say "MISMATCH in $1: expected '$2', got '$3'"
  failed=1
}
for i in "${!names[@]}"; do
  want=$(openssl dgst -r "-${algs[i]}" big | cut -d' ' -f1)
  check "${names[i]} big" "$want  big" "$("$links/${names[i]}" big)"
  p=$(peer "${names[i]}")
  [ -z "$p" ] || check "coreutils ${names[i]} big" "$want  big" "$("$p" big)"
done
check "sha256sum abc on standard input" "$(printf abc | openssl dgst -r -sha256 | cut -d' ' -f1)" \
  "$("$links/sha256sum" <abc)"
coreutils_sha256=$(peer sha256sum)
[ -n "$coreutils_sha256" ] || { say "coreutils sha256sum missing"; exit 2; }
check "small files" "$(cd small && "$coreutils_sha256" -- *)" "$(cd small && "$links/sha256sum" '*')"
check "expansion line count" $((dirs * entries)) "$(cd tree && "$links/sha256sum" '*/*' | wc -l)"
((failed == 0)) || exit 1

# --- timing -----------------------------------------------------------------
# round GROUP ROUND HYPERFINE_OPTIONS... -- NAME COMMAND [NAME COMMAND]...
# One hyperfine call timing each command in turn, written to
# json/GROUP.ROUND.json; odd rounds take the commands in reverse order.
round() {
  local group=$1 r=$2 opts=() cmds=() i
  shift 2
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  local pairs=("$@")
  if ((r % 2)); then
    for ((i = ${#pairs[@]} - 2; i >= 0; i -= 2)); do cmds+=(-n "${pairs[i]}" "${pairs[i + 1]}"); done
  else
    for ((i = 0; i < ${#pairs[@]}; i += 2)); do cmds+=(-n "${pairs[i]}" "${pairs[i + 1]}"); done
  fi
  "${pin[@]}" hyperfine --style none "${opts[@]}" --export-json "$work/json/$group.$r.json" "${cmds[@]}" \
    >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
}

# Warm-up runs go only into round 0; the samples of every round are kept.
warm() { (($1 == 0)) && printf -- '--warmup=%s' "$2" || printf -- '--warmup=0'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
say "load average before timing: $load_before"
# How fast each CPU is now, for the record (SHA-256 in memory, MB/s).
cpu_speeds=""
for c in "${cpus[@]}"; do
  rate=$(taskset -c "$c" openssl speed -elapsed -mr -evp sha256 -bytes 8192 -seconds 1 2>/dev/null |
    awk -F: '/^\+F:/ { printf "%.0f", $4 / 1e6 }') || rate="?"
  cpu_speeds+="${cpu_speeds:+, }cpu$c $rate"
done
say "SHA-256 in memory, MB/s: $cpu_speeds; timing on cpu$cpu"
for ((r = 0; r < rounds; r++)); do
  say "round $((r + 1))/$rounds"
  for i in "${!names[@]}"; do
    n=${names[i]} a=${algs[i]}
    cmds=(sumbox "$links/$n big")
    p=$(peer "$n")
    [ -z "$p" ] || cmds+=(coreutils "$p big")
    cmds+=(openssl "openssl dgst -$a big" reads "$work/read_floor big")
    round "throughput-$n" "$r" -N --runs=1 "$(warm "$r" 1)" -- "${cmds[@]}"
    if ((r < speed_rounds)); then
      "${pin[@]}" openssl speed -elapsed -mr -evp "$a" -bytes 8192 -seconds "$speed_seconds" 2>/dev/null |
        grep '^+F:' >"$work/speed/$n.$r.txt"
    fi
  done
  round small "$r" --runs=3 "$(warm "$r" 1)" -- \
    sumbox "cd small && $links/sha256sum '*' >../small.sumbox" \
    coreutils "cd small && $coreutils_sha256 * >../small.coreutils"
  round startup-file "$r" -N --runs=20 "$(warm "$r" 10)" -- \
    sumbox-sha256sum "$links/sha256sum abc" \
    coreutils-sha256sum "$coreutils_sha256 abc" \
    sumbox-sha3sum256 "$links/sha3sum256 abc" \
    openssl-sha3-256 "openssl dgst -sha3-256 abc"
  round startup-stdin "$r" --runs=20 "$(warm "$r" 10)" -- \
    sumbox-sha256sum "exec $links/sha256sum <abc" \
    coreutils-sha256sum "exec $coreutils_sha256 <abc" \
    sumbox-sha3sum256 "exec $links/sha3sum256 <abc" \
    openssl-sha3-256 "exec openssl dgst -sha3-256 <abc"
  round expansion "$r" --runs=3 "$(warm "$r" 1)" -- \
    sumbox "cd tree && $links/sha256sum '*/*' >../tree.sumbox" \
    find-sort "cd tree && find . -mindepth 2 -maxdepth 2 | LC_ALL=C sort >../tree.find" \
    coreutils "cd tree && $coreutils_sha256 */* >../tree.coreutils"
done

say "standard input: $stdin_mib MiB, $rounds runs"
SIZE_MIB=$stdin_mib RUNS=$rounds RESULTS=$work/stdin.tsv TOOL_CPU=${pin:+$cpu} \
  "$root/bench/stdin_bench.sh" "$bin" >&2 ||
  failed=1
say "a directory of $many_names files"
NAMES=$many_names "$root/bench/names_bench.sh" "$bin" >&2 || failed=1
say "start-up: static-pie against static"
RUNS=$pie_runs TOOL_CPU=${pin:+$cpu} "$root/bench/static_pie_bench.sh" "$bin" >&2 || failed=1
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- report -----------------------------------------------------------------
{
  printf 'cpu\t%s\n' "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  printf 'cores\t%s\n' "$(nproc)"
  printf 'timing_cpu\t%s\n' "$cpu"
  printf 'cpu_speeds\t%s\n' "$cpu_speeds"
  printf 'kernel\t%s\n' "$(uname -sr)"
  printf 'load_before\t%s\n' "$load_before"
  printf 'load_after\t%s\n' "$load_after"
  printf 'scale\t%s\n' "${BENCH_SCALE:-full}"
  printf 'rounds\t%s\n' "$rounds"
  printf 'big_mib\t%s\n' "$big_mib"
  printf 'small_files\t%s\n' "$small_files"
  printf 'dirs\t%s\n' "$dirs"
  printf 'entries\t%s\n' "$entries"
  printf 'speed_seconds\t%s\n' "$speed_seconds"
  printf 'speed_rounds\t%s\n' "$speed_rounds"
  printf 'sumbox\t%s\n' "$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
  printf 'coreutils\t%s\n' "$("$coreutils_sha256" --version | head -1)"
  printf 'openssl\t%s\n' "$(openssl version)"
  printf 'hyperfine\t%s\n' "$(hyperfine --version)"
  printf 'names\t%s\n' "${names[*]}"
  printf 'algs\t%s\n' "${algs[*]}"
} >"$work/meta.tsv"
python3 "$root/bench/report.py" "$work" "$out"
# The raw timings stay beside the table, for a second look.
rm -rf "$out/raw" && mkdir "$out/raw" && cp -r "$work/json" "$work/speed" "$work/stdin.tsv" \
  "$work/meta.tsv" "$out/raw/"
if command -v gnuplot >/dev/null; then
  gnuplot -e "data='$out/throughput.dat'; output='$out/throughput.png'; size='$big_mib'" \
    "$root/bench/throughput.gp" &&
    say "chart: $out/throughput.png"
fi
say "table: $out/results.md"
exit "$failed"
