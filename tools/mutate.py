#!/usr/bin/env python3
"""Runs the test programs against hand-placed faults in src/, one at a time.

Debian packages no mutation tester for C++ (nothing fits in `apt-cache search
mutation`), and a generic one would place thousands of faults where a few
chosen ones tell more.  This only applies each listed fault, rebuilds what
the chosen test programs need in the release tree, runs them and restores src/
from git.

    tools/mutate.py tools/mutants.tsv [ID ...]

Each line of FAULTS.tsv (tab-separated; "#" starts a comment line):
    id  file  old-text  new-text  suites
The old text must occur exactly once in the file, so that a fault finds its
place whatever lines come and go around it; "↵" in either text stands for
a line break.  `suites` is a comma-separated subset of unit, e2e, slow, run
in that order until one fails.  Prints one line a fault: caught (by which
test), survived, not built, or not applied (the old text is not in the file
exactly once), and a score at the end.  Exits 1 when a fault was not applied,
since the list no longer matches the tree.  src/ must be unchanged in git
before it starts.
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

BUILD = "build/release"
# Each suite is a CTest label; the targets its tests need built.
TARGETS = {
    "unit": ["sumbox_pure_tests", "sumbox_unit_tests", "sumbox_crypto_failure_tests"],
    "e2e": ["sumbox", "sumbox_e2e_tests"],
    "slow": ["sumbox", "sumbox_e2e_tests", "sumbox_crypto_failure_tests"],
}


def run(argv, timeout=None, env=None):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", timeout=timeout, env=env)


def remove_tree(path):
    """Removes `path`, giving back the permissions a test may have taken away."""
    def retry(function, failed, _):
        os.chmod(os.path.dirname(failed), stat.S_IRWXU)
        function(failed)
    shutil.rmtree(path, onerror=retry)


def verdict(suites):
    """Builds and runs each suite in turn, until one fails.

    A fault can make a test run away (a loop that grows memory, say) until
    the timeout or the kernel kills it, and a killed test leaves its
    temporary directory behind.  So the tests get a TMPDIR of their own in
    the build tree, which goes with each fault.
    """
    scratch = tempfile.mkdtemp(prefix="mutate-tmp-", dir=os.path.abspath(BUILD))
    # Searchable by others: a test runs the binary as another user there.
    os.chmod(scratch, 0o711)
    try:
        return run_suites(suites, dict(os.environ, TMPDIR=scratch))
    finally:
        remove_tree(scratch)


def run_suites(suites, env):
    for suite in suites.split(","):
        if run(["cmake", "--build", "--preset", "release", "--target"] + TARGETS[suite]).returncode:
            return "not built", suite
        r = run(["ctest", "--test-dir", BUILD, "-L", "^%s$" % suite, "--stop-on-failure",
                 "--parallel", "4", "--timeout", "300"], env=env)
        if r.returncode != 0:
            failed = re.findall(r"^\s*\d+ - (\S+) \(", r.stdout, re.M)
            return "caught", suite + ": " + (failed[0] if failed else "exit %d" % r.returncode)
    return "survived", suites


def main():
    if run(["git", "diff", "--quiet", "--", "src"]).returncode != 0:
        sys.exit("src/ has changes: commit or restore them first")
    wanted = set(sys.argv[2:])
    counts = {}
    for text in open(sys.argv[1], encoding="utf-8"):
        if not text.strip() or text.startswith("#"):
            continue
        ident, path, old, new, suites = text.rstrip("\n").split("\t")
        if wanted and ident not in wanted:
            continue
        old, new = old.replace("↵", "\n"), new.replace("↵", "\n")
        try:
            source = open(path, encoding="utf-8").read()
        except FileNotFoundError:
            source = ""
        found = source.count(old)
        if found != 1:
            result = ("not applied", "the old text occurs %d times in the file" % found)
        else:
            try:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(source.replace(old, new, 1))
                result = verdict(suites)
            finally:
                run(["git", "checkout", "--", "src"])
        counts[result[0]] = counts.get(result[0], 0) + 1
        print(f"{ident}\t{path}\t{result[0]}\t{result[1]}", flush=True)
    run(["cmake", "--build", "--preset", "release"])  # the tree as it is again
    print("score: " + ", ".join(f"{n} {verdict_name}" for verdict_name, n in sorted(counts.items())))
    if counts.get("not applied"):
        sys.exit(1)


if __name__ == "__main__":
    main()
