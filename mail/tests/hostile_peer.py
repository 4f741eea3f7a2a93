"""A hostile SMTP or NNTP server for the tests, on 127.0.0.1, a free port.

Prints the port on the first line of stdout once it listens. It misbehaves
in one way (the mode), then, when the client is still there, acts as a
minimal well-behaved server, so a client that does not defend itself
finishes "successfully" instead of hanging the test. Every misbehaviour is
bounded by --bytes, so a test without the defences still ends.

usage: hostile_peer.py PROTOCOL MODE [--bytes N] [--interval SECONDS]
                       [--transcript FILE] [--mark FILE]

PROTOCOL: smtp or nntp. MODE:
  continuation  the greeting is endless continuation lines ("220-...")
                (SMTP only), N bytes of them, then the last line
  long-line     the greeting is one line of N bytes, then CR LF
  drip          the greeting comes one byte every SECONDS
  long-refusal  a normal greeting; MAIL FROM (SMTP) or POST (NNTP) is
                refused with N bytes of text holding control characters
  refuse-greeting  the greeting is a refusal ("554" or "502"); whatever the
                client sends next is answered as usual
  close-after-data  the message is taken ("250" to its end, or "240" to a
                post), then the connection is closed without an answer
                to QUIT
  bare-lf       every reply line ends in LF alone, without CR
  slow-answers  the answers to DATA and to the message's end come after
                SECONDS each, and the goodbye to QUIT after 5 s once a
                message was taken; with --mark, "data" and "end" are
                appended to FILE as DATA and the message's end arrive

--transcript appends every byte the clients send to FILE.
"""
import argparse
import socketserver
import sys
import time

from peer_watchdog import watch_parent

FILLER = b"x" * 70


class Recorder:
    """A reader that appends each line it reads to a file."""

    def __init__(self, rfile, path):
        self.rfile = rfile
        self.path = path

    def readline(self):
        line = self.rfile.readline()
        with open(self.path, "ab") as f:
            f.write(line)
        return line

    def close(self):
        self.rfile.close()


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        if self.server.opts.transcript:
            self.rfile = Recorder(self.rfile, self.server.opts.transcript)

    def send(self, data):
        if self.server.opts.mode == "bare-lf":
            data = data.replace(b"\r\n", b"\n")
        self.wfile.write(data)
        self.wfile.flush()

    def greet(self, code):
        opts = self.server.opts
        if opts.mode == "continuation":
            sent = 0
            line = code + b"-" + FILLER + b"\r\n"
            while sent < opts.bytes:
                self.send(line * 64)
                sent += len(line) * 64
            self.send(code + b" ready\r\n")
        elif opts.mode == "long-line":
            self.send(code + b" ")
            for _ in range(opts.bytes // 65536):
                self.send(b"y" * 65536)
            self.send(b"\r\n")
        elif opts.mode == "drip":
            for byte in code + b" ready\r\n":
                self.send(bytes([byte]))
                time.sleep(opts.interval)
        elif opts.mode == "refuse-greeting":
            refused = b"554" if code == b"220" else b"502"
            self.send(refused + b" no service here\r\n")
        else:
            self.send(code + b" ready\r\n")

    def slowly(self, step):
        """In slow-answers mode: notes the step, then waits before the answer."""
        opts = self.server.opts
        if opts.mode != "slow-answers":
            return
        if opts.mark:
            with open(opts.mark, "a") as f:
                f.write(step + "\n")
        time.sleep(opts.interval)

    def refusal(self, code):
        # Long text with a terminal escape and a bell in it.
        body = b"no \x1b[31mway\x07 " + b"z" * self.server.opts.bytes
        return code + b" " + body + b"\r\nsecond line\r\n"

    def handle(self):
        try:
            if self.server.opts.protocol == "smtp":
                self.smtp()
            else:
                self.nntp()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def smtp(self):
        self.took = False
        self.greet(b"220")
        refuse = self.server.opts.mode == "long-refusal"
        while True:
            line = self.rfile.readline()
            if not line:
                return
            cmd = line.strip().upper()
            if cmd.startswith(b"MAIL") and refuse:
                self.send(self.refusal(b"550"))
            elif cmd == b"DATA":
                self.slowly("data")
                self.send(b"354 go on\r\n")
                while (line := self.rfile.readline()) != b".\r\n":
                    if not line:
                        return
                self.slowly("end")
                self.send(b"250 taken\r\n")
                self.took = True
                if self.server.opts.mode == "close-after-data":
                    return
            elif cmd == b"QUIT":
                if self.server.opts.mode == "slow-answers" and self.took:
                    time.sleep(5)
                self.send(b"221 bye\r\n")
                return
            else:
                self.send(b"250 ok\r\n")

    def nntp(self):
        self.greet(b"200")
        refuse = self.server.opts.mode == "long-refusal"
        while True:
            line = self.rfile.readline()
            if not line:
                return
            cmd = line.strip().upper()
            if cmd == b"POST" and refuse:
                self.send(self.refusal(b"440"))
            elif cmd == b"POST":
                self.send(b"340 send it\r\n")
                while self.rfile.readline() not in (b".\r\n", b""):
                    pass
                self.send(b"240 posted\r\n")
                if self.server.opts.mode == "close-after-data":
                    return
            elif cmd == b"QUIT":
                self.send(b"205 bye\r\n")
                return
            else:
                self.send(b"200 ok\r\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("protocol", choices=["smtp", "nntp"])
    p.add_argument("mode", choices=["continuation", "long-line", "drip", "long-refusal",
                                    "refuse-greeting", "close-after-data", "bare-lf", "slow-answers"])
    p.add_argument("--bytes", type=int, default=2 * 1024 * 1024)
    p.add_argument("--interval", type=float, default=0.1)
    p.add_argument("--transcript", default="")
    p.add_argument("--mark", default="")
    opts = p.parse_args()
    watch_parent()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    socketserver.ThreadingTCPServer.daemon_threads = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.opts = opts
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
