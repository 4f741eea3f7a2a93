"""SMTP peer for the tests: aiosmtpd on 127.0.0.1, a free port.

Prints the port on the first line of stdout once it listens. Every message
it accepts is saved in OUTDIR as N.eml (the data as received, dots removed)
and N.json (envelope sender and recipients).

usage: smtp_peer.py OUTDIR [--refuse TEXT] [--size BYTES] [--discard]
                    [--transcript FILE] [--port PORT]

With --discard nothing is saved (for benchmarks). --transcript appends every
byte the clients send, commands and data as they came over the wire.
--port listens on that port instead of a free one (and fails when it is
taken).
"""
import argparse
import asyncio
import json
import os
import sys

from peer_watchdog import watch_parent

from aiosmtpd.smtp import SMTP


class Saver:
    def __init__(self, outdir, refuse, discard):
        self.outdir = outdir
        self.refuse = refuse
        self.discard = discard
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and self.refuse in address:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.discard:
            return "250 Message accepted for delivery"
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


class RecordingSMTP(SMTP):
    """aiosmtpd's server that also keeps the raw bytes it receives."""

    transcript = None

    def data_received(self, data):
        if self.transcript:
            with open(self.transcript, "ab") as f:
                f.write(data)
        super().data_received(data)


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--refuse", default="")
    p.add_argument("--size", type=int, default=0)
    p.add_argument("--discard", action="store_true")
    p.add_argument("--transcript", default="")
    p.add_argument("--port", type=int, default=0)
    a = p.parse_args()
    watch_parent()
    handler = Saver(a.outdir, a.refuse, a.discard)
    RecordingSMTP.transcript = a.transcript
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: RecordingSMTP(handler, data_size_limit=a.size or None, hostname="peer.test"),
        host="127.0.0.1", port=a.port)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
