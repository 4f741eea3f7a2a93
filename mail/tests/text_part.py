"""Reads a saved message the way a mail reader does and writes the bytes of
its first text part, decoded from its transfer encoding (7bit, 8bit,
quoted-printable or base64) but not from its charset, to stdout; with
"subject", the bytes of the Subject field decoded from its encoded words
(RFC 2047) but not from their charset.

usage: text_part.py FILE [subject]
"""
import email
import email.header
import email.policy
import sys

if len(sys.argv) > 2 and sys.argv[2] == "subject":
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    for chunk, _ in email.header.decode_header(msg["subject"]):
        sys.stdout.buffer.write(chunk if isinstance(chunk, bytes) else chunk.encode("ascii"))
    sys.exit(0)
with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for part in msg.walk():
    if part.get_content_maintype() == "text":
        sys.stdout.buffer.write(part.get_payload(decode=True))
        break
