#!/usr/bin/python3
"""Writes a small Jet 3 (Access 97) database for the exporter's tests.

The file is built byte by byte from the published description of the
format (the MDB Tools notes on pages, table definitions, rows and usage
maps): a header page, one data page holding the tables' usage maps, the
catalog table MSysObjects, and two user tables, "Fruit" with a few records
and "Empty Table" with none.  Only what a reader needs is filled in.

With the code page 950 ("make_mdb.py OUTPUT 950") the texts are Big5, as
a database made on a Traditional-Chinese system keeps them: Fruit gets a
record named in Big5 with user-defined characters, and the empty table and
its column have Big5 names.

usage: make_mdb.py OUTPUT [CODE_PAGE]
"""
import struct
import sys

PAGE = 2048

# Column types.
BOOL, LONGINT, INT, MONEY, DOUBLE, DATETIME, TEXT, OLE = 0x01, 0x04, 0x03, 0x05, 0x07, 0x08, 0x0A, 0x0B
FIXED_SIZE = {BOOL: 0, INT: 2, LONGINT: 4, MONEY: 8, DOUBLE: 8, DATETIME: 8}

CODE_PAGE = 1252


def encode(text):
    """Text as the database keeps it: bytes stay as given."""
    return text if isinstance(text, bytes) else text.encode("cp1252")


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def header_page():
    page = bytearray(PAGE)
    page[0:4] = b"\x00\x01\x00\x00"
    page[4:20] = b"Standard Jet DB\x00"
    struct.pack_into("<I", page, 0x14, 0)  # Jet 3
    plain = bytearray(126)
    struct.pack_into("<H", plain, 0x3A - 0x18, 0x409)  # sort order
    struct.pack_into("<H", plain, 0x3C - 0x18, CODE_PAGE)
    # database key 0 at 0x3E: pages are not encrypted
    page[0x18:0x18 + 126] = rc4(struct.pack("<I", 0x6B39DAC7), bytes(plain))
    return bytes(page)


def data_page(tdef_page, rows):
    """A data page with the rows stored from the end of the page."""
    page = bytearray(PAGE)
    page[0] = 0x01
    page[1] = 0x01
    struct.pack_into("<I", page, 4, tdef_page)
    struct.pack_into("<H", page, 8, len(rows))
    end = PAGE
    for n, row in enumerate(rows):
        start = end - len(row)
        page[start:end] = row
        struct.pack_into("<H", page, 10 + 2 * n, start)
        end = start
    free = end - (10 + 2 * len(rows))
    struct.pack_into("<H", page, 2, free)
    return bytes(page)


def usage_map(pages):
    bitmap = bytearray(8)
    for p in pages:
        bitmap[p // 8] |= 1 << (p % 8)
    return b"\x00" + struct.pack("<I", 0) + bytes(bitmap)


class Table:
    def __init__(self, columns):
        # columns: (name, type, text length); fixed ones first get offsets
        self.columns = []
        fixed_offset = 0
        var_number = 0
        for number, (name, ctype, length) in enumerate(columns):
            fixed = ctype in FIXED_SIZE
            col = {"name": name, "type": ctype, "number": number, "fixed": fixed}
            if fixed:
                col["offset"] = fixed_offset
                col["size"] = FIXED_SIZE[ctype]
                fixed_offset += col["size"]
                col["var"] = 0
            else:
                col["offset"] = 0
                col["size"] = length
                col["var"] = var_number
                var_number += 1
            self.columns.append(col)
        self.fixed_length = fixed_offset
        self.var_count = var_number

    def tdef_page(self, rows, usage_row, free_row, system=False):
        body = bytearray()
        cols = self.columns
        body += struct.pack("<I", 0)             # tdef_len, patched below
        body += struct.pack("<I", rows)          # num_rows
        body += struct.pack("<I", 0)             # autonumber
        body += bytes([0x53 if system else 0x4E])
        body += struct.pack("<HHH", len(cols), self.var_count, len(cols))
        body += struct.pack("<II", 0, 0)         # indexes
        body += struct.pack("<II", usage_row, free_row)
        for c in cols:
            flags = (0x01 if c["fixed"] else 0) | 0x02
            misc = CODE_PAGE if c["type"] == TEXT else 0
            body += struct.pack("<BHHHHHHBHH", c["type"], c["number"], c["var"], c["number"], 0x409, misc, 0,
                                flags, c["offset"], c["size"])
        for c in cols:
            name = encode(c["name"])
            body += bytes([len(name)]) + name
        body += struct.pack("<H", 0xFFFF)
        page = bytearray(PAGE)
        page[0] = 0x02
        page[1] = 0x01
        page[2:4] = b"VC"
        struct.pack_into("<I", page, 4, 0)
        page[8:8 + len(body)] = body
        struct.pack_into("<I", page, 8, len(body))
        return bytes(page)

    def row(self, values):
        """values: one per column, None for null."""
        cols = self.columns
        count = len(cols)
        fixed = bytearray(self.fixed_length)
        var_data = []
        null_mask = bytearray((count + 7) // 8)
        for c, v in zip(cols, values):
            present = v is not None
            if c["type"] == BOOL:
                present = bool(v)
            if present:
                null_mask[c["number"] // 8] |= 1 << (c["number"] % 8)
            if c["fixed"]:
                if v is None or c["type"] == BOOL:
                    continue
                fmt = {INT: "<h", LONGINT: "<i", DOUBLE: "<d", DATETIME: "<d", MONEY: "<q"}[c["type"]]
                struct.pack_into(fmt, fixed, c["offset"], v)
            else:
                var_data.append(b"" if v is None else encode(v))
        row = bytearray([count]) + fixed
        offsets = []
        for data in var_data:
            offsets.append(len(row))
            row += data
        eod = len(row)
        if self.var_count:
            table = [eod] + list(reversed(offsets))
            row += bytes(table) + bytes([len(var_data)])
        row += null_mask
        assert len(row) < 256
        return bytes(row)


def main():
    global CODE_PAGE
    out = sys.argv[1]
    if len(sys.argv) > 2:
        CODE_PAGE = int(sys.argv[2])
    big5 = CODE_PAGE == 950
    empty_name = b"\xaa\xc5\xaa\xed" if big5 else "Empty Table"  # 空表
    # Page plan: 0 header, 1 usage maps, 2 catalog, 3 catalog rows,
    # 4 Fruit, 5 Fruit rows, 6 Empty Table.
    catalog = Table([("Id", LONGINT, 0), ("ParentId", LONGINT, 0), ("Type", INT, 0), ("Flags", LONGINT, 0),
                     ("Name", TEXT, 255), ("LvProp", OLE, 0)])
    fruit = Table([("Name", TEXT, 50), ("Price", DOUBLE, 0), ("Qty", LONGINT, 0), ("Paid", BOOL, 0),
                   ("Cost", MONEY, 0), ("Day", DATETIME, 0)])
    empty = Table([(b"\xb3\xc6\xb5\xf9" if big5 else "Note", TEXT, 20)])  # 備註

    maps = [usage_map([3]), usage_map([3]), usage_map([5]), usage_map([5]), usage_map([]), usage_map([])]
    catalog_rows = [
        catalog.row([2, 0, 1, -2147483648 | 2, "MSysObjects", None]),
        catalog.row([4, 0, 1, 0, "Fruit", None]),
        catalog.row([6, 0, 1, 0, empty_name, None]),
    ]
    # Days since 1899-12-30: 45356 is 2024-03-05; .5 is noon.
    fruit_rows = [
        fruit.row(["Apple", 3.5, 2, True, 35000, 45356.0]),
        fruit.row(["Pear, green", None, None, False, None, None]),
        fruit.row(["Plum", -1234.567, 5000, True, -1, 45356.5]),
    ]
    if big5:  # 中文, two user-defined characters, ═ of the ETen set
        fruit_rows.append(fruit.row([b"\xa4\xa4\xa4\xe5\xfa\x40\xfe\xfe\xf9\xf9", 1.0, 1, True, 10000, 45356.0]))
    pages = [
        header_page(),
        data_page(0, maps),
        catalog.tdef_page(len(catalog_rows), (1 << 8) | 0, (1 << 8) | 1, system=True),
        data_page(2, catalog_rows),
        fruit.tdef_page(len(fruit_rows), (1 << 8) | 2, (1 << 8) | 3),
        data_page(4, fruit_rows),
        empty.tdef_page(0, (1 << 8) | 4, (1 << 8) | 5),
    ]
    with open(out, "wb") as f:
        for p in pages:
            assert len(p) == PAGE
            f.write(p)


if __name__ == "__main__":
    main()
