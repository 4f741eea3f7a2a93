#!/usr/bin/env python3
"""Draws the editor's fallback toolbar pictures: a strip of 44 pictures of
16 x 16 pixels (toolbar.png), picture n at x = 16 n. Every picture is made
here from lines, boxes and dots; nothing is copied from anywhere.

Usage: make_toolbar_icons.py OUTPUT.png
"""
import struct
import sys
import zlib

SIZE = 16
COUNT = 44

BLACK = (0, 0, 0, 255)
GREY = (128, 128, 128, 255)
LIGHT = (200, 200, 200, 255)
WHITE = (255, 255, 255, 255)
BLUE = (30, 80, 200, 255)
NAVY = (0, 0, 128, 255)
RED = (200, 30, 30, 255)
GREEN = (20, 140, 40, 255)
YELLOW = (240, 200, 40, 255)
BROWN = (150, 100, 40, 255)
CYAN = (40, 160, 190, 255)

# 3 x 5 digits for the user buttons.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "011", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
}


class Picture:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def box(self, x0, y0, x1, y1, edge, fill=None):
        if fill:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.dot(x, y, fill)
        self.line(x0, y0, x1, y0, edge)
        self.line(x0, y1, x1, y1, edge)
        self.line(x0, y0, x0, y1, edge)
        self.line(x1, y0, x1, y1, edge)

    def ring(self, cx, cy, r, c, fill=None):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if fill and d <= r * r:
                    self.dot(x, y, fill)
                if r * r - r <= d <= r * r + r:
                    self.dot(x, y, c)

    def digits(self, text, x, y, c):
        for ch in text:
            rows = DIGITS[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "1":
                        self.dot(x + i, y + j, c)
            x += 4

    def page(self, x0=3, y0=1, x1=12, y1=14):
        self.box(x0, y0, x1, y1, BLACK, WHITE)
        self.line(x1 - 3, y0, x1, y0 + 3, BLACK)

    def text_lines(self, x0, y0, x1, y1, c=GREY):
        for y in range(y0, y1 + 1, 2):
            self.line(x0, y, x1, y, c)

    def arrow_right(self, x, y, length, c):
        self.line(x, y, x + length, y, c)
        self.line(x + length - 2, y - 2, x + length, y, c)
        self.line(x + length - 2, y + 2, x + length, y, c)

    def arrow_up(self, x, y, length, c):
        self.line(x, y, x, y + length, c)
        self.line(x - 2, y + 2, x, y, c)
        self.line(x + 2, y + 2, x, y, c)


def folder(p):
    p.box(1, 4, 14, 13, BROWN, YELLOW)
    p.line(1, 4, 5, 4, BROWN)
    p.line(2, 3, 6, 3, BROWN)


def magnifier(p, cx=6, cy=6):
    p.ring(cx, cy, 4, BLACK, (220, 240, 255, 255))
    p.line(cx + 3, cy + 3, cx + 7, cy + 7, BROWN)
    p.line(cx + 4, cy + 3, cx + 8, cy + 7, BROWN)


def draw(n):
    p = Picture()
    if n == 0:  # open
        folder(p)
        p.arrow_up(11, 1, 5, GREEN)
    elif n == 1:  # save
        p.box(1, 1, 14, 14, BLACK, NAVY)
        p.box(4, 2, 11, 7, BLACK, WHITE)
        p.box(4, 10, 11, 14, BLACK, LIGHT)
    elif n == 2:  # cut
        p.ring(4, 12, 2, BLACK)
        p.ring(11, 12, 2, BLACK)
        p.line(5, 10, 10, 1, GREY)
        p.line(10, 10, 5, 1, GREY)
    elif n == 3:  # copy
        p.box(1, 1, 9, 10, BLACK, WHITE)
        p.text_lines(3, 3, 7, 8)
        p.box(6, 5, 14, 14, BLACK, WHITE)
        p.text_lines(8, 7, 12, 12)
    elif n == 4:  # paste
        p.box(2, 2, 12, 14, BROWN, YELLOW)
        p.box(5, 1, 9, 3, BLACK, LIGHT)
        p.box(7, 6, 14, 14, BLACK, WHITE)
        p.text_lines(9, 8, 12, 12)
    elif n == 5:  # search
        magnifier(p)
    elif n == 6:  # find next
        magnifier(p, 5, 5)
        p.arrow_right(9, 3, 5, GREEN)
    elif n == 7:  # replace
        p.box(1, 2, 6, 7, BLACK, WHITE)
        p.box(9, 8, 14, 13, BLACK, YELLOW)
        p.line(4, 9, 4, 11, BLUE)
        p.arrow_right(4, 11, 4, BLUE)
    elif n == 8:  # print preview
        p.page()
        p.text_lines(5, 4, 9, 8)
        magnifier(p, 8, 9)
    elif n == 9:  # print
        p.box(3, 1, 12, 6, BLACK, WHITE)
        p.box(1, 6, 14, 11, BLACK, LIGHT)
        p.box(3, 10, 12, 14, BLACK, WHITE)
        p.dot(12, 8, GREEN)
    elif n == 10:  # table
        p.box(1, 2, 14, 13, BLACK, WHITE)
        for x in (5, 10):
            p.line(x, 2, x, 13, BLACK)
        for y in (6, 10):
            p.line(1, y, 14, y, BLACK)
        p.line(2, 3, 13, 3, BLUE)
        p.line(2, 4, 13, 4, BLUE)
    elif n == 11:  # margins
        p.page()
        p.line(5, 3, 5, 12, RED)
        p.line(10, 3, 10, 12, RED)
    elif n == 12:  # vertical / horizontal typing
        p.arrow_right(1, 3, 10, BLUE)
        p.line(13, 5, 13, 14, RED)
        p.line(11, 12, 13, 14, RED)
        p.line(15, 12, 13, 14, RED)
    elif n == 13:  # record
        p.ring(8, 8, 5, BLACK, RED)
    elif n == 14:  # playback
        for y in range(3, 14):
            d = 5 - abs(y - 8)
            p.line(5, y, 5 + 2 * d, y, GREEN)
    elif n == 15:  # file manager
        folder(p)
        p.line(4, 7, 11, 7, BROWN)
        p.line(4, 10, 11, 10, BROWN)
    elif n == 16:  # calculator
        p.box(3, 1, 12, 14, BLACK, LIGHT)
        p.box(5, 3, 10, 5, BLACK, (200, 230, 200, 255))
        for y in (8, 10, 12):
            for x in (5, 7, 9):
                p.dot(x, y, BLACK)
    elif n == 17:  # split window
        p.box(1, 1, 14, 14, BLACK, WHITE)
        p.line(1, 7, 14, 7, BLUE)
        p.line(1, 8, 14, 8, BLUE)
    elif n == 18:  # help
        p.ring(8, 8, 6, BLUE, (220, 230, 255, 255))
        p.line(6, 5, 9, 5, BLUE)
        p.line(10, 6, 8, 9, BLUE)
        p.dot(8, 11, BLUE)
    elif 19 <= n <= 28:  # user buttons 1 .. 10
        p.box(1, 1, 14, 14, GREY, LIGHT)
        number = str(n - 18)
        p.digits(number, 8 - 2 * len(number), 6, NAVY)
    elif n == 29:  # new
        p.page()
    elif n == 30:  # recent
        p.page(1, 1, 10, 14)
        p.ring(11, 10, 4, BLACK, WHITE)
        p.line(11, 10, 11, 8, BLACK)
        p.line(11, 10, 13, 10, BLACK)
    elif n == 31:  # Word format
        p.page()
        p.line(4, 5, 5, 11, BLUE)
        p.line(5, 11, 7, 7, BLUE)
        p.line(7, 7, 9, 11, BLUE)
        p.line(9, 11, 10, 5, BLUE)
    elif n == 32:  # proofreading
        p.box(1, 2, 10, 9, GREY, WHITE)
        p.text_lines(3, 4, 8, 7)
        p.line(6, 11, 8, 14, GREEN)
        p.line(8, 14, 14, 6, GREEN)
    elif n == 33:  # page setup
        p.page()
        p.box(5, 4, 10, 11, GREY)
    elif n == 34:  # insert picture
        p.box(1, 2, 14, 13, BLACK, (200, 230, 255, 255))
        p.line(2, 12, 6, 7, GREEN)
        p.line(6, 7, 9, 10, GREEN)
        p.line(9, 10, 13, 5, GREEN)
        p.ring(11, 5, 1, YELLOW)
    elif n == 35:  # fax
        p.box(1, 5, 14, 14, BLACK, LIGHT)
        p.box(4, 1, 11, 6, BLACK, WHITE)
        p.line(3, 8, 6, 8, BLACK)
        for x in (9, 11, 13):
            p.dot(x, 10, BLACK)
            p.dot(x, 12, BLACK)
    elif n == 36:  # up one folder
        folder(p)
        p.arrow_up(8, 5, 7, GREEN)
    elif n == 37:  # previous page
        p.page()
        p.line(10, 5, 6, 8, BLUE)
        p.line(6, 8, 10, 11, BLUE)
    elif n == 38:  # next page
        p.page()
        p.line(6, 5, 10, 8, BLUE)
        p.line(10, 8, 6, 11, BLUE)
    elif n == 39:  # sum
        p.line(3, 2, 12, 2, BLACK)
        p.line(3, 2, 8, 8, BLACK)
        p.line(8, 8, 3, 13, BLACK)
        p.line(3, 13, 12, 13, BLACK)
        p.line(12, 12, 12, 13, BLACK)
    elif n == 40:  # numbered items
        for y in (3, 8, 13):
            p.box(1, y - 1, 3, y + 1, NAVY, NAVY)
            p.line(6, y, 14, y, GREY)
    elif n == 41:  # shift out (left)
        for y in (2, 6, 10, 14):
            p.line(7 if y in (6, 10) else 1, y, 14, y, GREY)
        p.line(5, 6, 1, 8, BLUE)
        p.line(1, 8, 5, 10, BLUE)
    elif n == 42:  # shift in (right)
        for y in (2, 6, 10, 14):
            p.line(7 if y in (6, 10) else 1, y, 14, y, GREY)
        p.line(1, 6, 5, 8, BLUE)
        p.line(5, 8, 1, 10, BLUE)
    elif n == 43:  # FTP
        p.ring(8, 8, 6, NAVY, (200, 230, 255, 255))
        p.line(2, 8, 14, 8, NAVY)
        p.line(8, 2, 8, 14, NAVY)
        p.ring(8, 8, 3, CYAN)
    return p


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    pictures = [draw(n) for n in range(COUNT)]
    rows = [[px for p in pictures for px in p.px[y]] for y in range(SIZE)]
    write_png(sys.argv[1], SIZE * COUNT, SIZE, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
