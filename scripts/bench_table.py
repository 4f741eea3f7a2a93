#!/usr/bin/env python3
"""Writes the README's benchmark table from what the benchmarks print.

Each benchmark prints, after its own table, the lines "README rows:" and
then rows of the README's table, one a line, measured in that one run. This
script runs the benchmarks of a Release build (or reads their saved output)
and puts those rows, in the order of the benchmarks, between the table's
markers in README.md.

    scripts/bench_table.py build-rel            # runs them, then writes
    scripts/bench_table.py --from out1.txt ...  # saved outputs
"""
import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BENCHMARKS = ["bench/tranzel_bench", "bench/editor_search_bench", "bench/text_store_bench", "bench/prentis_pdf_bench",
              "bench/editor_interpreter_bench"]
BEGIN = "<!-- benchmark table: written by scripts/bench_table.py -->"
END = "<!-- end of the benchmark table -->"
HEADER = ["| Job | Corpus | Mode | Ours | Peer | Ratio |", "|---|---|---|---|---|---|"]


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
    parser.add_argument("--from", dest="saved", nargs="+", help="saved benchmark outputs instead of runs")
    parser.add_argument("--readme", default=str(ROOT / "README.md"))
    args = parser.parse_args()
    if not args.build and not args.saved:
        parser.error("name a build folder or saved outputs")

    outputs = []
    if args.saved:
        outputs = [pathlib.Path(f).read_text(encoding="utf-8") for f in args.saved]
    else:
        for name in BENCHMARKS:
            program = pathlib.Path(args.build) / name
            if not program.exists():
                print(f"skipped (not built): {program}", file=sys.stderr)
                continue
            print(f"running {program}", file=sys.stderr)
            run = subprocess.run([str(program)], capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"{program} failed:\n{run.stderr}")
            outputs.append(run.stdout)

    rows = [row for output in outputs for row in rows_of(output)]
    if not rows:
        sys.exit("no rows: the outputs hold no 'README rows:' section")
    readme = pathlib.Path(args.readme)
    text = readme.read_text(encoding="utf-8")
    if BEGIN not in text or END not in text:
        sys.exit(f"{readme} lacks the table's markers")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    table = "\n".join([BEGIN] + HEADER + rows + [END])
    readme.write_text(head + table + tail, encoding="utf-8")
    print(f"{len(rows)} rows written to {readme}", file=sys.stderr)


if __name__ == "__main__":
    main()
