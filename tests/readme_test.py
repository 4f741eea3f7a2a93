#!/usr/bin/python3
"""What a newcomer copies from the README and the contributor's page still works.

- The quick start's two commands are there as printed, and their scripts
  exist and may be run.
- Every folder of the README's "What is where" table exists, and every
  deliverable folder of the tree is in the table.
- Every page named in backquotes in the README, CONTRIBUTING.md or
  docs/programs.md (a path ending in .md) exists.
- Every test program the contributor's loop builds or runs (--target NAME,
  ctest -R '^NAME$') is a test of the build, and every editor case it names
  (Cases/MacroCase.*/NAME) is a case folder.
- The benchmark table's markers are in the page scripts/bench_table.py
  writes by default.

Usage: readme_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import subprocess
import sys

source, build = sys.argv[1], sys.argv[2]
failures = []


def check(what, ok):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def read(path):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        return f.read()


readme = read("README.md")

for command in ("./scripts/run.sh [file ...]", "./scripts/test.sh"):
    check(f"the README shows '{command}' as a command line", f"\n    {command}\n" in readme)
    script = os.path.join(source, command.split()[0])
    check(f"{command.split()[0]} is executable", os.access(script, os.X_OK))

table = readme.split("## What is where", 1)[-1].split("\n## ", 1)[0]
listed = set(re.findall(r"^\| `([^`]+)/` \|", table, re.M))
check("the README's table lists folders", len(listed) > 10)
for folder in sorted(listed):
    check(f"the table's folder {folder}/ exists", os.path.isdir(os.path.join(source, folder)))
for entry in sorted(os.listdir(source)):
    path = os.path.join(source, entry)
    # A folder of the tree is one git keeps (build folders are not).
    tracked = subprocess.run(["git", "-C", source, "ls-files", "--", entry], capture_output=True,
                             text=True).stdout.strip()
    if os.path.isdir(path) and tracked and entry != ".git":
        check(f"the table lists the folder {entry}/", entry in listed)

for page in ("README.md", "CONTRIBUTING.md", "docs/programs.md"):
    for named in sorted(set(re.findall(r"`([\w./-]+\.md)`", read(page)))):
        # A name with no folder is a README beside the page that names it.
        base = source if "/" in named else os.path.join(source, os.path.dirname(page))
        check(f"{page} names {named}, which exists", os.path.isfile(os.path.join(base, named)))

known = subprocess.run(["ctest", "-N"], cwd=build, capture_output=True, text=True).stdout
tests = set(re.findall(r"Test +#\d+: (\S+)", known))
loops = read("CONTRIBUTING.md") + readme
named_tests = set(re.findall(r"--target ([a-z0-9_]+)\b", loops)) | set(re.findall(r"ctest -R '\^([a-z0-9_]+)\$'", loops))
check("the contributor's loop names test programs", bool(named_tests))
for name in sorted(named_tests):
    check(f"the loop's test {name} is a test of the build", name in tests)
# Names in capitals (NAME, FOLDER) stand for the reader's own.
for case in sorted(set(re.findall(r"Cases/MacroCase\.\*/([a-z0-9_]+)\b", loops))):
    check(f"the loop's case {case} is a case folder",
          os.path.isfile(os.path.join(source, "editor/tests/cases", case, "macro")))

bench_table = read("scripts/bench_table.py")
page = re.search(r'"--readme", default=str\(ROOT / (.+?)\)\)', bench_table).group(1)
page = "/".join(re.findall(r'"([^"]+)"', page))
markers = re.findall(r'^(?:BEGIN|END) = "(.+)"$', bench_table, re.M)
check("bench_table.py has its two markers", len(markers) == 2)
check(f"the benchmark table's markers are in {page}", all(m in read(page) for m in markers))

sys.exit(1 if failures else 0)
