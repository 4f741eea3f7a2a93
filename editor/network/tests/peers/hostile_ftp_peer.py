"""A hostile FTP server for the tests, on 127.0.0.1, a free port.

usage: hostile_ftp_peer.py MODE

Any user and password log in; the home folder is "/". MODE says how it
turns on the client:
  endless-listing  a LIST whose data never ends (fast)
  drip-listing     a LIST dripped at 2 bytes a second
  drip-reply       the reply to LIST's folder change dripped on the control
                   connection, 2 bytes a second, never ending
  endless-file     a RETR whose data never ends (fast)
  huge-file        a RETR announced as 5 GB in its 150 reply, then endless
  drip-file        a RETR dripped at 2 bytes a second
  trickle-file     a RETR trickled at 1500 bytes a second, above any
                   low-speed floor, never ending
  endless-213      SIZE is answered with "213-" continuation lines that
                   never end
  cr-name          LIST shows a file "a\rb.txt" (a CR in its name) and a
                   file "a"; RETR of "a" sends "wrong file"
  421-greeting     the greeting is "421 Too many users", then the end
  421-command      after the login, the first CWD is answered "421 Idle
                   too long", then the end
Prints the port on the first line of stdout once it listens, and ends when
the test that started it is gone.
"""
import socket
import sys
import threading
import time

from peer_watchdog import watch_parent


def serve(conn, mode):
    f = conn.makefile("rb")

    def say(text):
        conn.sendall((text + "\r\n").encode())

    if mode == "421-greeting":
        say("421 Too many users")
        return
    say("220 hostile")
    data_listener = None
    while True:
        line = f.readline()
        if not line:
            return
        word = line.decode("latin-1").strip().split(" ", 1)
        cmd = word[0].upper()
        if cmd == "USER":
            say("331 password")
        elif cmd == "PASS":
            say("230 in")
        elif cmd == "PWD":
            say('257 "/"')
        elif cmd == "CWD" and mode == "421-command":
            say("421 Idle too long")
            return
        elif cmd == "CWD":
            if mode == "drip-reply":
                while True:
                    conn.sendall(b"2")
                    time.sleep(0.5)
            say("250 ok")
        elif cmd in ("TYPE", "MODE", "STRU"):
            say("200 ok")
        elif cmd == "EPSV":
            data_listener = socket.socket()
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            say("229 Entering Extended Passive Mode (|||%d|)" % data_listener.getsockname()[1])
        elif cmd == "PASV":
            data_listener = socket.socket()
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            port = data_listener.getsockname()[1]
            say("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
        elif cmd == "SIZE" and mode == "endless-213":
            try:
                while True:
                    conn.sendall(b"213-" + b"9" * 60 + b"\r\n")
            except OSError:
                return
        elif cmd == "SIZE" and mode == "cr-name":
            say("213 10" if word[1:] == ["a"] else "550 no such file")
        elif cmd in ("LIST", "NLST") and mode == "cr-name":
            say("150 here it comes")
            data, _ = data_listener.accept()
            data.sendall(b"-rw-r--r--   1 u g     5 Mar  4  2021 a\rb.txt\r\n"
                         b"-rw-r--r--   1 u g    10 Mar  4  2021 a\r\n")
            data.close()
            say("226 done")
        elif cmd == "RETR" and mode == "cr-name":
            say("150 here it comes")
            data, _ = data_listener.accept()
            if word[1:] == ["a"]:
                data.sendall(b"wrong file")
            data.close()
            say("226 done")
        elif cmd in ("LIST", "NLST"):
            say("150 here it comes")
            data, _ = data_listener.accept()
            entry = b"-rw-r--r--   1 u g     5 Mar  4  2021 file.txt\r\n"
            try:
                if mode == "endless-listing":
                    block = entry * 4096
                    while True:
                        data.sendall(block)
                else:
                    while True:
                        for i in range(0, len(entry), 2):
                            data.sendall(entry[i:i + 2])
                            time.sleep(1)
            except OSError:
                data.close()
                return
        elif cmd == "RETR":
            size = " (5000000000 bytes)" if mode == "huge-file" else ""
            say("150 here it comes" + size)
            data, _ = data_listener.accept()
            try:
                if mode == "drip-file":
                    while True:
                        data.sendall(b"xy")
                        time.sleep(1)
                elif mode == "trickle-file":
                    while True:
                        data.sendall(b"t" * 150)
                        time.sleep(0.1)
                else:
                    block = b"x" * 65536
                    while True:
                        data.sendall(block)
            except OSError:
                data.close()
                return
        elif cmd == "QUIT":
            say("221 bye")
            return
        else:
            say("502 no")


def main():
    mode = sys.argv[1]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    watch_parent()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=lambda c=conn: serve_quietly(c, mode), daemon=True).start()


def serve_quietly(conn, mode):
    try:
        serve(conn, mode)
    except OSError:
        pass
    finally:
        conn.close()


if __name__ == "__main__":
    main()
