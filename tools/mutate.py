#!/usr/bin/env python3
"""Runs the test programs against hand-placed faults in src/, one at a time.

Debian packages no mutation tester for C++ (nothing fits in `apt-cache search
mutation`), and a generic one would place thousands of faults where a few
chosen ones tell more.  This only applies each listed fault, rebuilds what
the chosen test programs need in the release tree, runs them and restores src/
from git.

    tools/mutate.py tools/mutants.tsv [ID ...]

Each line of FAULTS.tsv (tab-separated; "#" starts a comment line):
    id  file  line  old-text  new-text  suites
The old text must occur on that line of the file; it is replaced once.
`suites` is a comma-separated subset of unit, e2e, slow, run in that order
until one fails.  Prints one line a fault: caught (by which test), survived,
or not built.  src/ must be unchanged in git before it starts.
"""
import re
import subprocess
import sys

BUILD = "build/release"
TESTS = BUILD + "/tests/"
SLOW = ("FileDigestTest.FileLargerThanFourGiBGetsTheWholeFilesDigest:"
        "FileSystemFaultsTest.HundredThousandEntriesAllPrintedInByteOrder:"
        "LimitsTest.RunningOutOfMemoryEndsTheRunWithAMessage")
# Each suite: the targets it needs built, and its programs.
SUITES = {
    "unit": (["sumbox_unit_tests", "sumbox_crypto_failure_tests"],
             [[TESTS + "sumbox_unit_tests"], [TESTS + "sumbox_crypto_failure_tests"]]),
    "e2e": (["sumbox", "sumbox_e2e_tests"], [[TESTS + "sumbox_e2e_tests", "--gtest_filter=-" + SLOW]]),
    "slow": (["sumbox", "sumbox_e2e_tests"], [[TESTS + "sumbox_e2e_tests", "--gtest_filter=" + SLOW]]),
}


def run(argv, timeout=None):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", timeout=timeout)


def verdict(suites):
    """Builds and runs each suite in turn, until one fails."""
    for suite in suites.split(","):
        targets, programs = SUITES[suite]
        if run(["cmake", "--build", "--preset", "release", "--target"] + targets).returncode != 0:
            return "not built", suite
        for argv in programs:
            try:
                r = run(argv + ["--gtest_fail_fast", "--gtest_brief=1"], timeout=120)
            except subprocess.TimeoutExpired:
                return "caught", suite + ": timed out"
            if r.returncode != 0:
                failed = re.findall(r"\[  FAILED  \] (\S+)", r.stdout)
                return "caught", suite + ": " + (failed[0] if failed else "exit %d" % r.returncode)
    return "survived", suites


def main():
    if run(["git", "diff", "--quiet", "--", "src"]).returncode != 0:
        sys.exit("src/ has changes: commit or restore them first")
    wanted = set(sys.argv[2:])
    for text in open(sys.argv[1], encoding="utf-8"):
        if not text.strip() or text.startswith("#"):
            continue
        ident, path, line, old, new, suites = text.rstrip("\n").split("\t")
        if wanted and ident not in wanted:
            continue
        lines = open(path, encoding="utf-8").read().split("\n")
        at = int(line) - 1
        if old not in lines[at]:
            print(f"{ident}\t{path}:{line}\tnot applied: text not on that line", flush=True)
            continue
        lines[at] = lines[at].replace(old, new, 1)
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            result = verdict(suites)
        finally:
            run(["git", "checkout", "--", "src"])
        print(f"{ident}\t{path}:{line}\t{result[0]}\t{result[1]}", flush=True)
    run(["cmake", "--build", "--preset", "release"])  # the tree as it is again


if __name__ == "__main__":
    main()
