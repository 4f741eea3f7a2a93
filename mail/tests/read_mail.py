"""Reads a saved message the way a mail reader does and prints what it shows
as JSON (UTF-8): decoded headers, and for each part its type, file name and
content (text decoded from its charset, attachments as hex).

usage: read_mail.py FILE
"""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
out = {
    "subject": str(msg["subject"]),
    "from": str(msg["from"]),
    "to": [str(a) for a in msg.get_all("to", [])],
    "cc": [str(a) for a in msg.get_all("cc", [])],
    "newsgroups": str(msg.get("newsgroups", "")),
    "multipart": msg.is_multipart(),
    "defects": [type(d).__name__ for d in msg.defects],
    "parts": [],
}
for part in msg.iter_parts():
    entry = {"type": part.get_content_type(), "filename": part.get_filename() or ""}
    if part.get_content_maintype() == "text":
        entry["text"] = part.get_content()
    else:
        entry["hex"] = part.get_payload(decode=True).hex()
    entry["defects"] = [type(d).__name__ for d in part.defects]
    out["parts"].append(entry)
json.dump(out, sys.stdout, ensure_ascii=False)
