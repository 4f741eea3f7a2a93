#!/usr/bin/env python3
"""Writes the page-frame pictures that outbox.ini lists: placeable Windows
metafiles of lines only, so that a frame drawn over a page hides nothing of
its text. Each is a border of its own kind on a letter-sized frame of 1000
units an inch; the print program stretches it to the paper less its insets.

Usage: make_frames.py OUTPUT_FOLDER
"""
import os
import struct
import sys

WIDTH, HEIGHT = 8500, 11000  # units; 1000 an inch


def record(function, words):
    return struct.pack('<IH', 3 + len(words), function) + struct.pack('<%dh' % len(words), *words)


def pen(width):
    # META_CREATEPENINDIRECT: solid style, width, black
    return struct.pack('<IHHhhI', 8, 0x02FA, 0, width, 0, 0)


def select(index):
    return record(0x012D, [index])


def delete(index):
    return record(0x01F0, [index])


def rectangle(inset):
    l, t, r, b = inset, inset, WIDTH - inset, HEIGHT - inset
    points = [l, t, r, t, r, b, l, b, l, t]
    return record(0x0325, [5] + points)


def metafile(body, objects):
    body += record(0x0000, [])
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, objects, 0, 0)
    # The largest record, in words.
    at, largest = 0, 0
    while at < len(body):
        size = struct.unpack_from('<I', body, at)[0]
        largest = max(largest, size)
        at += 2 * size
    header = header[:12] + struct.pack('<I', largest) + header[16:]
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, WIDTH, HEIGHT, 1000, 0)
    checksum = 0
    for (word,) in struct.iter_unpack('<H', placeable):
        checksum ^= word
    return placeable + struct.pack('<H', checksum) + header + body


def frame(lines):
    """lines: (inset, pen width) pairs, each a rectangle."""
    body = b''
    for inset, width in lines:
        body += pen(width) + select(0) + rectangle(inset) + delete(0)
    return metafile(body, 1)


FRAMES = {
    'frame1.wmf': [(40, 10)],             # a thin line
    'frame2.wmf': [(40, 10), (120, 10)],  # a double line
    'frame3.wmf': [(60, 60)],             # a thick line
    'frame4.wmf': [(40, 30), (120, 10)],  # thick and thin
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, lines in FRAMES.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(frame(lines))


if __name__ == '__main__':
    main()
