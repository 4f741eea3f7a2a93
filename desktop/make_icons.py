#!/usr/bin/env python3
"""Draws the programs' desktop icons: for each windowed program a picture
made here from rounded boxes, circles, triangles and strokes, written as a
scalable SVG and as PNG files of the usual sizes, in the folder layout of a
freedesktop icon theme:

    OUT/scalable/apps/NAME.svg
    OUT/SIZExSIZE/apps/NAME.png

Nothing is copied from anywhere. The PNG files are drawn with a small
anti-aliased painter (coverage from each shape's distance to the pixel
centre), so no imaging library is needed.

Usage: make_icons.py OUT
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
UNIT = 256.0  # the shapes are given on a 256 x 256 canvas


def hex_colour(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


WHITE = "#ffffff"
PAPER = "#f7f4ea"
INK = "#4a4a4a"


# Shapes: (kind, colour, parameters...). Kinds: box (x0, y0, x1, y1, radius),
# circle (cx, cy, r), triangle (three points), stroke (x0, y0, x1, y1, width).
def tile(colour):
    return [("box", colour, 16, 16, 240, 240, 40)]


def scrivane():
    shapes = tile("#2f5d9e")
    shapes.append(("box", PAPER, 62, 36, 194, 220, 10))
    for y in (76, 104, 132, 160):
        shapes.append(("stroke", "#8a94a6", 86, y, 170, y, 10))
    shapes.append(("stroke", "#8a94a6", 86, 188, 130, 188, 10))
    # A pen across the page.
    shapes.append(("stroke", "#c8372d", 214, 96, 150, 190, 22))
    shapes.append(("triangle", "#2b2b2b", (140, 205), (144, 180), (162, 192)))
    return shapes


def prentis():
    shapes = tile("#1f7a7a")
    shapes.append(("box", PAPER, 78, 34, 178, 118, 6))
    for y in (58, 80):
        shapes.append(("stroke", "#8a94a6", 96, y, 160, y, 8))
    shapes.append(("box", "#3c4650", 36, 100, 220, 184, 18))
    shapes.append(("box", "#1b2228", 66, 160, 190, 172, 6))
    shapes.append(("circle", "#7ddc6a", 196, 124, 8))
    shapes.append(("box", PAPER, 78, 166, 178, 226, 6))
    for y in (188, 208):
        shapes.append(("stroke", "#8a94a6", 96, y, 160, y, 8))
    return shapes


def postrel():
    shapes = tile("#d9792b")
    shapes.append(("box", PAPER, 38, 70, 218, 190, 12))
    shapes.append(("stroke", "#b55d18", 48, 82, 128, 142, 10))
    shapes.append(("stroke", "#b55d18", 208, 82, 128, 142, 10))
    shapes.append(("stroke", "#d8ccb6", 50, 180, 104, 126, 6))
    shapes.append(("stroke", "#d8ccb6", 206, 180, 152, 126, 6))
    return shapes


def dabrix():
    shapes = tile("#3c8a3a")
    shapes.append(("box", WHITE, 38, 46, 218, 210, 10))
    shapes.append(("box", "#2a6128", 38, 46, 218, 92, 10))
    shapes.append(("box", "#2a6128", 38, 78, 218, 92, 0))
    for x in (98, 158):
        shapes.append(("stroke", "#9aa59a", x, 92, x, 204, 5))
    for y in (130, 168):
        shapes.append(("stroke", "#9aa59a", 44, y, 212, y, 5))
    for x in (98, 158):
        shapes.append(("stroke", "#ffffff", x, 52, x, 86, 5))
    return shapes


def octrune():
    shapes = tile("#3b3a66")
    colours = ("#8fd3ff", "#ffd36e")
    for row in range(4):
        for col in range(4):
            x = 46 + col * 44
            y = 46 + row * 44
            colour = colours[(row + col) % 2]
            if (row, col) == (2, 1):
                shapes.append(("box", "#ff6b6b", x - 6, y - 6, x + 38, y + 38, 8))
            shapes.append(("box", colour, x, y, x + 32, y + 32, 6))
    return shapes


def pictavo():
    shapes = tile("#2d8fc4")
    shapes.append(("box", WHITE, 34, 54, 222, 202, 10))
    shapes.append(("box", "#bfe6ff", 48, 68, 208, 188, 4))
    shapes.append(("circle", "#ffd23f", 172, 102, 18))
    shapes.append(("triangle", "#3f9b45", (48, 188), (112, 106), (176, 188)))
    shapes.append(("triangle", "#2c7a33", (118, 188), (166, 130), (208, 188)))
    return shapes


ICONS = {
    "scrivane": scrivane,
    "prentis": prentis,
    "postrel": postrel,
    "dabrix": dabrix,
    "octrune": octrune,
    "pictavo": pictavo,
}


# ---------------------------------------------------------------- distance


def box_distance(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle_distance(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def stroke_distance(x, y, x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - w / 2


def triangle_distance(x, y, a, b, c):
    # Convex: the largest signed distance to the three edge lines.
    points = (a, b, c)
    area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    sign = 1.0 if area > 0 else -1.0
    worst = -1e9
    for i in range(3):
        (px, py), (qx, qy) = points[i], points[(i + 1) % 3]
        ex, ey = qx - px, qy - py
        length = math.hypot(ex, ey)
        worst = max(worst, sign * ((x - px) * ey - (y - py) * ex) / length)
    return worst


def bounds(shape):
    kind = shape[0]
    if kind == "box":
        _, _, x0, y0, x1, y1, _ = shape
        return x0, y0, x1, y1
    if kind == "circle":
        _, _, cx, cy, r = shape
        return cx - r, cy - r, cx + r, cy + r
    if kind == "stroke":
        _, _, x0, y0, x1, y1, w = shape
        return min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w, max(y0, y1) + w
    xs = [p[0] for p in shape[2:]]
    ys = [p[1] for p in shape[2:]]
    return min(xs), min(ys), max(xs), max(ys)


def distance(shape, x, y):
    kind = shape[0]
    if kind == "box":
        return box_distance(x, y, *shape[2:])
    if kind == "circle":
        return circle_distance(x, y, *shape[2:])
    if kind == "stroke":
        return stroke_distance(x, y, *shape[2:])
    return triangle_distance(x, y, *shape[2:])


# ---------------------------------------------------------------- painting


def paint(shapes, size):
    scale = size / UNIT
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for shape in shapes:
        r, g, b, a = hex_colour(shape[1])
        x0, y0, x1, y1 = bounds(shape)
        left, top = max(0, int(x0 * scale) - 1), max(0, int(y0 * scale) - 1)
        right, bottom = min(size, int(x1 * scale) + 2), min(size, int(y1 * scale) + 2)
        for py in range(top, bottom):
            row = pixels[py]
            y = (py + 0.5) / scale
            for px in range(left, right):
                # Distance in pixels; a pixel half inside is half covered.
                d = distance(shape, (px + 0.5) / scale, y) * scale
                cover = min(1.0, max(0.0, 0.5 - d))
                if cover <= 0.0:
                    continue
                alpha = cover * a / 255.0
                br, bg, bb, ba = row[px]
                out_a = alpha + ba * (1 - alpha)
                if out_a <= 0:
                    continue
                row[px] = (
                    (r * alpha + br * ba * (1 - alpha)) / out_a,
                    (g * alpha + bg * ba * (1 - alpha)) / out_a,
                    (b * alpha + bb * ba * (1 - alpha)) / out_a,
                    out_a,
                )
    return [[(int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))) for r, g, b, a in row]
            for row in pixels]


def write_png(path, size, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def svg_text(shapes):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for shape in shapes:
        kind, colour = shape[0], shape[1]
        if kind == "box":
            x0, y0, x1, y1, r = shape[2:]
            parts.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" rx="{r}" fill="{colour}"/>')
        elif kind == "circle":
            cx, cy, r = shape[2:]
            parts.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour}"/>')
        elif kind == "stroke":
            x0, y0, x1, y1, w = shape[2:]
            parts.append(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y1}" stroke="{colour}" '
                         f'stroke-width="{w}" stroke-linecap="round"/>')
        else:
            points = " ".join(f"{x},{y}" for x, y in shape[2:])
            parts.append(f'<polygon points="{points}" fill="{colour}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    for name, draw in ICONS.items():
        shapes = draw()
        folder = os.path.join(out, "scalable", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg_text(shapes))
        for size in SIZES:
            folder = os.path.join(out, f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, name + ".png"), size, paint(shapes, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
