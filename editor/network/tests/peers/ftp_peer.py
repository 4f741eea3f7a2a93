"""FTP peer for the tests: pyftpdlib on 127.0.0.1, a free port.

usage: ftp_peer.py ROOT USER PASSWORD

The user logs in with ROOT as the home folder and every permission.
Prints the port on the first line of stdout once it listens, and ends when
the test that started it is gone.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
from peer_watchdog import watch_parent


def main():
    root, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    # A refused login answers at once instead of after the usual pause.
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    watch_parent()
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
