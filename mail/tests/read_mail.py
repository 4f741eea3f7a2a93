"""Reads a saved message the way a mail reader does and prints what it
shows, one "key=value" line each (UTF-8; line breaks inside a value written
as \\n): decoded headers (each address of To and Cc on a line of its own,
and how many To and Cc fields there are), then for each part its type, file
name, transfer encoding and content (text decoded from its charset;
attachments by size and SHA-256). "defects" lists what the lenient parser
found amiss; "strict" is "ok" when Python's strict policy reads the whole
message, headers included, without complaint, else its complaint; "longest"
is the longest line of the header block.

usage: read_mail.py FILE
"""
import email
import email.policy
import hashlib
import sys


def put(key, value):
    value = str(value).replace("\r\n", "\n").replace("\n", "\\n")
    sys.stdout.write(f"{key}={value}\n")


def strictly(raw):
    """Python's strict reading of everything a reader looks at."""
    try:
        msg = email.message_from_bytes(raw, policy=email.policy.strict)
        for part in msg.walk():
            for name, value in part.items():
                str(value)
            if part.get_content_maintype() == "text":
                part.get_content()
            elif not part.is_multipart():
                part.get_payload(decode=True)
        return "ok"
    except Exception as e:  # the complaint is the result
        return f"{type(e).__name__}: {e}"


with open(sys.argv[1], "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
head = raw.split(b"\r\n\r\n", 1)[0]
put("longest", max(len(line) for line in head.split(b"\r\n")))
for name in ("subject", "from", "reply-to", "newsgroups", "date", "message-id",
             "content-transfer-encoding"):
    if msg[name] is not None:
        put(name, msg[name])
defects = [type(d).__name__ for d in msg.defects]
for name in ("to", "cc"):
    fields = msg.get_all(name, [])
    put(name + "-fields", len(fields))
    for field in fields:
        defects += [type(d).__name__ for d in field.defects]
        for address in field.addresses:
            put(name, address)
put("multipart", msg.is_multipart())
for part in msg.iter_parts():
    put("part", part.get_content_type())
    put("filename", part.get_filename() or "")
    put("part-encoding", part.get("content-transfer-encoding", ""))
    if part.get_content_maintype() == "text":
        put("charset", part.get_content_charset())
        put("text", part.get_content())
    else:
        data = part.get_payload(decode=True)
        put("size", len(data))
        put("sha256", hashlib.sha256(data).hexdigest())
    defects += [type(d).__name__ for d in part.defects]
put("defects", ",".join(defects))
put("strict", strictly(raw))
