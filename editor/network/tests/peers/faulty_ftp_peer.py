"""An FTP peer that fails in chosen ways: pyftpdlib on 127.0.0.1, a free port.

usage: faulty_ftp_peer.py ROOT USER PASSWORD MODE[,MODE...]

The user logs in with ROOT as the home folder and every permission. MODE:
  cut-stor=N   the data connection of a STOR is closed after N bytes (426)
  full-stor=N  a STOR is answered 552 after N bytes (the disk is full)
  no-size      SIZE is not answered (502)
  cut-retr=N   a RETR sends only the first N bytes, then says 226
  keep-stor=N  a STOR keeps only the first N bytes, ends the data connection
               and says 226
  size-once=N  the first SIZE answers N, later ones the file's size
  announce=N   the 150 (or 125) reply of a RETR says "(N bytes)"
  hide-listing a LIST shows an empty folder
  fail-listing a LIST is refused (550)
  no-rename    RNFR is not answered (502)
  no-rnto      RNTO is refused (550), nothing renamed
  rnto-lies    RNTO is answered 250, nothing renamed
  rnto-550     RNTO renames, then answers 550
  rnto-silent  RNTO renames and never answers
  no-dele      DELE is refused (550)
  dele-lies    DELE is answered 250, nothing deleted
  refuse-stor  STOR is refused (553) before anything is made
  drop-stor    a STOR is taken (226), then the file is thrown away
  retr-451     a RETR sends the whole file, then says 451
  busy-listing a LIST is answered "450 busy"
  mkd-lies     MKD is answered 257, nothing made
  mkd-550      MKD makes the folder, then answers 550
  rmd-lies     RMD is answered 250, nothing removed
  rmd-550      RMD removes the folder, then answers 550
  dele-550     DELE deletes the file, then answers 550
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
        keep = MODES.get("keep-stor")
        if self.receive and keep is not None and self.tot_bytes_received >= keep and not self._closed:
            # What came past the cut is dropped: the server holds only the
            # first bytes and says the transfer is complete.
            self.file_obj.flush()
            self.file_obj.truncate(keep)
            self._resp = ("226 Transfer complete.", logging.debug)
            self.transfer_finished = True
            self.close()
            return
        for mode, reply in (("cut-stor", "426 Connection closed; transfer aborted."),
                            ("full-stor", "552 Requested file action aborted: exceeded storage.")):
            limit = MODES.get(mode)
            if (self.receive and limit is not None and self.tot_bytes_received >= limit
                    and not self._closed):
                self._resp = (reply, logging.debug)
                self.close()
                return

    handle_read_event = handle_read

    def close(self):
        if ("retr-451" in MODES and not self.receive and self._resp and self._resp[0].startswith("226")):
            self._resp = ("451 Local error in processing.", logging.debug)
        super().close()


class FaultyFTP(FTPHandler):
    dtp_handler = FaultyDTP
    cut_folder = None  # beside ROOT, so that the test's folder holds it
    empty_folder = None
    sizes_asked = 0
    in_retr = False

    def respond(self, resp, logfun=logging.debug):
        announce = MODES.get("announce")
        if announce is not None and self.in_retr and resp[:3] in ("150", "125"):
            resp = "%s Opening BINARY mode data connection (%d bytes)." % (resp[:3], announce)
        return super().respond(resp, logfun)

    def ftp_SIZE(self, path):
        if "no-size" in MODES:
            self.respond("502 Command not implemented.")
            return
        FaultyFTP.sizes_asked += 1
        once = MODES.get("size-once")
        if once is not None and FaultyFTP.sizes_asked == 1:
            self.respond("213 %d" % once)
            return
        return super().ftp_SIZE(path)

    def ftp_LIST(self, path):
        if "busy-listing" in MODES:
            self.respond("450 busy")
            return
        if "fail-listing" in MODES:
            self.respond("550 Cannot list.")
            return
        if "hide-listing" in MODES:
            return super().ftp_LIST(self.empty_folder)
        return super().ftp_LIST(path)

    def ftp_RNTO(self, path):
        source, self._rnfr = self._rnfr, None
        if source is None or not any(m in MODES for m in ("no-rnto", "rnto-lies", "rnto-550", "rnto-silent")):
            self._rnfr = source
            return super().ftp_RNTO(path)
        if "no-rnto" in MODES:
            self.respond("550 Rename refused.")
        elif "rnto-lies" in MODES:
            self.respond("250 Renaming ok.")
        else:
            os.rename(source, path)
            if "rnto-550" in MODES:
                self.respond("550 Rename failed.")

    def ftp_DELE(self, path):
        if "no-dele" in MODES:
            self.respond("550 Delete refused.")
            return
        if "dele-lies" in MODES:
            self.respond("250 File removed.")
            return
        if "dele-550" in MODES:
            os.remove(path)
            self.respond("550 Delete failed.")
            return
        return super().ftp_DELE(path)

    def ftp_MKD(self, path):
        if "mkd-lies" in MODES:
            self.respond('257 "%s" directory created.' % self.fs.fs2ftp(path))
            return
        if "mkd-550" in MODES:
            os.mkdir(path)
            self.respond("550 Cannot create.")
            return
        return super().ftp_MKD(path)

    def ftp_RMD(self, path):
        if "rmd-lies" in MODES:
            self.respond("250 Directory removed.")
            return
        if "rmd-550" in MODES:
            os.rmdir(path)
            self.respond("550 Cannot remove.")
            return
        return super().ftp_RMD(path)

    def on_file_received(self, file):
        if "drop-stor" in MODES:
            os.remove(file)

    def ftp_STOR(self, file, mode="w"):
        if "refuse-stor" in MODES:
            self.respond("553 Not allowed here.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_RNFR(self, path):
        if "no-rename" in MODES:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_RNFR(path)

    def ftp_RETR(self, file):
        limit = MODES.get("cut-retr")
        if limit is not None:
            with open(file, "rb") as f:
                head = f.read(limit)
            file = os.path.join(self.cut_folder, os.path.basename(file))
            with open(file, "wb") as f:
                f.write(head)
        self.in_retr = True
        try:
            return super().ftp_RETR(file)
        finally:
            self.in_retr = False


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
    FaultyFTP.empty_folder = os.path.join(os.path.dirname(os.path.abspath(root)), "faulty-empty")
    os.makedirs(FaultyFTP.empty_folder, exist_ok=True)
    server = FTPServer(("127.0.0.1", 0), FaultyFTP)
    print(server.address[1], flush=True)
    watch_parent()
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
