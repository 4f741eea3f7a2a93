"""Prints the SHA-256 of a file (hex). usage: sha256.py FILE"""
import hashlib
import sys

h = hashlib.sha256()
with open(sys.argv[1], "rb") as f:
    for block in iter(lambda: f.read(1 << 20), b""):
        h.update(block)
print(h.hexdigest())
