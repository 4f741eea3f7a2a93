"""SMTP peer for the tests: aiosmtpd on 127.0.0.1, a free port.

Prints the port on the first line of stdout once it listens. Every message
it accepts is saved in OUTDIR as N.eml (the data as received, dots removed)
and N.json (envelope sender and recipients).

usage: smtp_peer.py OUTDIR [--refuse TEXT] [--busy TEXT] [--size BYTES]
                    [--discard] [--transcript FILE] [--port PORT] [--strict]
                    [--no-8bitmime] [--no-ehlo]

--refuse answers RCPT for an address holding TEXT "550 5.1.1 No such user
here", --busy "451 4.2.0 mailbox busy". With --discard nothing is saved (for
benchmarks). --transcript appends every byte the clients send, commands and
data as they came over the wire. --port listens on that port instead of a
free one (and fails when it is taken).

As a strict server (--strict) it refuses "MAIL FROM: <a>" and "RCPT TO: <a>"
(a blank before "<") and a message with 8-bit bytes unless 8BITMIME was
offered and BODY=8BITMIME declared. --no-8bitmime leaves 8BITMIME out of
the EHLO reply; --no-ehlo refuses EHLO as an old server does (502), so that
only HELO works.
"""
import argparse
import asyncio
import json
import os
import sys

from peer_watchdog import watch_parent

from aiosmtpd.smtp import SMTP


class Saver:
    def __init__(self, opts):
        self.opts = opts
        self.outdir = opts.outdir
        self.discard = opts.discard
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        if self.opts.no_ehlo:
            return ["502 5.5.2 Error: command not recognized"]
        session.host_name = hostname
        if self.opts.no_8bitmime:
            responses = [r for r in responses if r[4:].upper() != "8BITMIME"]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.opts.refuse and self.opts.refuse in address:
            return "550 5.1.1 No such user here"
        if self.opts.busy and self.opts.busy in address:
            return "451 4.2.0 mailbox busy"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content
        if self.opts.strict and any(b >= 0x80 for b in content):
            declared = "BODY=8BITMIME" in envelope.mail_options
            if not (session.extended_smtp and not self.opts.no_8bitmime and declared):
                return "554 5.6.1 8-bit data not declared with BODY=8BITMIME"
        self.count += 1
        if self.discard:
            return "250 Message accepted for delivery"
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "mail_options": envelope.mail_options}, f)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


class RecordingSMTP(SMTP):
    """aiosmtpd's server that also keeps the raw bytes it receives."""

    transcript = None
    strict = False

    def data_received(self, data):
        if self.transcript:
            with open(self.transcript, "ab") as f:
                f.write(data)
        super().data_received(data)

    async def refuse_blank(self, keyword, arg):
        # RFC 5321 4.1.2: no blank between the colon and the path.
        if self.strict and arg and arg[:len(keyword)].upper() == keyword and \
                arg[len(keyword):len(keyword) + 1] in (" ", "\t"):
            await self.push("501 5.5.4 Syntax: %s<address>" % keyword)
            return True
        return False

    async def smtp_MAIL(self, arg):
        if not await self.refuse_blank("FROM:", arg):
            await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        if not await self.refuse_blank("TO:", arg):
            await super().smtp_RCPT(arg)


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--refuse", default="")
    p.add_argument("--busy", default="")
    p.add_argument("--size", type=int, default=0)
    p.add_argument("--discard", action="store_true")
    p.add_argument("--transcript", default="")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--strict", action="store_true")
    p.add_argument("--no-8bitmime", action="store_true")
    p.add_argument("--no-ehlo", action="store_true")
    a = p.parse_args()
    watch_parent()
    handler = Saver(a)
    RecordingSMTP.transcript = a.transcript
    RecordingSMTP.strict = a.strict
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
