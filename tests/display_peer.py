"""X displays on 127.0.0.1 that no program can use, for the no-display test.

Prints two display numbers on one line: the first is a listener on TCP port
6000 + n that accepts every connection and never answers (a forwarded display
whose ssh session went stale); on the second's port nobody listens. Runs until
its test ends.
"""
import os
import socket
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common", "testing"))
import peer_watchdog  # noqa: E402


def listens(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def main():
    peer_watchdog.watch_parent()
    start = 300 + os.getpid() % 400
    silent = None
    for n in range(start, 1000):
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", 6000 + n))
        except OSError:
            s.close()
            continue
        s.listen(64)
        silent = (n, s)
        break
    nobody = next(n for n in range(start + 1, 1000)
                  if not listens(6000 + n) and not os.path.exists("/tmp/.X11-unix/X%d" % n))
    print(silent[0], nobody, flush=True)
    held = []
    while True:
        connection, _ = silent[1].accept()
        held.append(connection)


if __name__ == "__main__":
    main()
