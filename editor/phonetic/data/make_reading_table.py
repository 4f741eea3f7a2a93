#!/usr/bin/python3
"""Builds the reading table BIG5PHON.DAT, the polyphone rules PHONS.TBL and
the list of reading glyphs that make_reading_glyphs draws.

Sources:
  - Debian's unicode-data: Unihan_Readings (kMandarin, kHanyuPinlu,
    kXHC1983, kTGHZ2013, kHanyuPinyin) and Unihan_OtherMappings (kBigFive);
  - glibc iconv's CP950, the code page the editor converts with: every Big5
    code of the table is decoded by it, and codes where Unihan's kBigFive
    says otherwise are counted on stderr;
  - pinyin_zhuyin.txt (ours): pinyin syllables spelt in zhuyin;
  - reading_rules.txt (ours, hand-written): which reading a polyphonic
    character takes next to which neighbours.

Usage: make_reading_table.py UNIHAN_DIR PINYIN_TABLE RULES OUT_DIR GLYPH_LIST
"""
import bz2
import collections
import os
import re
import struct
import subprocess
import sys
import unicodedata

LINES = 13060            # lines of BIG5PHON.DAT: character indexes 0..13059
POOL_LIMIT = 32767       # bytes of readings the loader's 16-bit offsets reach
MAX_READINGS = 6
GLYPH_LIMIT = 8 * 157 + 46  # 8340..8AFE and 8B40..8B6D

TONE_MARKS = {'\u0304': 1, '\u0301': 2, '\u030c': 3, '\u0300': 4}


def fail(text):
    sys.stderr.write('make_reading_table: %s\n' % text)
    sys.exit(1)


def trail_offset(t):
    if 0x40 <= t <= 0x7E:
        return t - 0x40
    if 0xA1 <= t <= 0xFE:
        return t - 0x62
    return -1


def reading_index(code):
    lead, trail = code >> 8, code & 0xFF
    t = trail_offset(trail)
    if t < 0:
        return -1
    if code <= 0xC67E:
        return (lead - 0xA4) * 157 + t
    if code <= 0xF9FE:
        return 5401 + (lead - 0xC9) * 157 + t
    return -1


def glyph_code(n):
    """The n-th reading glyph code: 8340 upward through the Big5 trail ranges."""
    lead = 0x83 + n // 157
    t = n % 157
    return (lead << 8) | (0x40 + t if t < 63 else 0x62 + t)


def split_pinyin(text):
    """'háng' -> ('hang', 2); 'lüè' -> ('lve', 4); no mark: tone 5."""
    tone = 5
    out = ''
    for ch in unicodedata.normalize('NFD', text.strip()):
        if ch in TONE_MARKS:
            tone = TONE_MARKS[ch]
        elif ch == '\u0308':
            out += ':'
        elif ch == '\u0302':
            out += '^'
        else:
            out += ch
    out = out.replace('u:', 'v').replace('e^', 'ê')
    if out and out[-1].isdigit():  # the numbered form of the rules file
        tone, out = int(out[-1]), out[:-1]
    return out, tone


def read_unihan(folder, name):
    path = os.path.join(folder, name)
    opener = bz2.open if path.endswith('.bz2') else open
    if not os.path.exists(path) and os.path.exists(path + '.bz2'):
        path, opener = path + '.bz2', bz2.open
    fields = collections.defaultdict(dict)
    with opener(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            cp, key, value = line.rstrip('\n').split('\t', 2)
            fields[chr(int(cp[2:], 16))][key] = value
    return fields


def candidate_readings(r):
    """The readings of one character, the usual Taiwanese one first."""
    first = []
    if 'kMandarin' in r:
        # With two values the second is the one customary in Taiwan.
        first = [r['kMandarin'].split()[-1]]
    modern = []
    if 'kHanyuPinlu' in r:
        modern += [re.sub(r'\(.*\)', '', x) for x in r['kHanyuPinlu'].split()]
    if 'kXHC1983' in r:
        modern += [x.split(':', 1)[1] for x in r['kXHC1983'].split()]
    fallback = []
    if 'kTGHZ2013' in r:
        fallback += [x.split(':', 1)[1] for x in r['kTGHZ2013'].split()]
    if 'kHanyuPinyin' in r:
        fallback += [y for x in r['kHanyuPinyin'].split() for y in x.split(':', 1)[1].split(',')]
    if not first and (modern or fallback):
        first = [(modern + fallback)[0]]
    out = []
    for p in first + modern:
        s = split_pinyin(p)
        if s not in out:
            out.append(s)
    return out[:MAX_READINGS]


def rule_readings(path):
    """The readings the rules name: they keep their glyphs."""
    out = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.split('#', 1)[0].split()
            if len(parts) >= 2:
                out.add(split_pinyin(parts[1]))
    return out


def decode_cp950(codes):
    data = b''.join(bytes([c >> 8, c & 0xFF]) + b'\n' for c in codes)
    run = subprocess.run(['iconv', '-c', '-f', 'CP950', '-t', 'UTF-8'], input=data, capture_output=True)
    lines = run.stdout.decode('utf-8').split('\n')
    if len(lines) < len(codes):
        fail('iconv CP950 gave %d lines for %d codes' % (len(lines), len(codes)))
    return {c: t for c, t in zip(codes, lines) if len(t) == 1}


def main():
    if len(sys.argv) != 6:
        fail('usage: make_reading_table.py UNIHAN_DIR PINYIN_TABLE RULES OUT_DIR GLYPH_LIST')
    unihan_dir, pinyin_path, rules_path, out_dir, glyph_list = sys.argv[1:]

    zhuyin = {}
    with open(pinyin_path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            syllable, symbols = line.rstrip('\n').split('\t')
            zhuyin[syllable] = symbols

    readings = read_unihan(unihan_dir, 'Unihan_Readings.txt')
    mappings = read_unihan(unihan_dir, 'Unihan_OtherMappings.txt')

    codes = [c for c in range(0xA440, 0xFA00) if reading_index(c) >= 0 and not 0xC67E < c < 0xC940]
    chars = decode_cp950(codes)
    unihan_big5 = {}
    for ch, keys in mappings.items():
        if 'kBigFive' in keys:
            unihan_big5[int(keys['kBigFive'], 16)] = ch
    differ = sum(1 for c, ch in chars.items() if c in unihan_big5 and unihan_big5[c] != ch)
    sys.stderr.write('make_reading_table: %d codes decoded by CP950, %d where Unihan maps otherwise\n'
                     % (len(chars), differ))

    # Readings per line, as (syllable, tone).
    table = [[] for _ in range(LINES)]
    for code, ch in chars.items():
        n = reading_index(code)
        if n >= LINES:
            continue
        table[n] = [s for s in candidate_readings(readings.get(ch, {})) if s[0] in zhuyin]

    # The pool must stay within the loader's reach: past it, the rarest
    # extra readings (of the highest indexes) go first.
    size = sum(2 * len(r) for r in table)
    for n in range(LINES - 1, -1, -1):
        while size > POOL_LIMIT and len(table[n]) > 1:
            table[n].pop()
            size -= 2
    if size > POOL_LIMIT:
        fail('readings need %d bytes' % size)

    # Every first reading gets a glyph; the other readings share what codes
    # are left, the syllables most characters need first. An extra reading
    # whose syllable gets no glyph is left out.
    first = {r[0] for r in table if r} | rule_readings(rules_path)
    if len(first) > GLYPH_LIMIT:
        fail('%d reading glyphs do not fit %d codes' % (len(first), GLYPH_LIMIT))
    extra = collections.Counter(s for r in table for s in r[1:] if s not in first)
    kept = first | {s for s, _ in sorted(extra.items(), key=lambda e: (-e[1], e[0]))[:GLYPH_LIMIT - len(first)]}
    table = [[s for s in r if s in kept] for r in table]
    used = sorted(kept, key=lambda s: (zhuyin[s[0]], s[1]))
    glyph_of = {s: glyph_code(i) for i, s in enumerate(used)}

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'BIG5PHON.DAT'), 'wb') as f:
        for r in table:
            f.write(b''.join(struct.pack('>H', glyph_of[s]) for s in r) + b'\r\n')

    with open(glyph_list, 'w', encoding='utf-8') as f:
        for s in used:
            f.write('%04X\t%s\t%d\n' % (glyph_of[s], zhuyin[s[0]], s[1]))

    # Rules: "character<TAB>reading<TAB>>neighbours" (the next character is
    # one of them) or "<neighbours" (the previous one is).
    by_code = {ch: c for c, ch in chars.items()}
    rules = collections.OrderedDict()
    with open(rules_path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3 or parts[2][0] not in '<>' or len(parts[2]) < 2:
                fail('%s:%d: "character reading >neighbours" expected' % (rules_path, number))
            ch, pinyin, neighbours = parts
            if ch not in by_code or reading_index(by_code[ch]) >= LINES:
                fail('%s:%d: %s has no Big5 code' % (rules_path, number, ch))
            r = table[reading_index(by_code[ch])]
            s = split_pinyin(pinyin)
            if s not in r:
                fail('%s:%d: %s is not a reading of %s (%s)' % (rules_path, number, pinyin, ch, r))
            k = r.index(s) + 1
            text = neighbours[1:].encode('cp950')
            rules.setdefault(ch, []).append((k if neighbours[0] == '>' else -k, text))

    entries = b''
    data = b''
    for ch, items in rules.items():
        code = by_code[ch]
        if len(data) > 32767 or len(items) > 127:
            fail('too many rules')
        entries += bytes([code >> 8, code & 0xFF]) + struct.pack('<h', len(data))
        data += struct.pack('<b', len(items))
        for r, text in items:
            data += struct.pack('<b', r) + text + b'\0'
    with open(os.path.join(out_dir, 'PHONS.TBL'), 'wb') as f:
        f.write(struct.pack('<H', len(rules)) + entries + data)


if __name__ == '__main__':
    main()
