#!/usr/bin/env python3
"""Reads a screenshot in X Window Dump form (xwd -root) and tells what it shows.

    xwd_picture.py stats SHOT.xwd          prints: width height lit coloured colours
    xwd_picture.py png SHOT.xwd OUT.png    writes the picture as a PNG

lit: pixels brighter than a dark grey; coloured: lit pixels whose channels
differ clearly (planets, trails), not grey (stars, text); colours: distinct
colours among all pixels, in steps of 16 per channel.
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        raise ValueError("not a window dump: too short")
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colormap_entries = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported window dump (version %d, format %d, %d bits)" % (version, pixmap_format, bits_per_pixel))
    if not (0 < width <= 16384 and 0 < height <= 16384):
        raise ValueError("unlikely size %dx%d" % (width, height))
    start = header_size + colormap_entries * 12
    if len(data) < start + bytes_per_line * height:
        raise ValueError("window dump cut short")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        pixels = []
        for x in range(0, width * step, step):
            v = int.from_bytes(row[x:x + step], order)
            pixels.append(tuple((v >> s) & 0xFF for s in shifts))
        rows.append(pixels)
    return width, height, rows


def stats(rows):
    lit = coloured = 0
    colours = set()
    for row in rows:
        for r, g, b in row:
            colours.add((r >> 4, g >> 4, b >> 4))
            if max(r, g, b) > 40:
                lit += 1
                if max(r, g, b) - min(r, g, b) > 48:
                    coloured += 1
    return lit, coloured, len(colours)


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) >= 3 and argv[1] == "stats":
        width, height, rows = read_xwd(argv[2])
        print(width, height, *stats(rows))
        return 0
    if len(argv) >= 4 and argv[1] == "png":
        width, height, rows = read_xwd(argv[2])
        write_png(argv[3], width, height, rows)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
