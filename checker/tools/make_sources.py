#!/usr/bin/python3
"""Writes the Big5 sources of the Orthel dictionaries into an install folder.

  english.com, english.odb  from Debian's wamerican (/usr/share/dict/american-english)
  phrase.db                 from Debian's libchewing3-data (/usr/share/libchewing/dictionary.dat)
  SUGEST.DIC                from data/sugest.txt (written for this project)
  train.lst and the texts it names:
    train_fortunes.txt      Debian's fortunes-zh collection "chinese" (GPL-3+), turned
                            into Traditional characters with OpenCC (s2tw.json)
    train_own.txt           data/corpus_zh.txt (written for this project)

Usage: make_sources.py <data folder> <install folder>
"""
import os
import re
import subprocess
import sys

WORDS = "/usr/share/dict/american-english"
CHEWING = "/usr/share/libchewing/dictionary.dat"
FORTUNES = "/usr/share/games/fortunes/chinese"
MAX_CLASS = 351          # phrases of one length per first character
MAX_COMMON = 32767       # english.com: words
MAX_COMMON_BYTES = 65535  # english.com: bytes


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def hanzi_index(lead, trail):
    """The phrase dictionary's character index, or -1 (as the library has it)."""
    if lead < 0xA4 or not (0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE):
        return -1
    if (lead == 0xC6 and trail >= 0xA1) or lead in (0xC7, 0xC8):
        return -1
    i = (lead - 0xA4) * 157 + (trail - 0x40 if trail <= 0xA0 else trail - 0x62)
    if lead >= 0xC7:
        i -= 408
    return i if 0 <= i < 13053 else -1


def to_big5(text):
    try:
        return text.encode("cp950")
    except UnicodeEncodeError:
        return None


def english(out):
    words = set()
    with open(WORDS, encoding="utf-8") as f:
        for line in f:
            w = line.strip().lower()
            if w and all(c.isascii() and (c.isalpha() or c == "'") for c in w):
                words.add(w.encode("ascii"))
    ordered = sorted(words)  # unsigned bytes; a prefix sorts first
    # Short words are the frequent ones: they stay in memory.
    common = [w for w in ordered if len(w) <= 4]
    other = [w for w in ordered if len(w) > 4]
    assert len(common) <= MAX_COMMON and sum(map(len, common)) <= MAX_COMMON_BYTES
    write(os.path.join(out, "english.com"), b"".join(w + b"\r\n" for w in common))
    write(os.path.join(out, "english.odb"), b"".join(w + b"\r\n" for w in other))


def chewing_phrases():
    with open(CHEWING, "rb") as f:
        raw = f.read()
    seen = set()
    for item in raw.split(b"\0"):
        try:
            text = item.decode("utf-8")
        except UnicodeDecodeError:
            continue
        if not 2 <= len(text) <= 10 or text in seen:
            continue
        b = to_big5(text)
        if b is None or len(b) != 2 * len(text):
            continue
        if any(hanzi_index(b[i], b[i + 1]) < 0 for i in range(0, len(b), 2)):
            continue
        seen.add(text)
        yield b


def phrases(out):
    classes = {}
    kept = []
    for b in chewing_phrases():
        key = (b[:2], len(b))
        if classes.get(key, 0) >= MAX_CLASS:
            continue
        classes[key] = classes.get(key, 0) + 1
        kept.append(b)
    kept.sort()  # groups of one first character stand together
    write(os.path.join(out, "phrase.db"), b"".join(p + b"\r\n" for p in kept))
    return kept


def suggestions(data, out):
    lines = []
    with open(os.path.join(data, "sugest.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            lines.append(line.encode("cp950") + b"\r\n")
    write(os.path.join(out, "SUGEST.DIC"), b"".join(lines))


def big5_lines(text):
    """Big5 bytes of the text, characters that Big5 lacks dropped."""
    return text.replace("\n", "\r\n").encode("cp950", errors="ignore")


def training(data, out):
    with open(FORTUNES, encoding="utf-8", errors="ignore") as f:
        raw = f.read()
    raw = re.sub(r"\x1b\[[0-9;]*m", "", raw)
    raw = "\n".join(line for line in raw.splitlines() if line.strip() != "%")
    traditional = subprocess.run(["opencc", "-c", "s2tw.json"], input=raw, capture_output=True,
                                 text=True, check=True).stdout
    write(os.path.join(out, "train_fortunes.txt"), big5_lines(traditional))
    with open(os.path.join(data, "corpus_zh.txt"), encoding="utf-8") as f:
        own = f.read()
    write(os.path.join(out, "train_own.txt"), big5_lines(own))
    write(os.path.join(out, "train.lst"), b"train_fortunes.txt\r\ntrain_own.txt\r\n")


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    english(out)
    phrases(out)
    suggestions(data, out)
    training(data, out)


if __name__ == "__main__":
    main()
