#!/usr/bin/env bash
# The benchmark: sumbox beside the tools a user would otherwise pick, on the
# same inputs in one run, written to one report (build/bench/report.md) with
# its charts beside it.
#
# Usage: bench/run.sh [MODE]...   (no MODE, or all: every mode)
#   throughput  one page-cached file through each of the nine commands, beside
#               coreutils, `openssl dgst`, BusyBox, RHash and libcrypto's speed
#               in memory (`openssl speed`)
#   startup     three bytes, as a file operand and on standard input
#   files       many files of 1 KiB in one directory, operand '*'
#   stdin       standard input: random bytes, a long run of spaces, ASCII text
#               and the two streams hardest for trimming
#   static-pie  start-up of a static-pie build beside the static one
#   brackets    'd/*[bbb...]' with 1 to 100,000 items in the bracket
#   growth      the curves of time and peak memory against the size of the
#               work, each with its fitted growth exponent and a chart: names
#               (in one directory and over 1,000), file-size, depth, operands
#               and stdin-size, each also a mode of its own
#
# BENCH_SCALE=tiny is a smoke run of every mode on small inputs: its figures
# mean nothing, no goal is judged, and its report goes to build/bench/tiny/.
# BENCH_CPU=N runs every timed command on CPU N.  A ratio is sumbox's time ÷
# the other's (below 1.0 sumbox is faster), taken within each round (the
# order of the tools reverses from round to round); the median over the
# rounds is shown.
#
# Builds build/release (and build/static-pie); needs the tools that
# `scripts/setup --test` installs; works in a directory in build/bench that
# it removes.  Exits 1 when a tool fails or sumbox's output differs from the
# others', 2 when a tool is missing; a goal missed is reported, not fatal.
#
# What no standard tool does: run these peers side by side on the same inputs
# and put their ratios, curves and fitted exponents into one report.
# shellcheck disable=SC2317 # the modes, and what they call, are called by name
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${BENCH_SCALE:-full}
started=$(date +%s)

# The sizes of each mode, the ends of each curve, and how long to sample.
case $scale in
  full) rounds=3 big_mib=256 small_files=20000 stdin_mib=256 startup_runs=50 pie_runs=100
    bracket_names=1000 bracket_items="1 100 1000 10000 100000" spread_dirs=1000 width=1000
    names=(1000 1000000) sizes=(1024 4294967296) depth=8 operands=(100 100000)
    streams=(1 4096) hf_runs=(--min-runs 3 --max-runs 30) out=$root/build/bench ;;
  tiny) rounds=1 big_mib=4 small_files=200 stdin_mib=4 startup_runs=3 pie_runs=3
    bracket_names=20 bracket_items="1 100 1000" spread_dirs=10 width=10
    names=(100 1000) sizes=(1024 1048576) depth=3 operands=(10 100)
    streams=(1 16) hf_runs=(--runs 1) out=$root/build/bench/tiny ;;
  *) echo "BENCH_SCALE must be full or tiny" >&2; exit 2 ;;
esac
all_modes=(throughput startup files stdin static-pie brackets names file-size depth operands
  stdin-size)
modes=()
for m in "${@:-all}"; do
  case $m in
    all) modes+=("${all_modes[@]}") ;;
    growth) modes+=(names file-size depth operands stdin-size) ;;
    *) [[ " ${all_modes[*]} " == *" $m "* ]] || { echo "unknown mode: $m" >&2; exit 2; }
      modes+=("$m") ;;
  esac
done

say() { printf '%s\n' "$*" >&2; }
missing=()
for t in hyperfine gnuplot openssl busybox rhash readelf /usr/bin/time; do
  command -v "$t" >/dev/null || missing+=("$t")
done
((${#missing[@]} == 0)) || { say "missing: ${missing[*]} (scripts/setup --test installs them)"; exit 2; }
sha256sum --version | grep -q coreutils || { say "sha256sum is not coreutils'"; exit 2; }

(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >&2)
bin=$root/build/release/sumbox
mkdir -p "$out"
work=$(mktemp -d "$root/build/bench/work-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
links=$work/bin
mkdir "$links"
for n in md5sum sha1sum sha256sum sha384sum sha512sum sha3sum224 sha3sum256 sha3sum384 sha3sum512; do
  ln "$bin" "$links/$n"
done
printf abc >abc
pin=()
[ -z "${BENCH_CPU:-}" ] || pin=(taskset -c "$BENCH_CPU")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=0
touch t.tsv misses report.md

# --- measuring ----------------------------------------------------------------
# hf GROUP ROUND [HYPERFINE OPTION]... -- NAME COMMAND...: one hyperfine run of
# the commands (in reverse order in odd rounds); appends to t.tsv, for each,
# "GROUP ROUND NAME median-wall-seconds mean-CPU-seconds".
hf() {
  local group=$1 r=$2 opts=() cmds=() i j
  shift 2
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  local pairs=("$@")
  for ((i = 0; i < $#; i += 2)); do
    j=$((r % 2 ? $# - 2 - i : i))
    cmds+=(-n "${pairs[j]}" "${pairs[j + 1]}")
  done
  "${pin[@]}" hyperfine --style none "${opts[@]}" --export-csv "$work/hf.csv" "${cmds[@]}" \
    >"$work/hf.log" 2>&1 || { cat "$work/hf.log" >&2; say "hyperfine failed in $group"; exit 1; }
  awk -F, -v g="$group" -v r="$r" 'NR > 1 { printf "%s\t%s\t%s\t%s\t%s\n", g, r, $1, $4, $5 + $6 }' \
    "$work/hf.csv" >>"$work/t.tsv"
}
# warm N: N warm-up runs in the first round (one in a smoke run), none after.
warm() { ((r == 0)) && echo "--warmup=$([ "$scale" = full ] && echo "$1" || echo 1)" || echo --warmup=0; }
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# med GROUP NAME [COLUMN]: the median over the rounds of NAME's time (5: CPU time).
med() {
  awk -F'\t' -v g="$1" -v n="$2" -v c="${3:-4}" '$1 == g && $3 == n { print $c }' "$work/t.tsv" |
    median
}
# ratio GROUP A B [COLUMN]: the median over the rounds of A's time ÷ B's in the same round.
ratio() {
  awk -F'\t' -v g="$1" -v a="$2" -v b="$3" -v c="${4:-4}" '$1 == g && $3 == a { x[$2] = $c }
    $1 == g && $3 == b { y[$2] = $c }
    END { for (r in x) if ((r in y) && y[r] > 0) print x[r] / y[r] }' "$work/t.tsv" | median
}
# The lines of a digest tool's output in one form, sorted: "HEX  PATH", or
# "HEX" alone for standard input.
canon() { sed -E 's/^([0-9a-f]+) [ *](\.\/)?/\1  /; s/  (-|\(stdin\)|stdin)$//' "$1" | sort; }
# same WHAT FILE...: fails the run when the outputs in the files differ.
same() {
  local what=$1 first=$2 f
  shift 2
  for f; do
    cmp -s <(canon "$first") <(canon "$f") && continue
    say "MISMATCH in $what: $first and $f differ"
    failed=1
  done
}

# --- the report ---------------------------------------------------------------
emit() { printf '%s\n' "$@" >>"$work/report.md"; }
# Formats for awk: t(seconds), mib(KiB), size(bytes).
fmt='function t(s) {
    return s >= 1 ? sprintf("%.2f s", s) : s >= 1e-3 ? sprintf("%.2f ms", s * 1e3) : sprintf("%.0f µs", s * 1e6) }
  function mib(k) { return sprintf("%.1f MiB", k / 1024) }
  function size(b) { return b >= 2^30 ? b / 2^30 " GiB" : b >= 2^20 ? b / 2^20 " MiB" : b / 2^10 " KiB" }'
fmt_t() { awk -v s="$1" "$fmt"' BEGIN { print t(s) }'; }
# judge VALUE GOAL WHAT: VALUE, and in a full run whether it meets the goal
# "at most GOAL" (within 3 % is level: noise); a miss is listed at the end.
judge() {
  if [ "$scale" != full ]; then printf '%.2f' "$1"; return; fi
  awk -v v="$1" -v g="$2" 'BEGIN { f = v <= g ? "**%.2f** ✓" : v <= g * 1.03 ? "**%.2f** ≈" : "**%.2f** ✗ (goal ≤ %.2f)"
    printf f, v, g; exit !(v <= g * 1.03) }' ||
    printf '%s: %.2f (goal ≤ %.2f)\n' "$3" "$1" "$2" >>"$work/misses"
}
# row GROUP LABEL CELLS PEER...: a table row: LABEL, sumbox's time, its ratio
# to each PEER (judged against 1.0, but libcrypto's), then CELLS.
row() {
  local group=$1 line=$2 cells=$3 p r
  shift 3
  line="| $line | $(fmt_t "$(med "$group" sumbox)")"
  for p; do
    r=$(ratio "$group" sumbox "$p")
    if [ -z "$r" ]; then line+=" | —"
    elif [ "$p" = libcrypto ]; then line+=" | $(printf %.2f "$r")"
    else line+=" | $(judge "$r" 1.0 "$group ÷ $p")"; fi
  done
  emit "$line |${cells:+ $cells |}"
}
peers=(coreutils openssl busybox rhash)
peer_head="| ÷ coreutils | ÷ \`openssl dgst\` | ÷ BusyBox | ÷ RHash |"

# --- the tools ------------------------------------------------------------------
# commands ALG ARGS [SUMBOX_ARGS]: sets `pairs` to "NAME COMMAND" for sumbox and
# each peer that has ALG (openssl's name for it).  With ARGS "-", standard input.
commands() {
  local alg=$1 args=$2 mine=${3:-$2} name=${1}sum
  [[ $alg != sha3-* ]] || name=sha3sum${alg#sha3-}
  [ "$args" != - ] || mine="" args=""
  pairs=(sumbox "$links/$name${mine:+ $mine}")
  [[ $alg == sha3-* ]] || pairs+=(coreutils "$name${args:+ $args}")
  pairs+=(openssl "openssl dgst -r -$alg${args:+ $args}")
  case $alg in
    sha384) ;;
    sha3-*) pairs+=(busybox "busybox sha3sum -a ${alg#sha3-}${args:+ $args}") ;;
    *) pairs+=(busybox "busybox $name${args:+ $args}") ;;
  esac
  pairs+=(rhash "rhash --$alg ${args:--}")
}
# check WHAT: runs each of `pairs` once (standard input: abc) and compares
# their outputs.
check() {
  local i
  rm -f out.*
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    sh -c "exec <abc; ${pairs[i + 1]}" >"out.${pairs[i]}" ||
      { say "${pairs[i]} failed in $1"; failed=1; }
  done
  same "$1" out.*
}

# --- the side-by-side modes -------------------------------------------------------
mode_throughput() {
  local alg algs=(md5 sha1 sha256 sha384 sha512 sha3-224 sha3-256 sha3-384 sha3-512) p rate
  # The size of each read of a file, from the program's one definition of it.
  local piece
  piece=$(sed -n 's/.*kFileReadSize = \([0-9]*\);.*/\1/p' "$root/src/digesting/file_digest.h")
  [ -n "$piece" ] || { echo "bench: no kFileReadSize in src/digesting/file_digest.h" >&2; exit 1; }
  say "throughput: one $big_mib MiB file, $rounds rounds"
  head -c $((big_mib << 20)) /dev/urandom >big
  for alg in "${algs[@]}"; do commands "$alg" big && check "$alg big"; done
  for ((r = 0; r < rounds; r++)); do
    for alg in "${algs[@]}"; do
      commands "$alg" big
      hf "throughput-$alg" "$r" -N --runs 1 "$(warm 1)" -- "${pairs[@]}"
      # A smoke run measures libcrypto's speed for SHA-256 alone: each takes a second.
      [ "$scale" != full ] && [ "$alg" != sha256 ] && continue
      rate=$(openssl speed -elapsed -mr -evp "$alg" -bytes "$piece" -seconds 1 2>/dev/null |
        awk -F: '/^\+F:/ { print $4 }')
      awk -v g="throughput-$alg" -v r="$r" -v b=$((big_mib << 20)) -v rate="$rate" \
        'BEGIN { printf "%s\t%s\tlibcrypto\t%s\t0\n", g, r, b / rate }' >>t.tsv
    done
  done
  emit "## Throughput: one $big_mib MiB page-cached file" "" \
    "| algorithm | sumbox $peer_head ÷ libcrypto in memory |" "|---|---|---|---|---|---|---|"
  : >"$out/throughput.dat"
  for alg in "${algs[@]}"; do
    row "throughput-$alg" "$alg, $(awk -v t="$(med "throughput-$alg" sumbox)" -v m="$big_mib" \
      'BEGIN { printf "%.0f MiB/s", m / t }')" "" "${peers[@]}" libcrypto
    {
      printf %s "$alg"
      for p in sumbox "${peers[@]}" libcrypto; do
        awk -v t="$(med "throughput-$alg" "$p")" -v m="$big_mib" 'BEGIN { printf " %s", t ? m / t : "-" }'
      done
      echo
    } >>"$out/throughput.dat"
  done
  gnuplot -e "data='$out/throughput.dat'; output='$out/throughput.png'; size='$big_mib'" \
    "$root/bench/throughput.gp"
  emit "" "Median of $rounds rounds of one run each. \`openssl dgst\` reads in 8 KiB pieces too," \
    "through the same libcrypto: beside it, sumbox's ratio is what it adds to libcrypto and the reads." \
    "libcrypto in memory is \`openssl speed -elapsed -evp ALG -bytes $piece -seconds 1\`, as the time" \
    "for $big_mib MiB (not judged). BusyBox has no SHA-384, coreutils no SHA-3." \
    "" "![Throughput per algorithm, MiB/s](throughput.png)" ""
  rm big
}

mode_startup() {
  local group alg args direct
  say "start-up: three bytes, $rounds rounds of $startup_runs runs"
  for group in file:sha256:abc sha3:sha3-256:abc stdin:sha256:-; do
    IFS=: read -r group alg args <<<"$group"
    commands "$alg" "$args"
    check "start-up $group"
    direct=(-N)
    if [ "$group" = stdin ]; then
      direct=()
      for ((i = 1; i < ${#pairs[@]}; i += 2)); do pairs[i]="exec ${pairs[i]} <abc"; done
    fi
    for ((r = 0; r < rounds; r++)); do
      hf "startup-$group" "$r" "${direct[@]}" --runs "$startup_runs" "$(warm 5)" -- "${pairs[@]}"
    done
  done
  emit "## Start-up: three bytes" "" "| run | sumbox $peer_head" "|---|---|---|---|---|---|"
  row startup-file "\`sha256sum abc\`" "" "${peers[@]}"
  row startup-stdin "\`sha256sum <abc\`" "" "${peers[@]}"
  row startup-sha3 "\`sha3sum256 abc\`" "" "${peers[@]}"
  emit "" "Median of $rounds rounds of $startup_runs runs; a file operand started directly" \
    "(\`hyperfine -N\`), standard input through \`sh -c 'exec TOOL <abc'\`, hyperfine subtracting" \
    "the shell's own start-up." ""
}

mode_files() {
  say "files: $small_files files of 1 KiB"
  mkdir small
  head -c $((small_files << 10)) /dev/urandom | (cd small && split -b 1024 -a 6 -d - f)
  commands sha256 '*' "'*'"
  for ((i = 1; i < ${#pairs[@]}; i += 2)); do pairs[i]="cd small && ${pairs[i]}"; done
  check "small files"
  for ((r = 0; r < rounds; r++)); do hf files "$r" "$(warm 1)" "${hf_runs[@]}" -- "${pairs[@]}"; done
  emit "## Many small files: $small_files files of 1 KiB in one directory" "" \
    "| run | sumbox $peer_head" "|---|---|---|---|---|---|"
  row files "\`sha256sum '*'\`, the others \`sha256sum *\`" "" "${peers[@]}"
  emit "" "The shell expands \`*\` for the peers, sumbox expands \`'*'\` itself;" \
    "\`sh -c 'cd small && ...'\`, median of $rounds rounds." ""
  rm -rf small
}

# stream CLASS MIB: the shell command that writes MIB MiB of CLASS's 1 MiB
# block (long-run: random bytes with a quarter of spaces in the middle)
# between two bytes "x", which no tool trims.
stream() {
  local list r=$(($2 * 3 / 8)) s=$(($2 / 4))
  case $1 in
    long-run) list="$(blocks r "$r") $(blocks s "$s") $(blocks r $(($2 - r - s)))" ;;
    *) list=$(blocks "$1" "$2") ;;
  esac
  printf '{ printf x; cat %s; printf x; }' "$list"
}
blocks() { local i; for ((i = 0; i < $2; i++)); do printf ' %s' "$1"; done; }
make_blocks() {
  [ -e r ] && return
  head -c 1M /dev/urandom >r
  head -c 1M /dev/zero | tr '\0' ' ' >s
  head -c 1M /dev/zero | tr '\0' '\302' >c
  shuf -r -z -n $((1 << 20)) -e {a..z} {0..9} ' ' . $'\n' | tr -d '\0' >a
  # The 25 White_Space characters in random order, 2.44 bytes each on average.
  shuf -r -z -n 429744 -e $'\t' $'\n' $'\v' $'\f' $'\r' ' ' $'\xc2\x85' $'\xc2\xa0' \
    $'\xe1\x9a\x80' $'\xe2\x80\x80' $'\xe2\x80\x81' $'\xe2\x80\x82' $'\xe2\x80\x83' \
    $'\xe2\x80\x84' $'\xe2\x80\x85' $'\xe2\x80\x86' $'\xe2\x80\x87' $'\xe2\x80\x88' \
    $'\xe2\x80\x89' $'\xe2\x80\x8a' $'\xe2\x80\xa8' $'\xe2\x80\xa9' $'\xe2\x80\xaf' \
    $'\xe2\x81\x9f' $'\xe3\x80\x80' | tr -d '\0' >w
}

mode_stdin() {
  local class gen user sys digester="| /usr/bin/time -f %U,%S,%M -o $work/cpu "
  declare -A kib cpu what=([r]="random bytes" [long-run]="random, a quarter spaces in the middle"
    [a]="ASCII text" [c]="0xC2 bytes, each could begin white space"
    [w]="the 25 white-space characters in random order")
  say "standard input: $stdin_mib MiB streams, $rounds rounds"
  make_blocks
  for class in r long-run a c w; do
    gen=$(stream "$class" "$stdin_mib")
    commands sha256 -
    for ((i = 1; i < ${#pairs[@]}; i += 2)); do pairs[i]="sh -c '$gen | ${pairs[i]}'"; done
    check "stream $class"
    # The digesting process alone: its CPU time and peak RSS.
    eval "${pairs[1]/| /$digester}" >/dev/null
    IFS=, read -r user sys "kib[$class]" <cpu
    cpu[$class]=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    for ((r = 0; r < rounds; r++)); do hf "stdin-$class" "$r" -N --runs 1 -- "${pairs[@]}"; done
  done
  emit "## Standard input: $stdin_mib MiB through a pipe, SHA-256" "" \
    "| stream | sumbox $peer_head sumbox's peak RSS | sumbox's CPU ÷ its CPU on ASCII |" \
    "|---|---|---|---|---|---|---|---|"
  for class in r long-run a c w; do
    row "stdin-$class" "${what[$class]}" "$(judge "$(awk -v k="${kib[$class]}" 'BEGIN { print k / 1024 }')" \
      16 "stdin $class peak RSS, MiB") MiB | $(awk -v a="${cpu[a]}" -v c="${cpu[$class]}" \
      'BEGIN { printf "%.2f", (a > 0 ? c / a : 0) }')" "${peers[@]}"
  done
  emit "" "Wall time of \`sh -c '{ printf x; cat BLOCKS; printf x; } | TOOL'\`, median of $rounds" \
    "rounds; CPU time (user + system) and peak RSS of the digesting process alone, from one run" \
    "under \`/usr/bin/time\`. Goal: peak RSS at most 16 MiB whatever the stream." ""
}

mode_static-pie() {
  local pie=$root/build/static-pie kind
  say "static-pie: start-up, $rounds rounds of $pie_runs runs"
  cmake -S "$root" -B "$pie" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUMBOX_STATIC=ON \
    -DSUMBOX_STATIC_PIE=ON -DSUMBOX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$pie" >&2
  # Static executables have no interpreter; a static-pie one is of type DYN.
  kind=$(readelf -hlW "$bin" "$pie/sumbox" | awk '/Type:/ { t = t $2 " " } /INTERP/ { t = t "INTERP " }
    END { print t }')
  [ "$kind" = "EXEC DYN " ] || { say "static-pie: the builds are of the kinds $kind"; failed=1; return; }
  mkdir pie && ln "$pie/sumbox" pie/sha256sum
  pairs=(static "$links/sha256sum abc" static-pie "pie/sha256sum abc" coreutils "sha256sum abc")
  check static-pie
  for ((r = 0; r < rounds; r++)); do
    hf static-pie "$r" -N --runs "$pie_runs" "$(warm 10)" -- "${pairs[@]}"
  done
  emit "## Start-up of a static-pie build" "" "| figure | ratio |" "|---|---|" \
    "| static-pie ÷ static, wall time | $(ratio static-pie static-pie static | xargs printf %.2f) |" \
    "| static-pie ÷ static, CPU time (user + system) | $(ratio static-pie static-pie static 5 |
      xargs printf %.2f) |" \
    "| static ÷ coreutils | $(ratio static-pie static coreutils | xargs printf %.2f) |" \
    "| static-pie ÷ coreutils | $(ratio static-pie static-pie coreutils | xargs printf %.2f) |" "" \
    "\`sha256sum abc\` through each build, \`hyperfine -N\`, median of $rounds rounds of $pie_runs" \
    "runs: static $(fmt_t "$(med static-pie static)"), static-pie $(fmt_t "$(med static-pie static-pie)")," \
    "coreutils $(fmt_t "$(med static-pie coreutils)")." ""
}

mode_brackets() {
  local k max pattern one t
  say "brackets: $bracket_names names of 244 bytes"
  mkdir d
  awk -v n="$bracket_names" 'BEGIN { for (i = 0; i < 239; i++) a = a "a"
    for (i = 0; i < n; i++) printf "d/%s%04db\n", a, i }' | xargs touch
  # One argument holds at most MAX_ARG_STRLEN (32 pages) bytes with its NUL.
  max=$((32 * $(getconf PAGESIZE) - 1 - 5))
  emit "## Bracket expressions: \`'d/*[bbb...]'\` over $bracket_names names of 244 bytes" "" \
    "| items | time | ÷ one item |" "|---|---|---|"
  for k in $bracket_items; do
    ((k <= max)) || k=$max
    pattern="d/*[$(head -c "$k" /dev/zero | tr '\0' b)]"
    "$links/sha256sum" "$pattern" >"out.$k"
    same "brackets" out.1 "out.$k"
    [ "$(wc -l <"out.$k")" = "$bracket_names" ] || { say "brackets: $k items miss names"; failed=1; }
    hf brackets 0 -N "${hf_runs[@]}" -- "$k" "$links/sha256sum '$pattern'"
    t=$(med brackets "$k")
    one=${one:-$t}
    emit "| $k | $(fmt_t "$t") | $(judge "$(awk -v a="$t" -v b="$one" 'BEGIN { print a / b }')" 2 \
      "brackets, $k items ÷ one item") |"
  done
  emit "" "Each name is 239 bytes \"a\", four digits and \"b\": every name matches, at its last" \
    "byte, after the bracket has been tried at each byte before. The largest bracket one" \
    "argument holds (MAX_ARG_STRLEN, $((32 * $(getconf PAGESIZE))) bytes with its NUL) has" \
    "$max items. Goal: at most 2× the one-item bracket." ""
}

# --- the growth curves ----------------------------------------------------------
# steps FROM TO FACTOR: FROM, FROM × FACTOR, ... up to TO.
steps() {
  awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { for (x = a; x <= b * 1.0001; x *= f) printf "%.0f\n", x }'
}
timer="/usr/bin/time -f %M -o $work/rss"
# point CURVE X DIR SUMBOX PEER [HYPERFINE OPTION]...: one point of a curve.
# The two commands run in DIR, first once each with /usr/bin/time where $T
# stands in them (for the peak RSS, and to compare their outputs), then
# without, timed.
point() {
  local curve=$1 x=$2 dir=$3 s=$4 p=$5 s_kib
  shift 5
  (cd "$dir" && eval "${s//\$T/$timer}") >out.sumbox || { say "sumbox failed: $curve $x"; failed=1; }
  s_kib=$(tail -n 1 rss)
  (cd "$dir" && eval "${p//\$T/$timer}") >out.peer 2>/dev/null || true
  same "$curve $x" out.sumbox out.peer
  (cd "$dir" && hf "$curve" "$x" -N --warmup 0 "${hf_runs[@]}" "$@" -- sumbox "${s//\$T /}" \
    peer "${p//\$T /}")
  record "$curve" "$x" "$s_kib" "$(tail -n 1 rss)"
}
# record CURVE X SUMBOX_KIB PEER_KIB: the line "X SUMBOX_S PEER_S SUMBOX_KIB
# PEER_KIB" of CURVE.dat.
record() {
  awk -F'\t' -v g="$1" -v x="$2" -v k="$3 $4" '$1 == g && $2 == x { t[$3] = $4 }
    END { print x, t["sumbox"], t["peer"], k }' t.tsv >>"$out/$1.dat"
}
# fit CURVE COLUMN [nlogn]: the least-squares slope of log(COLUMN) on log(x)
# over the points where sumbox's time is at least four times the first
# point's (the start-up a quarter of it at most), and at least the last
# three; with nlogn, the slope of x log x over them; with COLUMN "from", the
# first of them.
fit() {
  awk -v c="$2" -v nlogn="${3:-}" '{ x[NR] = $1; t[NR] = $2; v[NR] = c == "from" ? 1 : $c }
    END { for (s = 1; s < NR - 2 && t[s] < 4 * t[1]; s++) { }
      if (c == "from") { print x[s]; exit }
      for (i = s; i <= NR; i++) {
        lx = log(x[i]); ly = nlogn ? lx + log(lx) : log(v[i] > 0 ? v[i] : 1e-9)
        n++; sx += lx; sy += ly; sxx += lx ^ 2; sxy += lx * ly }
      printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }' "$out/$1.dat"
}
# curve CURVE TITLE XLABEL PEER MEMORY_GOAL TEXT...: CURVE's table, its fitted
# exponents (time judged against 1.1, the names against n log n's + 0.1;
# memory, when MEMORY_GOAL is given, against it) and its chart.
curve() {
  local c=$1 title=$2 xlabel=$3 peer=$4 mem_goal=$5 goal=1.1 nlogn="" mem from bytes=""
  shift 5
  [[ $c != *-size ]] || bytes=1
  if [[ $c == names-* ]]; then
    nlogn=$(fit "$c" 1 nlogn)
    goal=$(awk -v e="$nlogn" 'BEGIN { print e + 0.1 }')
  fi
  mem=$(fit "$c" 4)
  [ -z "$mem_goal" ] || mem=$(judge "$mem" "$mem_goal" "$c peak RSS exponent")
  emit "### $title" "" "$@" "" \
    "| $xlabel | sumbox | slope | ${peer//|/\\|} | slope | ÷ | peak RSS, sumbox | peak RSS, ${peer//|/\\|} | ÷ |" \
    "|---|---|---|---|---|---|---|---|---|"
  awk -v bytes="$bytes" "$fmt"'
    { s = NR > 1 ? sprintf("%.2f", log($2 / s0) / log($1 / x0)) : "—"
      p = NR > 1 ? sprintf("%.2f", log($3 / p0) / log($1 / x0)) : "—"
      printf "| %s | %s | %s | %s | %s | %.2f | %s | %s | %.2f |\n", bytes ? size($1) : $1,
        t($2), s, t($3), p, $2 / $3, mib($4), mib($5), $4 / $5
      x0 = $1; s0 = $2; p0 = $3 }' "$out/$c.dat" >>report.md
  from=$(fit "$c" from)
  [ -z "$bytes" ] || from=$(awk -v b="$from" "$fmt"' BEGIN { print size(b) }')
  emit "" "Fitted growth exponent over the points from $from up (where sumbox's time is four times" \
    "its first point's or more, and at least the last three): time, sumbox" \
    "$(judge "$(fit "$c" 2)" "$goal" "$c time exponent")${nlogn:+ (n log n over these points: $nlogn)}," \
    "$peer $(fit "$c" 3); peak RSS, sumbox $mem, $peer $(fit "$c" 5)." \
    "A slope is that between a point and the one before." "" "![$title](growth-$c.png)" ""
  gnuplot -e "data='$out/$c.dat'; output='$out/growth-$c.png'; what='$title'; xlab='$xlabel'" \
    -e "peer='$peer'; bytes='$bytes'" "$root/bench/growth.gp"
}
growth_head() {
  [ -n "${growth_done:-}" ] && return
  growth_done=1
  emit "## Growth: time and peak memory against the size of the work" "" \
    "Each point: both commands once under \`/usr/bin/time\` (peak RSS, outputs compared), then" \
    "timed by \`hyperfine -N\` (median). Goals: every time exponent at most 1.1 (the names:" \
    "n log n's + 0.1); peak memory flat (exponent at most 0.05) for a file and standard input." ""
}

mode_names() {
  # shellcheck disable=SC2016 # point puts /usr/bin/time for $T
  local x prev=0 peer='$T sh -c "find . -type f -print0 | xargs -0 sha256sum"'
  say "growth: names ${names[*]}, over one and $spread_dirs directories"
  growth_head
  mkdir flat spread
  (cd spread && seq -f 'd%04g' 0 $((spread_dirs - 1)) | xargs mkdir)
  for x in $(steps "${names[0]}" "${names[1]}" 3.16227766); do
    awk -v a="$prev" -v b="$x" 'BEGIN { for (i = a; i < b; i++) printf "%08d\n", i }' |
      (cd flat && xargs touch)
    awk -v a="$prev" -v b="$x" -v d="$spread_dirs" \
      'BEGIN { for (i = a; i < b; i++) printf "d%04d/%08d\n", i % d, i }' | (cd spread && xargs touch)
    prev=$x
    point names-flat "$x" flat "\$T $links/sha256sum '*'" "$peer"
    point names-spread "$x" spread "\$T $links/sha256sum '*/*'" "$peer"
  done
  curve names-flat "Names in one directory" names "find | xargs" "" \
    "\`sha256sum '*'\` in a directory of empty files with eight-byte names, beside" \
    "\`find . -type f -print0 | xargs -0 sha256sum\` (coreutils; the peak RSS of its largest process)."
  emit "Peak RSS at $x names, sumbox ÷ find | xargs (goal: at most 0.5): $(judge "$(awk 'END { print $4 / $5 }' \
    "$out/names-flat.dat")" 0.5 "names: peak RSS at $x names ÷ find | xargs")." ""
  curve names-spread "Names over $spread_dirs directories" names "find | xargs" "" \
    "\`sha256sum '*/*'\` over $spread_dirs directories holding the same names in turn, beside" \
    "the same \`find | xargs\`."
  rm -rf flat spread
}

mode_file-size() {
  local x
  say "growth: one file of ${sizes[0]} to ${sizes[1]} bytes"
  growth_head
  for x in $(steps "${sizes[0]}" "${sizes[1]}" 4); do
    truncate -s "$x" "f$x"
    point file-size "$x" . "\$T $links/sha256sum f$x" "\$T sha256sum f$x"
    rm "f$x"
  done
  curve file-size "One file" size coreutils 0.05 \
    "\`sha256sum FILE\`, a sparse file (its holes read as zeros, from the page cache once read)," \
    "beside coreutils' \`sha256sum FILE\`."
}

mode_depth() {
  local k pattern='*'
  say "growth: pattern depth 1 to $depth over $width chains"
  growth_head
  mkdir tree
  # c0000/n/n/..., with a file "f" at each level, and f0000... at the top.
  (cd tree && awk -v w="$width" -v d="$depth" 'BEGIN { for (i = 0; i < w; i++) {
      p = sprintf("c%04d", i); for (j = 2; j < d; j++) p = p "/n"; print p } }' | xargs mkdir -p)
  (cd tree && awk -v w="$width" -v d="$depth" 'BEGIN { for (i = 0; i < w; i++) {
      printf "f%04d\n", i; p = sprintf("c%04d", i)
      for (j = 2; j <= d; j++) { print p "/f"; p = p "/n" } } }' | xargs touch)
  for ((k = 1; k <= depth; k++)); do
    point depth "$k" tree "\$T $links/sha256sum '$pattern'" "\$T sh -c 'sha256sum $pattern 2>/dev/null'" -i
    pattern+='/*'
  done
  curve depth "Pattern depth" levels "sh glob" "" \
    "\`sha256sum '*/*/...'\` with 1 to $depth levels over $width chains $depth levels deep, each" \
    "level holding a file \"f\" and the next directory \"n\" ($width files match at each depth)," \
    "beside \`sh -c 'sha256sum */*/...'\`: the shell's glob passed to coreutils (its time includes" \
    "starting sh; coreutils also complains about the directories that match)."
  rm -rf tree
}

mode_operands() {
  local x i k name tool runs=5 all cur beyond
  say "growth: ${operands[*]} operands given literally"
  growth_head
  mkdir ops
  awk -v n="${operands[1]}" 'BEGIN { for (i = 0; i < n; i++) printf "o%06d\n", i }' |
    (cd ops && xargs touch)
  mapfile -t all < <(cd ops && printf '%s\n' o* | shuf)
  for x in $(steps "${operands[0]}" "${operands[1]}" 3.16227766); do
    cur=("${all[@]:0:x}")
    (cd ops && $timer "$links/sha256sum" "${cur[@]}") >out.sumbox
    k=$(tail -n 1 rss)
    (cd ops && $timer sha256sum "${cur[@]}") >out.peer
    same "operands $x" out.sumbox out.peer
    # bash starts each tool with the operands itself: hyperfine cannot take them.
    : >samples
    for ((i = 0; i < runs; i++)); do
      for name in $( ((i % 2)) && echo peer sumbox || echo sumbox peer); do
        tool=sha256sum
        [ "$name" = peer ] || tool=$links/sha256sum
        (cd ops && TIMEFORMAT="$name %3R" && { time "$tool" "${cur[@]}" >/dev/null; } 2>>../samples)
      done
    done
    for name in sumbox peer; do
      printf 'operands\t%s\t%s\t%s\t0\n' "$x" "$name" \
        "$(awk -v n="$name" '$1 == n { print $2 }' samples | median)"
    done >>t.tsv
    record operands "$x" "$k" "$(tail -n 1 rss)"
  done
  # Twice as many names as ARG_MAX holds.
  beyond=$( (cd ops && mapfile -t all < <(seq -f o%06g $(($(getconf ARG_MAX) / 8))) &&
    "$links/sha256sum" "${all[@]}") 2>&1 >/dev/null || true)
  curve operands "Operands given literally" operands coreutils "" \
    "\`sha256sum NAME...\` with the names of empty files, seven bytes each, in random order," \
    "started by bash with the operands (no xargs), beside coreutils with the same operands;" \
    "median of $runs runs each, timed by bash's \`time\` (1 ms resolution). No program can be" \
    "started with more than ARG_MAX ($(getconf ARG_MAX) bytes) of arguments and environment," \
    "about $(($(getconf ARG_MAX) / 16)) such names: \"${beyond##*: }\". A pattern, which sumbox" \
    "expands itself, has no such limit."
  rm -rf ops
}

mode_stdin-size() {
  local x gen
  say "growth: standard input of ${streams[0]} to ${streams[1]} MiB"
  growth_head
  make_blocks
  for x in $(steps "${streams[0]}" "${streams[1]}" 4); do
    gen=$(stream r "$x")
    point stdin-size $((x << 20)) . "sh -c '$gen | \$T $links/sha256sum'" "sh -c '$gen | \$T sha256sum'"
  done
  curve stdin-size "Standard input" size coreutils 0.05 \
    "\`{ printf x; cat BLOCKS; printf x; } | sha256sum\`, random bytes, beside coreutils reading" \
    "the same pipe; the peak RSS of the digesting process."
}

# --- the run --------------------------------------------------------------------
rm -f "$out"/*.dat "$out"/*.png
for m in "${modes[@]}"; do
  t0=$(date +%s)
  "mode_$m"
  say "$m: $(($(date +%s) - t0)) s"
done
version=$(sed -n 's/^project(sumbox VERSION \([^ ]*\).*/\1/p' "$root/CMakeLists.txt")
git_rev=$(git -C "$root" describe --always --dirty 2>/dev/null || true)
{
  echo "# sumbox benchmark report"
  echo
  echo "- $(date -u '+%Y-%m-%d %H:%M UTC'), \`BENCH_SCALE=$scale bench/run.sh ${*:-all}\`," \
    "$((($(date +%s) - started + 30) / 60)) min"
  echo "- sumbox $version${git_rev:+ (git $git_rev)}, build/release/sumbox," \
    "$(readelf -lW "$bin" | grep -q INTERP && echo dynamic || echo static)"
  echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
    "$(uname -sr); load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after" \
    "${BENCH_CPU:+(timed on CPU $BENCH_CPU)}"
  echo "- on a busy machine absolute times are noisy: ratios, taken within a run, are what to compare"
  echo "- peers: $(sha256sum --version | head -1); $(openssl version | cut -d' ' -f1-2);" \
    "$(busybox | head -1 | cut -d' ' -f1-2); $(rhash --version); $(find . --version | head -1);" \
    "$(hyperfine --version)"
  [ "$scale" = full ] ||
    echo "- smoke run: it checks that every mode works; its figures mean nothing, no goal is judged"
  echo
  cat report.md
  echo "## Goals missed"
  echo
  if [ "$scale" != full ]; then echo "Not judged in a smoke run."
  elif [ -s misses ]; then sed 's/^/- /' misses
  else echo "None."; fi
} >"$out/report.md"
say "report: $out/report.md"
exit "$failed"
