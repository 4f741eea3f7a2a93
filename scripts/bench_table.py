#!/usr/bin/env python3
"""Writes the benchmark table of bench/README.md from what the benchmarks print.

Each benchmark prints, after its own table, the lines "README rows:" and
then rows of the README's table, one a line, measured in that one run. This
script runs the benchmarks of a Release build (or reads their saved output)
and puts those rows, in the order of the benchmarks, between the table's
markers in bench/README.md, under a line naming the machine, its load while the
benchmarks ran and the corpus.

A run on a quiet machine is the table; a second run with other work going
on (--busy) adds a column saying how far each row moved under load. Every
row whose ratio is under 1 (ours behind its peer) is named, on the standard
error and in a line after the table, so that a regression shows where the
figures are made:

    scripts/bench_table.py build-bench --save quiet        # quiet machine
    scripts/bench_table.py build-bench --save busy --no-write  # while a build runs
    scripts/bench_table.py --from quiet --busy busy --busy-work "a parallel build"
"""
import argparse
import json
import os
import pathlib
import re
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BENCHMARKS = ["bench/tranzel_bench", "bench/editor_search_bench", "bench/text_store_bench", "bench/prentis_pdf_bench",
              "bench/editor_interpreter_bench", "bench/editor_peer_jobs_bench",
              # Its whole-process rows alone: a child started by posix_spawn is
              # counted with its parent's peak, which the in-process export raises.
              "bench/dabrix_export_bench --benchmark_filter=Process"]
BEGIN = "<!-- benchmark table: written by scripts/bench_table.py -->"
END = "<!-- end of the benchmark table -->"
HEADER = ["| Job | Corpus | Mode | Ours | Peer | Ratio |", "|---|---|---|---|---|---|"]
BUSY_HEADER = ["| Job | Corpus | Mode | Ours | Peer | Ratio | Busy machine: ours, ratio (moved) |",
               "|---|---|---|---|---|---|---|"]
CORPUS = ("the zh_TW manual corpus of `bench/corpus.h`: the Taiwan translation of the Debian Reference "
          "(package debian-reference-zh-tw) repeated to size, in Big5, and simplified by OpenCC in GBK and "
          "UTF-8; sizes in the rows")
# A figure and its unit as the benchmarks print them, and the unit's scale
# to the first of its kind; times are the inverse of rates.
UNITS = {"GB/s": 1e3, "MB/s": 1.0, "ms": 1.0, "s": 1e3, "µs": 1e-3, "us": 1e-3, "MiB": 1.0}


def machine():
    cpu = "unknown processor"
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = 0
    for line in pathlib.Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal:"):
            mem = int(line.split()[1]) / 1024 / 1024
    return f"{cpu}, {os.cpu_count()} virtual cores, {mem:.0f} GiB"


class LoadWatch:
    """Samples the one-minute load average every few seconds while it runs."""

    def __init__(self):
        self.samples, self._stop = [], threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            self.samples.append(float(pathlib.Path("/proc/loadavg").read_text().split()[0]))
            self._stop.wait(5)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()


def scratch_environment():
    """The benchmarks' environment: their files (the corpus, what the
    programs write) in memory where the system has a folder for it, so that
    the disk's writing back of earlier runs' output does not stall later
    runs, ours or the peers'. A TMPDIR of the caller's own is kept."""
    env = dict(os.environ)
    shm = pathlib.Path("/dev/shm")
    if "TMPDIR" not in env and shm.is_dir() and os.access(shm, os.W_OK):
        env["TMPDIR"] = str(shm)
    return env


def run_benchmarks(build):
    outputs = []
    env = scratch_environment()
    began = time.strftime("%H:%M")
    with LoadWatch() as load:
        for line in BENCHMARKS:
            name, *options = line.split()
            program = pathlib.Path(build) / name
            if not program.exists():
                print(f"skipped (not built): {program}", file=sys.stderr)
                continue
            print(f"running {program}", file=sys.stderr)
            run = subprocess.run([str(program), *options], capture_output=True, text=True, env=env)
            if run.returncode != 0:
                sys.exit(f"{program} failed:\n{run.stderr}")
            outputs.append(run.stdout)
    samples = load.samples or [0.0]
    about = {"machine": machine(), "date": time.strftime("%Y-%m-%d"), "time": f"{began}–{time.strftime('%H:%M')}",
             "load": [min(samples), sum(samples) / len(samples), max(samples)],
             "files": env.get("TMPDIR", "/tmp")}
    return outputs, about


def save_run(folder, outputs, about):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for i, output in enumerate(outputs):
        (folder / f"{i:02d}.txt").write_text(output, encoding="utf-8")
    (folder / "about.json").write_text(json.dumps(about), encoding="utf-8")


def load_run(folder):
    folder = pathlib.Path(folder)
    outputs = [f.read_text(encoding="utf-8") for f in sorted(folder.glob("*.txt"))]
    about_file = folder / "about.json"
    about = json.loads(about_file.read_text()) if about_file.exists() else None
    return outputs, about


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def key_of(row):
    # A row is known by its job, corpus, mode and the peer's name (the
    # peer's figure left out).
    c = cells(row)
    peer = re.sub(r"[0-9.]+k? ?(GB/s|MB/s|ms|s|µs|[a-z]+/s)", "", c[4]) if len(c) > 4 else ""
    return tuple(c[:3]) + (peer.strip(),)


def figure(text):
    """The first figure of a cell on one scale (rates up, times down), or None."""
    m = re.search(r"([0-9.]+)(k?) ?(GB/s|MB/s|µs|us|ms|s|MiB)\b", text)
    if not m:
        m = re.search(r"([0-9.]+)(k?) ([a-z]+/s)", text)
        if not m:
            return None, None
        value = float(m.group(1)) * (1000 if m.group(2) else 1)
        return value, "rate"
    value = float(m.group(1)) * (1000 if m.group(2) else 1) * UNITS[m.group(3)]
    kind = "rate" if m.group(3).endswith("/s") else "time"
    return value, kind


def moved(quiet, busy):
    """How the busy run's row compares with the quiet one's, for the table."""
    q, b = cells(quiet), cells(busy)
    parts = [b[3]]
    if len(b) > 5 and b[5]:
        parts.append(b[5])
    q_ratio = re.match(r"([0-9.]+)×", q[5]) if len(q) > 5 else None
    b_ratio = re.match(r"([0-9.]+)×", b[5]) if len(b) > 5 else None
    if q_ratio and b_ratio:
        change = float(b_ratio.group(1)) / float(q_ratio.group(1)) - 1
        return f"{', '.join(parts)} (ratio {change:+.0%})"
    qv, kind = figure(q[3])
    bv, _ = figure(b[3])
    if qv and bv:
        # A time or a memory figure that grows is a loss, a rate that grows a gain.
        change = bv / qv - 1 if kind == "rate" else qv / bv - 1
        return f"{', '.join(parts)} (ours {change:+.0%})"
    return ", ".join(parts)


def when(about):
    # The date, and the hours of runs that kept them.
    return about["date"] + (f" {about['time']}" if "time" in about else "")


def describe(about, busy_about, busy_work):
    text = "Measured in one run on " + (about["machine"] if about else "this machine")
    if about:
        lo, mean, hi = about["load"]
        text += f", {when(about)}, load average {lo:.1f}–{hi:.1f} (mean {mean:.1f}) while it ran"
        if about.get("files") == "/dev/shm":
            text += ", files in memory (`/dev/shm`)"
    text += f"; corpus: {CORPUS}."
    if busy_about:
        lo, mean, hi = busy_about["load"]
        text += (f" The last column is a second run on the same machine with it busy ({busy_work or 'other work'}; "
                 f"{when(busy_about)}, load average {lo:.1f}–{hi:.1f}, mean {mean:.1f}) and how far its ratio, or else our "
                 "figure, moved from the quiet run.")
    return text


def ratio_of(cell):
    """The ratio a cell begins with ("0.94×"), or None."""
    m = re.match(r"([0-9.]+)×", cell)
    return float(m.group(1)) if m else None


def busy_ratio_of(row):
    """The busy run's ratio in a row's last column, or None."""
    c = cells(row)
    if len(c) < 7:
        return None
    m = re.search(r"([0-9.]+)× \(ratio", c[6])
    return float(m.group(1)) if m else None


def behind(rows):
    """The rows whose ratio is under 1 against a peer they name: in the quiet
    run, and in the busy one where the table has it."""
    quiet, busy = [], []
    job = ""
    for row in rows:
        c = cells(row)
        # A row that says "the same, ..." is named after the job above it.
        same = c[0].startswith("the same") if c else False
        if c and not same:
            job = c[0]
        if len(c) < 6 or not c[4]:
            continue
        peer = re.sub(r" user$", "", re.split(r" [0-9]", c[4])[0])  # its name, without its figures
        name = f"{job + ': ' if same and job else ''}{c[0]} ({c[1]}; {c[2]}; against {peer})"
        ratio = ratio_of(c[5])
        if ratio is not None and ratio < 1:
            quiet.append(f"{name}: {c[5]}")
        ratio = busy_ratio_of(row)
        if ratio is not None and ratio < 1:
            busy.append(f"{name}: {ratio:.2f}×")
    return quiet, busy


def behind_lines(quiet, busy):
    """The lines after the table that name the rows behind their peer."""
    lines = ["Behind the peer in the quiet run (ratio under 1):", ""] + [f"- {n}" for n in quiet] \
        if quiet else ["No row is behind its peer in the quiet run."]
    if busy:
        lines += ["", "Behind the peer in the busy run:", ""] + [f"- {n}" for n in busy]
    return lines


def report_behind(quiet, busy, run="the quiet run"):
    for title, names in ((run, quiet), ("the busy run", busy)):
        if names:
            print(f"behind the peer in {title} (ratio under 1):", file=sys.stderr)
            for name in names:
                print(f"  {name}", file=sys.stderr)


def rows_of(output):
    rows, inside = [], False
    for line in output.splitlines():
        if line.strip() == "README rows:":
            inside = True
        elif inside and line.startswith("| "):
            rows.append(line.rstrip())
        elif inside and line.strip():
            inside = False
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", help="the Release build folder whose benchmarks to run")
    parser.add_argument("--from", dest="saved", help="a folder of a saved run instead of a run")
    parser.add_argument("--save", help="keep this run's outputs in a folder")
    parser.add_argument("--busy", help="a folder of a saved run on a busy machine, for the last column")
    parser.add_argument("--busy-work", help="what kept the machine busy in that run")
    parser.add_argument("--no-write", action="store_true", help="leave bench/README.md alone")
    parser.add_argument("--readme", default=str(ROOT / "bench" / "README.md"))
    args = parser.parse_args()
    if not args.build and not args.saved:
        parser.error("name a build folder or a saved run")

    if args.saved:
        outputs, about = load_run(args.saved)
    else:
        outputs, about = run_benchmarks(args.build)
    if args.save:
        save_run(args.save, outputs, about)
    rows = [row for output in outputs for row in rows_of(output)]
    if not rows:
        sys.exit("no rows: the outputs hold no 'README rows:' section")
    if args.no_write:
        print("\n".join(rows))
        # Not yet known as the quiet or the busy run.
        report_behind(*behind(rows), run="this run")
        return
    busy_about = None
    header = HEADER
    if args.busy:
        busy_outputs, busy_about = load_run(args.busy)
        busy_rows = {key_of(r): r for output in busy_outputs for r in rows_of(output)}
        header = BUSY_HEADER
        rows = [r + (" " + moved(r, busy_rows[key_of(r)]) if key_of(r) in busy_rows else "") + " |" for r in rows]
    readme = pathlib.Path(args.readme)
    text = readme.read_text(encoding="utf-8")
    if BEGIN not in text or END not in text:
        sys.exit(f"{readme} lacks the table's markers")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    quiet, busy = behind(rows)
    table = "\n".join([BEGIN, describe(about, busy_about, args.busy_work), ""] + header + rows +
                      [""] + behind_lines(quiet, busy) + [END])
    readme.write_text(head + table + tail, encoding="utf-8")
    print(f"{len(rows)} rows written to {readme}", file=sys.stderr)
    report_behind(quiet, busy)


if __name__ == "__main__":
    main()
