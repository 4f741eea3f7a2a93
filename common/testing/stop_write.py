#!/usr/bin/env python3
"""Stops a program's write at a chosen moment, for the tests of what a
write stopped midway leaves.

    stop_write.py --watch DIR --name GLOB [--size N] [--delay S]
                  [--signal SIG] [--then SHELL] [--stdout F] [--stderr F]
                  -- PROGRAM ARGS...

Starts the program, waits until a file whose name matches GLOB is in DIR
(with at least N bytes), waits S seconds more, then stops the program
(SIGSTOP), runs SHELL while it stands still (another program's change, say),
sends SIG and lets it go on. Prints "STATUS CAUGHT": the program's status
(128 + the signal when one ended it) and 1 when the file was still there
when the program was stopped, i.e. the signal came while the write was on
its way; 0 when the program was done with it first.
"""
import argparse
import fnmatch
import os
import signal
import subprocess
import sys
import time


def matching(folder, pattern, size):
    try:
        names = os.listdir(folder)
    except OSError:
        return None
    for name in names:
        if fnmatch.fnmatchcase(name, pattern):
            path = os.path.join(folder, name)
            try:
                if os.stat(path).st_size >= size:
                    return path
            except OSError:
                pass
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--watch", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--size", type=int, default=0)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--signal", default="TERM")
    parser.add_argument("--then", default="")
    parser.add_argument("--stdout", default=os.devnull)
    parser.add_argument("--stderr", default=os.devnull)
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    sig = getattr(signal, "SIG" + args.signal)
    with open(args.stdout, "wb") as out, open(args.stderr, "wb") as err:
        child = subprocess.Popen(program, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
    caught = 0
    deadline = time.monotonic() + args.timeout
    found = None
    while child.poll() is None and time.monotonic() < deadline:
        found = matching(args.watch, args.name, args.size)
        if found:
            break
        time.sleep(0.0002)
    if found and child.poll() is None:
        if args.delay > 0:
            time.sleep(args.delay)
        os.kill(child.pid, signal.SIGSTOP)
        caught = 1 if matching(args.watch, args.name, 0) else 0
        if args.then:
            subprocess.run(args.then, shell=True, check=False)
        os.kill(child.pid, sig)
        os.kill(child.pid, signal.SIGCONT)
    try:
        status = child.wait(timeout=max(1.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        child.kill()
        status = child.wait()
    print(128 - status if status < 0 else status, caught)
    return 0


if __name__ == "__main__":
    sys.exit(main())
