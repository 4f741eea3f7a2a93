"""An FTP peer that fails in chosen ways: pyftpdlib on 127.0.0.1, a free port.

usage: faulty_ftp_peer.py ROOT USER PASSWORD MODE[,MODE...]

The user logs in with ROOT as the home folder and every permission. MODE:
  cut-stor=N   the data connection of a STOR is closed after N bytes (426)
  full-stor=N  a STOR is answered 552 after N bytes (the disk is full)
  no-size      SIZE is not answered (502)
  cut-retr=N   a RETR sends only the first N bytes, then says 226
  no-rename    RNFR is not answered (502)
Prints the port on the first line of stdout once it listens, and ends when
the test that started it is gone.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer
from peer_watchdog import watch_parent

MODES = {}


class FaultyDTP(DTPHandler):
    def handle_read(self):
        super().handle_read()
        for mode, reply in (("cut-stor", "426 Connection closed; transfer aborted."),
                            ("full-stor", "552 Requested file action aborted: exceeded storage.")):
            limit = MODES.get(mode)
            if (self.receive and limit is not None and self.tot_bytes_received >= limit
                    and not self._closed):
                self._resp = (reply, logging.debug)
                self.close()
                return

    handle_read_event = handle_read


class FaultyFTP(FTPHandler):
    dtp_handler = FaultyDTP
    cut_folder = None  # beside ROOT, so that the test's folder holds it

    def ftp_SIZE(self, path):
        if "no-size" in MODES:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_SIZE(path)

    def ftp_RNFR(self, path):
        if "no-rename" in MODES:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_RNFR(path)

    def ftp_RETR(self, file):
        limit = MODES.get("cut-retr")
        if limit is None:
            return super().ftp_RETR(file)
        with open(file, "rb") as f:
            head = f.read(limit)
        cut = os.path.join(self.cut_folder, os.path.basename(file))
        with open(cut, "wb") as f:
            f.write(head)
        return super().ftp_RETR(cut)


def main():
    root, user, password, modes = sys.argv[1:5]
    for mode in modes.split(","):
        name, _, value = mode.partition("=")
        MODES[name] = int(value) if value else True
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    FaultyFTP.authorizer = authorizer
    FaultyFTP.passive_ports = None
    FaultyFTP.auth_failed_timeout = 0
    FaultyFTP.cut_folder = os.path.join(os.path.dirname(os.path.abspath(root)), "faulty-cut")
    os.makedirs(FaultyFTP.cut_folder, exist_ok=True)
    server = FTPServer(("127.0.0.1", 0), FaultyFTP)
    print(server.address[1], flush=True)
    watch_parent()
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
