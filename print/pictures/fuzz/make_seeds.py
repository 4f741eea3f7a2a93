#!/usr/bin/python3
"""Writes the seed inputs of the picture fuzz targets into seeds/<format>/.

Raster seeds come from ImageMagick's convert (Debian package imagemagick)
and from bytes written here; metafile seeds are written here. Run from this
folder; the seeds are kept in the tree.
"""
import os
import struct
import subprocess

CONVERT = "/usr/bin/convert"
HERE = os.path.dirname(os.path.abspath(__file__))


def out(fmt, name, data):
    os.makedirs(os.path.join(HERE, "seeds", fmt), exist_ok=True)
    with open(os.path.join(HERE, "seeds", fmt, name), "wb") as f:
        f.write(data)


def source_ppm(path, w, h, colours):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data += bytes(colours[(x * 3 + y * 5 + (x * y) // 7) % len(colours)])
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + data)


def convert(src, target, *options):
    subprocess.run([CONVERT, src, *options, target], check=True)


def raster_seeds(tmp):
    six = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 0, 0), (255, 255, 255)]
    many = [(i * 5 % 256, i * 11 % 256, i * 17 % 256) for i in range(40)]
    small, big = os.path.join(tmp, "small.ppm"), os.path.join(tmp, "big.ppm")
    source_ppm(small, 13, 9, six)
    source_ppm(big, 41, 37, many)
    for name, src, opts in [("plain.gif", small, ["-type", "palette"]),
                            ("interlaced.gif", big, ["-interlace", "line", "-type", "palette"]),
                            ("many.gif", big, ["-type", "palette"])]:
        convert(src, os.path.join(tmp, name), *opts)
        out("gif", name, open(os.path.join(tmp, name), "rb").read())
    for name, src, opts in [("palette.pcx", big, ["-type", "palette"]),
                            ("truecolour.pcx", small, ["-type", "truecolor"])]:
        convert(src, os.path.join(tmp, name), *opts)
        out("pcx", name, open(os.path.join(tmp, name), "rb").read())
    for name, src, opts in [("palette8.bmp", big, ["-type", "palette"]),
                            ("palette4.bmp", small, ["-type", "palette"]),
                            ("mono.bmp", small, ["-monochrome"])]:
        target = os.path.join(tmp, name)
        convert(src, "BMP3:" + target, *opts)
        out("bmp", name, open(target, "rb").read())


def pcx_planes():
    # 16 colours in four planes of 1 bit, 10 x 3 pixels.
    w, h = 10, 3
    head = bytearray(128)
    head[0:4] = bytes([0x0A, 5, 1, 1])
    struct.pack_into("<HHHHHH", head, 4, 0, 0, w - 1, h - 1, 72, 72)
    for i in range(16):
        head[16 + 3 * i:19 + 3 * i] = bytes([i * 16, 255 - i * 16, i * 8])
    head[65] = 4
    struct.pack_into("<H", head, 66, 2)
    body = bytearray()
    for y in range(h):
        for plane in range(4):
            bits = 0
            for x in range(w):
                bits = (bits << 1) | (((x + y) >> plane) & 1)
            bits <<= 16 - w
            body += bytes([0xC1, bits >> 8, 0xC1, bits & 0xFF])
    out("pcx", "planes.pcx", bytes(head + body))


def promises():
    # Headers promising 8000 x 8000 pixels over a few bytes of data: refused
    # with the header, never decoded.
    head = bytearray(128)
    head[0:4] = bytes([0x0A, 5, 1, 8])
    struct.pack_into("<HHHH", head, 4, 0, 0, 7999, 7999)
    head[65] = 1
    out("pcx", "promise.pcx", bytes(head) + bytes([0xC5, 1, 2, 3]))
    table = b"".join(bytes([i * 60, i * 30, i * 10]) for i in range(4))
    out("gif", "promise.gif", b"GIF89a" + struct.pack("<HHBBB", 8000, 8000, 0x81, 0, 0) + table +
        b"," + struct.pack("<HHHHB", 0, 0, 8000, 8000, 0) + bytes([2, 3, 0x84, 0x1D, 0x05, 0, 0x3B]))
    info = struct.pack("<IiiHHIIiiII", 40, 8000, 8000, 1, 8, 1, 0, 0, 0, 256, 0)
    out("bmp", "promise.bmp", b"BM" + struct.pack("<IHHI", 54 + 1024 + 4, 0, 0, 54 + 1024) + info +
        bytes(1024) + bytes([4, 7, 0, 0]))


def icons():
    for bits in (4, 8):
        colours = 1 << bits
        stride = (32 * bits + 31) // 32 * 4
        image = 40 + 4 * colours + stride * 32 + 4 * 32
        data = struct.pack("<HHH", 0, 1, 1)
        data += struct.pack("<BBBBHHII", 32, 32, colours & 0xFF, 0, 1, bits, image, 22)
        data += struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, bits, 0, 0, 0, 0, 0, 0)
        data += b"".join(bytes([i * 3 % 256, i * 7 % 256, i * 13 % 256, 0]) for i in range(colours))
        for y in range(32):
            row = bytearray(stride)
            for x in range(32):
                v = (x + y) % colours
                if bits == 8:
                    row[x] = v
                else:
                    row[x // 2] |= v << (0 if x % 2 else 4)
            data += bytes(row)
        data += bytes(4 * 32)
        out("ico", "icon%d.ico" % bits, data)


def wmf(records, box=(0, 0, 1000, 800), objects=8):
    body = b""
    for function, params in records:
        if isinstance(params, bytes):
            body += struct.pack("<IH", 3 + len(params) // 2, function) + params
        else:
            body += struct.pack("<IH", 3 + len(params), function) + struct.pack("<%dH" % len(params), *[p & 0xFFFF for p in params])
    body += struct.pack("<IH", 3, 0)
    head = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, *box, 1440, 0, 0)
    meta = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, objects, 0, 0)
    return head + meta + body


def metafiles():
    font = struct.pack("<hhhhhBBBBBBBB", -120, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0) + b"MingLiU\0"
    text = b"\xa4\xa4\xa4\xe5"
    ext_text = struct.pack("<hhhh", 100, 50, len(text), 4) + struct.pack("<hhhh", 0, 0, 500, 200) + text
    out("wmf", "shapes.wmf", wmf([
        (0x020B, [0, 0]), (0x020C, [800, 1000]),
        (0x02FA, [0, 5, 0, 0x00FF, 0]), (0x02FC, [0, 0x8000, 0, 0]), (0x02FB, font),
        (0x012D, [0]), (0x012D, [1]), (0x012D, [2]),
        (0x0209, [0x00FF, 0]), (0x0102, [1]), (0x0106, [2]),
        (0x041B, [700, 900, 100, 100]), (0x0418, [600, 800, 200, 200]),
        (0x061C, [50, 50, 500, 500, 300, 300]),
        (0x0214, [0, 0]), (0x0213, [800, 1000]),
        (0x0324, [3, 0, 0, 500, 0, 250, 400]), (0x0325, [3, 10, 10, 20, 30, 40, 10]),
        (0x0538, [2, 3, 3, 0, 0, 100, 0, 50, 50, 200, 200, 300, 200, 250, 300]),
        (0x0817, [0, 0, 100, 100, 400, 400, 0, 0]), (0x081A, [0, 0, 100, 100, 400, 400, 0, 0]),
        (0x001E, []), (0x0127, [-1]),
        (0x0521, struct.pack("<h", len(text)) + text + struct.pack("<hh", 300, 200)),
        (0x0A32, ext_text),
        (0x01F0, [1]), (0x02F7, [0x300, 0]), (0x012D, [1]),
    ]))
    dib = struct.pack("<IiiHHIIiiII", 40, 3, 2, 1, 4, 0, 0, 0, 0, 16, 0)
    dib += b"".join(bytes([i * 16, 255 - i * 16, i * 8, 0]) for i in range(16)) + bytes([0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0])
    dib24 = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0) + bytes(range(16))
    out("wmf", "bitmaps.wmf", wmf([
        (0x0F43, struct.pack("<IH8h", 0xCC0020, 0, 2, 3, 0, 0, 400, 300, 100, 100) + dib),
        (0x0B41, struct.pack("<I8h", 0xCC0020, 2, 2, 0, 0, 200, 200, 0, 0) + dib24),
        (0x0940, struct.pack("<I6h", 0xCC0020, 0, 0, 2, 3, 500, 500) + dib),
    ]))
    out("wmf", "lines.wmf", wmf([(0x0214, [i, i * 2]) if i % 2 else (0x0213, [i * 3, i]) for i in range(40)],
                                box=(-100, -100, 100, 100)))


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        raster_seeds(tmp)
    pcx_planes()
    promises()
    icons()
    metafiles()
