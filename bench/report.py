#!/usr/bin/env python3
"""Turns the raw timings of bench/run.sh into bench/out/results.md.

Usage: report.py WORK_DIR OUT_DIR

WORK_DIR holds meta.tsv, json/GROUP.ROUND.json (hyperfine exports),
speed/NAME.ROUND.txt (`openssl speed -mr` rate lines) and stdin.tsv (from
bench/stdin_bench.sh).  Every figure is the median of all samples of all
rounds; every ratio is taken within each round, between runs made minutes
apart at most, and the median of those per-round ratios is shown.  Writes
OUT_DIR/results.md and OUT_DIR/throughput.dat (MiB/s per
algorithm, for the chart), and prints the markdown.
"""

import glob
import json
import os
import statistics
import sys

PARITY = 1.03  # within this of 1.0 is noise on this kind of machine

work, out = sys.argv[1], sys.argv[2]
meta = {}
with open(os.path.join(work, "meta.tsv")) as f:
    for line in f:
        key, _, value = line.rstrip("\n").partition("\t")
        meta[key] = value
names = meta["names"].split()
algs = meta["algs"].split()
big_mib = int(meta["big_mib"])


def samples(group):
    """Every sample of every round of GROUP, by command name."""
    times = {}
    for path in sorted(glob.glob(os.path.join(work, "json", group + ".*.json"))):
        with open(path) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    return times


def medians(group):
    return {name: (statistics.median(t), len(t)) for name, t in samples(group).items()}


def by_round(group):
    """{round: {command: median of that round's samples}}."""
    rounds = {}
    for path in glob.glob(os.path.join(work, "json", group + ".*.json")):
        r = int(path.rsplit(".", 2)[-2])
        with open(path) as f:
            rounds[r] = {x["command"]: statistics.median(x["times"]) for x in json.load(f)["results"]}
    return rounds


def paired(group, mine, other, extra=None):
    """Median over the rounds of mine's time ÷ other's (plus extra[round], if given)."""
    ratios = []
    for r, m in sorted(by_round(group).items()):
        if mine in m and other in m:
            ratios.append(m[mine] / (m[other] + (extra(r) if extra else 0.0)))
    return statistics.median(ratios)


def fmt_time(seconds):
    if seconds >= 1:
        return f"{seconds:.3f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.0f} µs"


# A smoke run checks that every benchmark works; on its tiny inputs the
# figures say nothing about speed, so no goal is judged.
SMOKE = meta["scale"] != "full"


def verdict(ratio, goal):
    if SMOKE:
        return f"{ratio:.2f}"
    if ratio <= goal:
        return f"**{ratio:.2f}** ✓"
    if goal == 1.0 and ratio <= PARITY:
        return f"**{ratio:.2f}** ≈ (parity)"
    return f"**{ratio:.2f}** ✗ (goal ≤ {goal:.2f})"


misses = []


def judged(ratio, goal, what):
    text = verdict(ratio, goal)
    if "✗" in text:
        misses.append(f"{what}: {ratio:.2f} (goal ≤ {goal:.2f})")
    return text


lines = []
emit = lines.append
emit("# sumbox benchmark")
emit("")
emit(f"- CPU: {meta['cpu']} ({meta['cores']} cores), {meta['kernel']}")
emit(f"- load average before / after: {meta['load_before']} / {meta['load_after']}")
emit(f"- scale: {meta['scale']}, {meta['rounds']} interleaved rounds; sumbox {meta['sumbox']}")
if SMOKE:
    emit("- smoke run: checks that each benchmark works; its figures mean nothing")
emit(f"- peers: {meta['coreutils']}; {meta['openssl']}; {meta['hyperfine']}")
pinned = (f"all timed commands pinned to cpu{meta['timing_cpu']}"
          if meta["timing_cpu"] != "none" else "timed commands not pinned (no CPU affinity)")
emit(f"- {pinned}; SHA-256 in memory at the start, MB/s: {meta['cpu_speeds']}")
emit("- times: medians of all runs; ratio: sumbox's time ÷ the other's within each round, median "
     "over the rounds; below 1.0 sumbox is faster; "
     f"within {PARITY - 1:.0%} of 1.0 counts as parity")
emit("")

# a. Throughput.
emit(f"## a. Throughput: one {big_mib} MiB page-cached file")
emit("")
emit("| command | sumbox | coreutils | `openssl dgst` | libcrypto in memory "
     "| ÷ coreutils | ÷ openssl dgst | ÷ libcrypto | ÷ (libcrypto + reads) |")
emit("|---|---|---|---|---|---|---|---|---|")
chart = []
big_bytes = big_mib << 20
runs = 0
reads = []
for name, alg in zip(names, algs):
    group = "throughput-" + name
    m = medians(group)
    raw_by_round = {}
    for path in glob.glob(os.path.join(work, "speed", name + ".*.txt")):
        with open(path) as f:
            for line in f:
                r = int(path.rsplit(".", 2)[-2])
                raw_by_round[r] = big_bytes / float(line.strip().split(":")[3])
    sumbox = m["sumbox"][0]
    runs = m["sumbox"][1]
    raw = statistics.median(raw_by_round.values()) if raw_by_round else None
    rounds = by_round(group)
    # Rounds without a speed figure of their own are set against the median one.
    raw_in = lambda r: raw_by_round.get(r, raw)
    raw_ratio = statistics.median(rounds[r]["sumbox"] / raw_in(r) for r in rounds) if raw else None
    floor_ratio = (statistics.median(rounds[r]["sumbox"] / (raw_in(r) + rounds[r]["reads"])
                                     for r in rounds) if raw else None)

    def cell(t):
        return f"{fmt_time(t)} ({big_mib / t:.0f} MiB/s)" if t else "—"

    core = m.get("coreutils", (None,))[0]
    ossl = m["openssl"][0]
    reads.append(m["reads"][0])
    emit(f"| {name} | {cell(sumbox)} | {cell(core)} | {cell(ossl)} | {cell(raw)} | "
         + (judged(paired(group, "sumbox", "coreutils"), 1.0, f"{name} ÷ coreutils")
            if core else "—") + " | "
         + judged(paired(group, "sumbox", "openssl"), 1.0, f"{name} ÷ openssl dgst") + " | "
         + (judged(raw_ratio, 1.25, f"{name} ÷ libcrypto") if raw else "—") + " | "
         + (f"{floor_ratio:.2f}" if raw else "—") + " |")
    mibs = lambda t: f"{big_mib / t:.1f}" if t else "-"
    chart.append(f"{alg} {mibs(sumbox)} {mibs(core)} {mibs(ossl)} {mibs(raw)}")
emit("")
emit(f"Each time is the median of {runs} runs; libcrypto's is `openssl speed -elapsed -evp ALG "
     f"-bytes 8192 -seconds {meta['speed_seconds']}` (median of {meta['speed_rounds']} rounds), "
     f"converted to the time for {big_mib} MiB. Goals: ≤ 1.0 against each peer, "
     "≤ 1.25 against libcrypto. Reading the file in 8192-byte pieces and doing nothing else "
     f"(`bench/read_floor.cc`, timed beside each command) took {fmt_time(statistics.median(reads))}; "
     "the last column sets sumbox against libcrypto's time plus that floor.")
emit("")
with open(os.path.join(out, "throughput.dat"), "w") as f:
    f.write("# algorithm sumbox coreutils openssl-dgst libcrypto (MiB/s)\n")
    f.write("\n".join(chart) + "\n")


def pair_table(title, group, rows, note):
    """rows: (label, sumbox command name, other command name, goal or None)."""
    m = medians(group)
    emit(f"## {title}")
    emit("")
    emit("| figure | sumbox | other | ratio |")
    emit("|---|---|---|---|")
    for label, mine, other, goal in rows:
        ratio = paired(group, mine, other)
        shown = judged(ratio, goal, label) if goal else f"{ratio:.2f}"
        emit(f"| {label} | {fmt_time(m[mine][0])} | {fmt_time(m[other][0])} | {shown} |")
    n = min(count for _, count in m.values())
    emit("")
    emit(note.format(n=n))
    emit("")


small = int(meta["small_files"])
pair_table(f"b. Many small files: {small} files of 1 KiB in one directory", "small",
           [("`sha256sum '*'` ÷ coreutils `sha256sum *`", "sumbox", "coreutils", 1.2)],
           "`sh -c 'cd small && sumbox-as-sha256sum \"*\" >file'` against "
           "`sh -c 'cd small && sha256sum * >file'` (the shell expands `*` for coreutils); "
           "median of {n} runs. Goal ≤ 1.2.")
pair_table("c. Start-up: three bytes \"abc\"", "startup-stdin",
           [("`sha256sum <abc` ÷ coreutils", "sumbox-sha256sum", "coreutils-sha256sum", 1.3),
            ("`sha3sum256 <abc` ÷ `openssl dgst -sha3-256 <abc`", "sumbox-sha3sum256",
             "openssl-sha3-256", 1.0)],
           "Standard input: `sh -c 'exec TOOL <abc'`, hyperfine subtracting the shell's own "
           "start-up (hyperfine 1.15 cannot feed standard input itself); median of {n} runs.")
pair_table("c. Start-up: a three-byte file operand", "startup-file",
           [("`sha256sum abc` ÷ coreutils", "sumbox-sha256sum", "coreutils-sha256sum", 1.3),
            ("`sha3sum256 abc` ÷ `openssl dgst -sha3-256 abc`", "sumbox-sha3sum256",
             "openssl-sha3-256", 1.0)],
           "Started directly, no shell (`hyperfine -N`); median of {n} runs. "
           "Goals: ≤ 1.3 against coreutils, ≤ 1.0 against openssl.")

# d. Standard input, from bench/stdin_bench.sh.
stdin = {}
streams = []
with open(os.path.join(work, "stdin.tsv")) as f:
    for line in f:
        stream, tool, wall, cpu, rss, mib = line.split()
        stdin[(stream, tool)] = (float(wall), float(cpu), int(rss), int(mib))
        if stream not in streams:
            streams.append(stream)
emit(f"## d. Standard input: {stdin[('random', 'sumbox')][3]} MiB streamed through a pipe, SHA-256")
emit("")
emit("| stream | sumbox wall (MiB/s) | coreutils wall (MiB/s) | ratio wall | ratio CPU "
     "| sumbox peak RSS | coreutils peak RSS |")
emit("|---|---|---|---|---|---|---|")
for stream in streams:
    sw, sc, srss, mib = stdin[(stream, "sumbox")]
    cw, cc, crss, _ = stdin[(stream, "coreutils")]
    rss = f"{srss / 1024:.1f} MiB " + ("✓" if srss < 16384 else "✗ (bound 16 MiB)")
    if srss >= 16384:
        misses.append(f"standard input ({stream}): peak RSS {srss} KiB")
    emit(f"| {stream} | {sw:.2f} s ({mib / sw:.0f}) | {cw:.2f} s ({mib / cw:.0f}) | "
         f"**{sw / cw:.2f}** | {sc / cc:.2f} | {rss} | {crss / 1024:.1f} MiB |")
emit("")
emit("`bench/stdin_bench.sh`: median of the runs, wall and CPU (user + system) time of the "
     "digesting process; the long-run stream has a quarter of its bytes as one run of spaces in "
     "the middle (held or digested in bounded memory). Wall time includes the generator "
     "(`cat` of cached blocks) on the other core. Bound: peak RSS below 16 MiB.")
emit("")
hard = [s for s in ("lead-bytes", "white-mix") if (s, "sumbox") in stdin]
if ("ascii", "sumbox") in stdin and hard:
    ascii_cpu = stdin[("ascii", "sumbox")][1]
    emit("Streams hard for trimming (lead-bytes: 0xC2 bytes, each of which could begin white "
         "space; white-mix: the 25 white-space characters in random order), sumbox's CPU time "
         "÷ its CPU time for the ascii stream: "
         + ", ".join(f"{s} **{stdin[(s, 'sumbox')][1] / ascii_cpu:.2f}**" for s in hard) + ".")
    emit("")

pair_table(f"e. Expansion: '*/*' over {meta['dirs']} directories of {meta['entries']} "
           "empty files", "expansion",
           [("`sha256sum '*/*'` ÷ `find . -mindepth 2 -maxdepth 2 \\| LC_ALL=C sort`", "sumbox",
             "find-sort", None),
            ("`sha256sum '*/*'` ÷ coreutils `sha256sum */*`", "sumbox", "coreutils", None)],
           "Output to a file; median of {n} runs. sumbox lists, sorts, then opens, reads and "
           "prints each file (one write per line); `find | sort` only lists, so it is a yardstick "
           "rather than a peer; coreutils gets the shell's expansion.")

emit("## Goals missed")
emit("")
if SMOKE:
    emit("Not judged: this is a smoke run, whose figures mean nothing; "
         "goals are judged only in full runs.")
else:
    emit("\n".join(f"- {m}" for m in misses) if misses else "None.")
text = "\n".join(lines) + "\n"
with open(os.path.join(out, "results.md"), "w") as f:
    f.write(text)
sys.stdout.write(text)
