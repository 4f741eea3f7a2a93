"""A print service that is no print service, on 127.0.0.1, a free port.

Prints the port on the first line of stdout once it listens.

usage: broken_print_service.py MODE
  close    takes each connection and closes it at once
  garbage  reads the request and answers bytes that are no HTTP reply
"""
import socket
import sys

from peer_watchdog import watch_parent


def main():
    mode = sys.argv[1]
    watch_parent()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        if mode == "garbage":
            conn.settimeout(2)
            try:
                conn.recv(65536)
                conn.sendall(b"\x00\xffNOT A PRINT SERVICE\r\n\r\n" + b"\x17" * 64)
            except OSError:
                pass
        conn.close()


if __name__ == "__main__":
    main()
