#!/usr/bin/env python3
"""The search list of a concordance run, written straight from the rules of the book files and of
the search, without any of the program's code: a second opinion for the benchmark's hit count and
for comparing SUCH.DAT byte for byte.

    concordance_reference.py BIBLE_DIR FIRST_WORD [--and WORD | --or WORD] [--case] [--out FILE]

Searches the 66 books of the book table in order (the whole Bible), case-insensitively unless
--case is given, prints the number of verses found and writes the search list to FILE when asked.
"""
import argparse
import os
import sys

BOOKS = """1MOSE 2MOSE 3MOSE 4MOSE 5MOSE JOSUA RICHTER RUT 1SAMUEL 2SAMUEL 1KOENIG 2KOENIG 1CHRON
2CHRON ESRA NEHEMIA ESTER HIOB PSALM SPRUCH PREDIGER HOHELIED JESAJA JEREMIA KLAGELIE HESKIEL
DANIEL HOSEA JOEL AMOS OBADJA JONA MICHA NAHUM HABAKUK ZEPHANIA HAGGAI SACHAJA MALEA MATTH MARKUS
LUKAS JOHANN APOSTEL ROEMER 1KORINT 2KORINT GALAT EPHES PHILIP KOLOSSER 1THESS 2THESS 1TIMO 2TIMO
TITUS PHILEM 1PETR 2PETR 1JOH 2JOH 3JOH HEBR JAKOB JUDAS OFFEN""".split()
assert len(BOOKS) == 66

_up = bytearray(range(256))
for c in range(ord("a"), ord("z") + 1):
    _up[c] = c - 32
for lower, upper in ((0x81, 0x9A), (0x82, 0x90), (0x84, 0x8E), (0x87, 0x80), (0x91, 0x92), (0x94, 0x99), (0xA4, 0xA5)):
    _up[lower] = upper
UPPER = bytes(_up)

BEFORE = set(b" ([")
AFTER = set(b" !\"),.:;?]")
AFTER_AT_START = AFTER - {ord("]")}


def text_lines(data):
    """Lines as a DOS text file gives them: CR LF, a lone CR or a lone LF ends one; Ctrl-Z ends
    the file."""
    z = data.find(b"\x1a")
    if z >= 0:
        data = data[:z]
    lines, i, n = [], 0, len(data)
    while i < n:
        j = i
        while j < n and data[j] not in (10, 13):
            j += 1
        lines.append(data[i:j])
        if j < n:
            j += 2 if data[j] == 13 and j + 1 < n and data[j + 1] == 10 else 1
        i = j
    return lines


def verses(data):
    """Verse blocks (lines, chapter text, verse text) in the order of the book."""
    source = iter(text_lines(data))

    def read():
        line = next(source, None)
        return None if line is None else line[:80]

    look_ahead, look_marker = None, False
    dollars, phase = [], "single"
    while True:
        block = [b""] * 9
        if phase != "first":
            dollars = []
        if look_marker:
            first = look_ahead
        else:
            while True:
                first = read()
                if first is None:
                    return
                if b"$" in first:
                    break
        if phase == "first":
            phase = "second"
        else:
            dollars = [i + 1 for i, c in enumerate(first) if c == ord("$")]
            phase = "first" if len(dollars) >= 4 else "single"
        next_free, carrier = 2, None
        if phase != "first":
            last = None
            while True:
                line = read()
                if line is None:
                    last = None
                    break
                last = line
                if line and line[:1] != b".":
                    if next_free <= 9:
                        block[next_free - 1] = line
                        if b"$" in line:
                            carrier = next_free - 1
                    next_free += 1
                if len(line) <= 1 or b"$" in line:
                    break
            look_ahead = last
            look_marker = last is not None and b"$" in last
        elif not look_marker:
            look_ahead, look_marker = first, True
        if phase == "first":
            first = first[dollars[0] - 1:dollars[2] - 2]
        elif phase == "second":
            first = first[dollars[2] - 1:]
        else:
            first = first[first.index(b"$"):]
        block[0] = first
        if carrier is not None:
            c = block[carrier]
            block[carrier] = c[:c.index(b"$")]
        d = first.index(b"$")
        chapter = first[d + 1:d + 4]
        if len(chapter) >= 3 and chapter[2:3] == b"/":
            chapter = chapter[:2]
        if len(chapter) >= 2 and chapter[1:2] == b"/":
            chapter = chapter[:1]
        s = first.find(b"/")
        verse = b"" if s < 0 else first[s + 1:s + 3].replace(b"$", b"")
        yield block, chapter, verse


def prepare(typed):
    word = typed[:20]
    start = end = False
    if word[:1] == b" ":
        start, word = True, word[1:]
    if word[-1:] == b" ":
        end, word = True, word[:-1]
    return word, start, end


def line_hit(line, prepared, ignore_case):
    word, start, end = prepared
    if not word:
        return False
    if ignore_case:
        line, word = line.translate(UPPER), word.translate(UPPER)
    p = line.find(word) + 1  # 1-based, 0 when absent
    if p == 0:
        return False
    if not start and not end:
        return True
    after = p + len(word)  # 1-based position of the character after the word
    ends_line = after - 1 == len(line)
    if start and not end:
        return p == 1 or line[p - 2] in BEFORE
    if end and not start:
        return ends_line or line[after - 1] in AFTER
    if p == 1:
        return ends_line or line[after - 1] in AFTER_AT_START
    return line[p - 2] in BEFORE and (ends_line or line[after - 1] in AFTER)


def block_hit(block, prepared, ignore_case):
    hit = False
    for line in block:
        hit = line_hit(line, prepared, ignore_case) or hit
        if not line:
            break
    return hit


def main():
    a = argparse.ArgumentParser()
    a.add_argument("bible")
    a.add_argument("word")
    a.add_argument("--and", dest="both")
    a.add_argument("--or", dest="either")
    a.add_argument("--case", action="store_true")
    a.add_argument("--out")
    o = a.parse_args()
    enc = lambda s: s.encode("cp437")
    first = enc(o.word)
    second = enc(o.both or o.either or "")
    op = "U" if o.both is not None else "O" if o.either is not None else ""
    ignore_case = not o.case
    p1, p2 = prepare(first), prepare(second)
    out = [b'Gefundene Textstellen mit "' + first + b'"']
    if op:
        out.append(b'und mit "' + second + b'"')
    out.append(b"-" * 60)
    hits = 0
    for name in BOOKS:
        fname = name + ".TXT"
        with open(os.path.join(o.bible, fname), "rb") as f:
            data = f.read()
        out += [b"", b"", b"---- Durchsucht: " + enc(fname), b""]
        for block, chapter, verse in verses(data):
            hit = block_hit(block, p1, ignore_case)
            if second and ((op == "U" and hit) or (op == "O" and not hit)):
                hit = block_hit(block, p2, ignore_case)
            if not hit:
                continue
            hits += 1
            out += [b"", enc(fname) + b" " + chapter + b", " + verse, block[0]]
            for line in block[1:]:
                if not line:
                    break
                out.append(line)
    out += [b"", b"   Gefundene Verse: " + str(hits).encode()] + [b""] * 20
    if o.out:
        with open(o.out, "wb") as f:
            f.write(b"\r\n".join(out) + b"\r\n")
    print(hits)


if __name__ == "__main__":
    sys.exit(main())
