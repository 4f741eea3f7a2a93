#!/usr/bin/env python3
"""The benchmark table's script names the rows where ours is behind its peer.

A saved quiet run and a saved busy run, made here, are written into a page
of their own: every row whose ratio is under 1 against a peer is named after
the table and on the standard error, in the run it was behind in; a row ahead
of its peer, and a row without a peer, are not.

Usage: bench_table_test.py SOURCE_DIR
"""
import pathlib
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
script = source / "scripts" / "bench_table.py"
failures = []


def check(what, ok):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def saved_run(folder, rows):
    folder.mkdir()
    (folder / "00.txt").write_text("a benchmark's own table\n\nREADME rows:\n" + "\n".join(rows) + "\n",
                                   encoding="utf-8")


BEHIND = "| Loop behind | 1,000,000 passes | whole process | 120 ms | Vim9 compiled `def` 100 ms | 0.83× |"
AHEAD = "| Loop ahead | 1,000,000 passes | whole process, one core | 80 ms | Vim9 compiled `def` 100 ms | 1.25× |"
ALONE = "| Start-up alone | 6 bytes | in process | 3.1 ms | | |"
# A row that says "the same" after another is named after the job above it.
SAME = "| the same, in processor time | 1,000,000 passes | whole process | 130 ms | Vim9 compiled `def` 100 ms | 0.77× |"
AHEAD_BUSY = "| Loop behind | 1,000,000 passes | whole process | 90 ms | Vim9 compiled `def` 100 ms | 1.11× |"
BEHIND_BUSY = "| Loop ahead | 1,000,000 passes | whole process, one core | 125 ms | Vim9 compiled `def` 100 ms | 0.80× |"

# quiet rows, busy rows (or None), what the lines after the table name,
# what they must not name.
QUIET_BEHIND = "- Loop behind (1,000,000 passes; whole process; against Vim9 compiled `def`): 0.83×"
SAME_BEHIND = "- Loop ahead: the same, in processor time (1,000,000 passes; whole process; against Vim9 compiled `def`): 0.77×"
BUSY_BEHIND = "- Loop ahead (1,000,000 passes; whole process, one core; against Vim9 compiled `def`): 0.80×"
cases = [
    ([BEHIND, AHEAD, SAME, ALONE], None,
     ["Behind the peer in the quiet run (ratio under 1):", QUIET_BEHIND, SAME_BEHIND],
     ["Loop ahead (1,000,000 passes; whole process, one core", "Start-up alone", "busy run"]),
    ([BEHIND, AHEAD, ALONE], [AHEAD_BUSY, BEHIND_BUSY, ALONE],
     [QUIET_BEHIND, "Behind the peer in the busy run:", BUSY_BEHIND], ["Start-up alone"]),
    ([AHEAD, ALONE], None, ["No row is behind its peer in the quiet run."], ["Loop ahead", "Start-up alone"]),
]
for number, (quiet, busy, named, not_named) in enumerate(cases):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        saved_run(scratch / "quiet", quiet)
        page = scratch / "README.md"
        page.write_text("# Benchmarks\n\n<!-- benchmark table: written by scripts/bench_table.py -->\n"
                        "<!-- end of the benchmark table -->\n\nAfter the table.\n", encoding="utf-8")
        command = [sys.executable, str(script), "--from", str(scratch / "quiet"), "--readme", str(page)]
        if busy:
            saved_run(scratch / "busy", busy)
            command += ["--busy", str(scratch / "busy")]
        run = subprocess.run(command, capture_output=True, text=True)
        check(f"case {number}: the script ends well", run.returncode == 0)
        text = page.read_text(encoding="utf-8")
        check(f"case {number}: the text after the table stays", text.endswith("After the table.\n"))
        # The page without the table's rows, and what the script said.
        outside = "\n".join(line for line in text.splitlines() if not line.startswith("|"))
        for name in named:
            check(f"case {number}: the page names {name!r}", name in outside)
            if name.startswith("- "):
                check(f"case {number}: the standard error names {name[2:]!r}", name[2:] in run.stderr)
        for name in not_named:
            check(f"case {number}: neither names {name!r}", name not in outside and name not in run.stderr)

sys.exit(1 if failures else 0)
