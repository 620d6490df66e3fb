#!/usr/bin/env python3
"""Compares two folders of screenshots (PNG, 8-bit RGB or RGBA), picture by picture.

For each picture in both folders: how many pixels differ by more than a small tolerance in
any channel, and the box around them. Live windows on the desktop (a clock) differ between
runs; a box elsewhere is a change of look to explain. Only the standard library.

usage: compare-screenshots.py BEFORE_DIR AFTER_DIR [PREFIX]
"""
import os
import struct
import sys
import zlib

TOLERANCE = 16


def load(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat.append(chunk)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA, not interlaced")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(b"".join(idat)), width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if kind == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif kind == 2:
            for x in range(stride):
                line[x] = (line[x] + prev[x]) & 255
        elif kind == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + (left + prev[x]) // 2) & 255
        elif kind == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b, c = prev[x], (prev[x - bpp] if x >= bpp else 0)
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = bytearray(line)
        if bpp == 4:
            del line[3::4]  # colour only
        rows.append(bytes(line))
    return width, height, rows


def compare(before, after):
    w1, h1, a = load(before)
    w2, h2, b = load(after)
    if (w1, h1) != (w2, h2):
        return f"size {w1}x{h1} → {w2}x{h2}"
    count, box = 0, None
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        for x in range(w1):
            p = 3 * x
            if max(abs(ra[p] - rb[p]), abs(ra[p + 1] - rb[p + 1]), abs(ra[p + 2] - rb[p + 2])) > TOLERANCE:
                count += 1
                box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
    if not count:
        return "the same"
    return f"{count} pixels differ, within x {box[0]}–{box[2]}, y {box[1]}–{box[3]}"


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    prefix = sys.argv[3] if len(sys.argv) == 4 else ""
    names = sorted(n for n in os.listdir(after)
                   if n.endswith(".png") and n.startswith(prefix) and os.path.exists(os.path.join(before, n)))
    for name in names:
        try:
            print(f"{name}: {compare(os.path.join(before, name), os.path.join(after, name))}")
        except (OSError, ValueError, zlib.error) as e:
            print(f"{name}: cannot compare ({e})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
