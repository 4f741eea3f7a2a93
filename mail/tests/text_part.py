"""Reads a saved message the way a mail reader does and writes the bytes of
its first text part, decoded from its transfer encoding (7bit, 8bit,
quoted-printable or base64) but not from its charset, to stdout.

usage: text_part.py FILE
"""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for part in msg.walk():
    if part.get_content_maintype() == "text":
        sys.stdout.buffer.write(part.get_payload(decode=True))
        break
