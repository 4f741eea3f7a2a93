"""Reads a saved message the way a mail reader does and prints what it
shows, one "key=value" line each (UTF-8; line breaks inside a value written
as \\n): decoded headers, then for each part its type, file name and content
(text decoded from its charset; attachments by size and SHA-256).

usage: read_mail.py FILE
"""
import email
import email.policy
import hashlib
import sys


def put(key, value):
    value = str(value).replace("\r\n", "\n").replace("\n", "\\n")
    sys.stdout.write(f"{key}={value}\n")


with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for name in ("subject", "from", "reply-to", "newsgroups"):
    if msg[name] is not None:
        put(name, msg[name])
for name in ("to", "cc"):
    for value in msg.get_all(name, []):
        put(name, value)
put("multipart", msg.is_multipart())
defects = [type(d).__name__ for d in msg.defects]
for part in msg.iter_parts():
    put("part", part.get_content_type())
    put("filename", part.get_filename() or "")
    if part.get_content_maintype() == "text":
        put("charset", part.get_content_charset())
        put("text", part.get_content())
    else:
        data = part.get_payload(decode=True)
        put("size", len(data))
        put("sha256", hashlib.sha256(data).hexdigest())
    defects += [type(d).__name__ for d in part.defects]
put("defects", ",".join(defects))
