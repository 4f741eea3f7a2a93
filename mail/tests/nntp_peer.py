"""NNTP peer for the tests: takes posted articles on 127.0.0.1, a free port.

Prints the port on the first line of stdout once it listens. Each posted
article is saved in OUTDIR as N.art (lines as posted, dot-stuffing removed,
CR LF line ends). With --refuse-post, POST is answered 440.

usage: nntp_peer.py OUTDIR [--refuse-post] [--refuse-first N] [--garbage]
                   [--post-reply LINE] [--article-reply LINE]

With --refuse-first N the first N posts are answered 441, later ones taken.
With --post-reply, POST is answered LINE (in place of 340) and every line
that comes after is read as a command. With --article-reply, the article is
read and answered LINE (in place of 240), and nothing is stored. Every
command line the server reads is appended to OUTDIR/commands.txt.
"""
import argparse
import os
import socketserver
import sys

from peer_watchdog import watch_parent


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode("ascii") + b"\r\n")
        self.wfile.flush()

    def handle(self):
        opts = self.server.opts
        self.send("200 peer.test ready, posting allowed")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            with open(os.path.join(opts.outdir, "commands.txt"), "ab") as f:
                f.write(line)
            cmd = line.strip().upper()
            if cmd == b"MODE READER":
                self.send("200 reader mode")
            elif cmd == b"POST":
                if opts.refuse_post:
                    self.send("440 posting not permitted")
                    continue
                if self.server.refused < opts.refuse_first:
                    self.server.refused += 1
                    self.send("441 posting failed, try again")
                    continue
                if opts.garbage:
                    self.send("hello there")
                    continue
                if opts.post_reply:
                    self.send(opts.post_reply)
                    continue
                self.send("340 send article, end with .")
                lines = []
                while True:
                    l = self.rfile.readline()
                    if not l:
                        return
                    if l == b".\r\n":
                        break
                    if l.startswith(b"."):
                        l = l[1:]
                    lines.append(l)
                if opts.article_reply:
                    self.send(opts.article_reply)
                    continue
                self.server.count += 1
                path = os.path.join(opts.outdir, str(self.server.count))
                with open(path + ".tmp", "wb") as f:
                    f.write(b"".join(lines))
                os.rename(path + ".tmp", path + ".art")
                self.send("240 article posted")
            elif cmd == b"QUIT":
                self.send("205 bye")
                return
            else:
                self.send("500 what?")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--refuse-post", action="store_true")
    p.add_argument("--garbage", action="store_true")
    p.add_argument("--refuse-first", type=int, default=0)
    p.add_argument("--post-reply", default="")
    p.add_argument("--article-reply", default="")
    opts = p.parse_args()
    watch_parent()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.opts = opts
    server.count = 0
    server.refused = 0
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
