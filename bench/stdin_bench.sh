#!/usr/bin/env bash
# Standard-input throughput and memory: sumbox started as sha256sum against
# coreutils' sha256sum on the same stream, then a stream whose middle is one
# long run of spaces, which sumbox must digest in bounded memory, then the
# streams hardest for its trimming beside ASCII text: a run of 0xC2 bytes
# (each could begin white space) and a run of the 25 white-space characters
# in random order, with sumbox's CPU time for each ÷ its time for ASCII.
#
# Usage: bench/stdin_bench.sh [SUMBOX_BINARY]   (default build/release/sumbox)
# SIZE_MIB sets the stream size (default 4096); e.g. SIZE_MIB=64 for a smoke run.
# RUNS (default 5) runs of each tool, alternating which goes first; the figures
# are medians (peak RSS: the largest seen).  RESULTS names a file to which one
# tab-separated line per stream and tool is appended:
#   stream  tool  wall_s  cpu_s  peak_rss_kib  size_mib
# TOOL_CPU pins the two digesting tools (not the generator) to that CPU, so
# both run on the same one.  Builds nothing.  Exits non-zero when sumbox's peak RSS reaches RSS_LIMIT_KIB
# (default 16 MiB) or its digest differs from coreutils'.
set -euo pipefail

bin=${1:-build/release/sumbox}
size_mib=${SIZE_MIB:-4096}
runs=${RUNS:-5}
rss_limit_kib=${RSS_LIMIT_KIB:-16384}
results=${RESULTS:-/dev/null}
pin=()
[ -z "${TOOL_CPU:-}" ] || pin=(taskset -c "$TOOL_CPU")
[ -x "$bin" ] || { echo "no executable at $bin (build it first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time missing: apt-get install time" >&2; exit 2; }
command -v sha256sum >/dev/null || { echo "coreutils sha256sum missing" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 missing" >&2; exit 2; }
((runs >= 1)) || { echo "RUNS must be at least 1" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/stdin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
ln "$bin" "$work/sha256sum" 2>/dev/null || cp "$bin" "$work/sha256sum"

# Blocks generated once and repeated, so the generator is no bottleneck.
block_mib=$((size_mib < 64 ? size_mib : 64))
((block_mib > 0)) || { echo "SIZE_MIB must be at least 1" >&2; exit 2; }
head -c $((block_mib << 20)) /dev/urandom >"$work/random"
head -c $((block_mib << 20)) /dev/zero | tr '\0' ' ' >"$work/spaces"
head -c $((block_mib << 20)) /dev/zero | tr '\0' '\302' >"$work/leads"
python3 - "$work" $((block_mib << 20)) <<'EOF'
import random, sys
work, size = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
letters = b"abcdefghijklmnopqrstuvwxyz0123456789 .\n"
line = bytes(rng.choice(letters) for _ in range(1 << 20))
with open(work + "/ascii", "wb") as f:
    f.write((line * (size // len(line) + 1))[:size])
white = [chr(c).encode() for c in (*range(9, 14), 0x20, 0x85, 0xA0, 0x1680, *range(0x2000, 0x200B),
                                   0x2028, 0x2029, 0x202F, 0x205F, 0x3000)]
block = b"".join(rng.choice(white) for _ in range(1 << 19))
with open(work + "/white", "wb") as f:
    f.write((block * (size // len(block) + 1))[:size])
EOF

# repeat FILE MIB: MIB mebibytes of FILE's content, over and over.
repeat() {
  local file=$1 mib=$2 i
  for ((i = 0; i < mib / block_mib; i++)); do cat "$file"; done
  head -c $(((mib % block_mib) << 20)) "$file"
}

# Every stream starts and ends with a byte that is no white space, so
# trimming keeps all of it and both tools digest the same bytes.
plain() { printf x; repeat "$work/random" "$size_mib"; printf x; }
ascii() { printf x; repeat "$work/ascii" "$size_mib"; printf x; }
lead_bytes() { printf x; repeat "$work/leads" "$size_mib"; printf x; }
white_mix() { printf x; repeat "$work/white" "$size_mib"; printf x; }
long_run() {
  local run=$((size_mib / 4)) rest=$((size_mib - size_mib / 4))
  printf x
  repeat "$work/random" $((rest / 2))
  repeat "$work/spaces" "$run"
  repeat "$work/random" $((rest - rest / 2))
  printf x
}

# median VALUE...: the middle value (the mean of the two middle ones).
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

failed=0
declare -A sumbox_cpu
# measure LABEL STREAM: runs both tools RUNS times on the stream, prints a line
# for each.  CPU time is shown beside wall time: on a busy machine it is the
# steadier one.
measure() {
  local label=$1 stream=$2 i j k e u s m
  local tools=("$work/sha256sum" sha256sum)
  # Per tool: the wall and CPU times of its runs, space-separated.
  local wall=("" "") cpu=("" "") rss=(0 0) sums=("" "")
  for ((i = 0; i < runs; i++)); do
    for j in 0 1; do
      k=$(((i + j) % 2))  # alternate which tool goes first
      "$stream" | "${pin[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/time" "${tools[k]}" \
        >"$work/out"
      read -r e u s m <"$work/time"
      wall[k]+=" $e"
      cpu[k]+=" $(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')"
      ((m <= rss[k])) || rss[k]=$m
      sums[k]=$(cut -d' ' -f1 "$work/out")
    done
  done
  local w1 w2 c1 c2
  # shellcheck disable=SC2086 # the lists split into their values
  w1=$(median ${wall[0]}) w2=$(median ${wall[1]}) c1=$(median ${cpu[0]}) c2=$(median ${cpu[1]})
  sumbox_cpu[$label]=$c1
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$label" sumbox "$w1" "$c1" "${rss[0]}" "$size_mib" \
    "$label" coreutils "$w2" "$c2" "${rss[1]}" "$size_mib" >>"$results"
  awk -v l="$label" -v n="$size_mib" -v w1="$w1" -v w2="$w2" -v c1="$c1" \
    -v c2="$c2" -v m1="${rss[0]}" -v m2="${rss[1]}" '
    function rate(w) { return w > 0 ? n / w : 0 }
    function ratio(a, b) { return b > 0 ? a / b : 0 }
    BEGIN {
      f = "%-10s %-10s wall %7.2f s %7.0f MiB/s  cpu %7.2f s  peak RSS %6d KiB\n"
      printf f, l, "sumbox", w1, rate(w1), c1, m1
      printf f, l, "coreutils", w2, rate(w2), c2, m2
      printf "%-10s sumbox/coreutils: wall %.2f, cpu %.2f\n", l, ratio(w1, w2), ratio(c1, c2)
    }'
  if ((rss[0] >= rss_limit_kib)); then
    echo "$label: sumbox peak RSS ${rss[0]} KiB reaches the ${rss_limit_kib} KiB bound" >&2
    failed=1
  fi
  if [ "${sums[0]}" != "${sums[1]}" ]; then
    echo "$label: digests differ: sumbox ${sums[0]}, coreutils ${sums[1]}" >&2
    failed=1
  fi
}

echo "stream of $size_mib MiB on standard input, SHA-256, median of $runs runs"
measure random plain
measure long-run long_run
measure ascii ascii
measure lead-bytes lead_bytes
measure white-mix white_mix
for label in lead-bytes white-mix; do
  awk -v l="$label" -v a="${sumbox_cpu[ascii]}" -v w="${sumbox_cpu[$label]}" \
    'BEGIN { printf "%-10s sumbox cpu ÷ its cpu for ascii: %.2f\n", l, (a > 0 ? w / a : 0) }'
done
exit "$failed"
