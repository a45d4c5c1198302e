#!/usr/bin/env bash
# Memory for a very large directory: sumbox started as sha256sum with the
# operand '*' in a directory of NAMES empty files with eight-byte names,
# against `find | xargs sha256sum` (coreutils), which never holds the list.
# sumbox must hold the whole sorted list before its first line, so what is
# measured is how compactly it keeps it.
#
# Usage: bench/names_bench.sh [SUMBOX_BINARY]   (default build/release/sumbox)
# NAMES (default 1000000) sets the number of files; RSS_LIMIT_KIB (default
# 40 MiB) is the goal for sumbox's peak RSS.  Builds nothing.  Exits non-zero
# when sumbox's peak RSS reaches the goal or its lines differ from coreutils'.
set -euo pipefail

bin=$(realpath "${1:-build/release/sumbox}")
names=${NAMES:-1000000}
rss_limit_kib=${RSS_LIMIT_KIB:-40960}
[ -x "$bin" ] || { echo "no executable at $bin (build it first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time missing: apt-get install time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/names-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dir"
ln "$bin" "$work/sha256sum" 2>/dev/null || cp "$bin" "$work/sha256sum"
python3 - "$work/dir" "$names" <<'PY'
import os, sys
os.chdir(sys.argv[1])
for i in range(int(sys.argv[2])):
    os.close(os.open("%08d" % i, os.O_CREAT | os.O_WRONLY, 0o644))
PY

# Peak RSS in KiB and wall seconds of a command run in the directory.
measure() {
  (cd "$work/dir" && /usr/bin/time -f '%M %e' -o "$work/time" "$@" >"$work/out") &&
    cat "$work/time"
}
read -r sumbox_kib sumbox_s < <(measure "$work/sha256sum" '*')
sed 's/  /  .\//' "$work/out" >"$work/sumbox.lines"
read -r find_kib find_s < <(measure sh -c 'find . -type f -print0 | xargs -0 sha256sum')
LC_ALL=C sort "$work/out" >"$work/find.lines"

status=0
if ! cmp -s "$work/sumbox.lines" "$work/find.lines"; then
  echo "names: sumbox's lines differ from find | xargs sha256sum" >&2
  status=1
fi
awk -v n="$names" -v s="$sumbox_kib" -v st="$sumbox_s" -v f="$find_kib" -v ft="$find_s" 'BEGIN {
  printf "names: %d files, peak RSS: sumbox %.1f MiB (%.2f s), find | xargs sha256sum %.1f MiB (%.2f s), ratio %.2f\n",
    n, s / 1024, st, f / 1024, ft, s / f }'
if ((sumbox_kib >= rss_limit_kib)); then
  echo "names: sumbox's peak RSS ${sumbox_kib} KiB reaches the goal of ${rss_limit_kib} KiB" >&2
  status=1
fi
exit "$status"
