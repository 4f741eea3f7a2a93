"""HTTP peer for the tests: python's http.server on 127.0.0.1, a free port.

usage: http_peer.py ROOT [ADDRESS]

Serves the files of ROOT on ADDRESS (127.0.0.1 unless given), and besides:
  /redirect/NAME  302 to /NAME
  /goto/URL       302 to URL (the rest of the path, as given)
  /gzip           16 MB of zeros, sent gzip-compressed and chunked
  /partial        206 with the first 1000 of 30000 bytes, asked or not
  /trickle        a body dripped at 1500 bytes a second, never ending
  /missing        404
  /stall          the headers of a long body, then silence
  /cut            a body shorter than its Content-Length, then the end
  /endless        a body without a length that never ends
  /drip           a body dripped at 4 bytes a second
  /huge           a Content-Length of 10 GB, then a little of the body
  /status/NNN     a final answer NNN (304, 204, ...) with "not the file"
                  as its body where the status may have one
  /nowhere        301 without a Location, a 9-byte error page as its body
  /loop           302 to itself, without end
  /http09         an answer without a status line ("HTTP/0.9")
  /httx           an answer whose first line is "HTTX/9 abc"
  /raw/NAME       one of the answers of RAW below as it stands, then the end
                  (answers cut inside their headers, an interim answer
                  alone, a whole empty answer)
  /coded/CODING   ROOT/hello.txt sent with "Content-Encoding: CODING"
                  (gzip, deflate, br, compress), whether the request asked
                  for it or not; bad-gzip is "gzip" over bytes that are
                  none; asked is gzip when the request's Accept-Encoding
                  names it, else "no coding was asked for"
  /               404 (no folder listing)
Prints the port on the first line of stdout once it listens, and ends when
the test that started it is gone.
"""
import functools
import gzip
import http.server
import os
import sys
import time
import zlib
from peer_watchdog import watch_parent

RAW = {
    "cut-headers": b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
    "cut-name": b"HTTP/1.1 200 OK\r\nContent-Ty",
    "cut-status": b"HTTP/1.1 200 OK\r\n",
    "cut-in-status": b"HTTP/1.1 20",
    "interim": b"HTTP/1.1 100 Continue\r\n\r\nhello web\r\n",
    "empty": b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
}


def brotli_stored(data):
    """A brotli stream holding data uncompressed (one stored meta-block):
    window bits 0, ISLAST 0, four nibbles of length, ISUNCOMPRESSED 1, the
    bytes, then an empty last meta-block."""
    bits = value = 0
    for field, width in ((0, 1), (0, 1), (0, 2), (len(data) - 1, 16), (1, 1)):
        value |= field << bits
        bits += width
    return value.to_bytes((bits + 7) // 8, "little") + data + b"\x03"


CODERS = {
    "gzip": gzip.compress,
    "deflate": zlib.compress,
    "br": brotli_stored,
    "compress": lambda data: b"\x1f\x9d\x90" + data,
    "bad-gzip": lambda data: b"this is no gzip stream",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/":
            self.send_error(404)
        elif self.path.startswith("/raw/"):
            self.wfile.write(RAW[self.path[len("/raw/"):]])
            self.close_connection = True
        elif self.path.startswith("/coded/"):
            coding = self.path[len("/coded/"):]
            with open(os.path.join(self.directory, "hello.txt"), "rb") as f:
                body = f.read()
            if coding == "asked":
                if "gzip" in self.headers.get("Accept-Encoding", ""):
                    coding = "gzip"
                else:
                    coding, body = "identity", b"no coding was asked for\r\n"
            if coding != "identity":
                body = CODERS[coding](body)
            self.send_response(200)
            self.send_header("Content-Encoding", "gzip" if coding == "bad-gzip" else coding)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/" + self.path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path.startswith("/goto/"):
            self.send_response(302)
            self.send_header("Location", self.path[len("/goto/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/gzip":
            body = gzip.compress(bytes(16 << 20))
            self.protocol_version = "HTTP/1.1"
            self.close_connection = True
            self.send_response(200)
            self.send_header("Transfer-Encoding", "gzip, chunked")
            self.end_headers()
            for i in range(0, len(body), 4096):
                piece = body[i:i + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif self.path == "/partial":
            self.send_response(206)
            self.send_header("Content-Range", "bytes 0-999/30000")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"p" * 1000)
        elif self.path == "/missing":
            self.send_error(404)
        elif self.path.startswith("/status/"):
            code = int(self.path[len("/status/"):])
            body = b"" if code in (204, 304) else b"not the file"
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/nowhere":
            self.send_response(301)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"errorpage")
        elif self.path == "/loop":
            self.send_response(302)
            self.send_header("Location", "/loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path in ("/http09", "/httx"):
            self.wfile.write(b"hello there\r\n" if self.path == "/http09" else b"HTTX/9 abc\r\n\r\nbody")
            self.close_connection = True
        elif self.path in ("/stall", "/cut"):
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            if self.path == "/stall":
                self.wfile.flush()
                time.sleep(30)
            else:
                self.wfile.write(b"partial")
                self.wfile.flush()
            self.close_connection = True
        elif self.path == "/trickle":
            self.send_response(200)
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"t" * 150)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
            self.close_connection = True
        elif self.path in ("/endless", "/drip", "/huge"):
            self.send_response(200)
            if self.path == "/huge":
                self.send_header("Content-Length", str(10 << 30))
            self.end_headers()
            try:
                if self.path == "/drip":
                    while True:
                        self.wfile.write(b"drip")
                        self.wfile.flush()
                        time.sleep(1)
                else:
                    block = b"x" * 65536
                    while True:
                        self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
        else:
            super().do_GET()


def main():
    root = sys.argv[1]
    address = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"
    handler = functools.partial(Handler, directory=root)
    server = http.server.ThreadingHTTPServer((address, 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    watch_parent()
    server.serve_forever(poll_interval=0.5)


if __name__ == "__main__":
    main()
