#!/usr/bin/env python3
"""Makes the saver's icon (zelmora.ico) from a frame that zlm render drew.

    build/tools/zlm/zlm render systems/rubber-sheet.zlm --steps 300 --size 640x640 -o frame.png
    resources/windows/make_icon.py frame.png 170 170 320 resources/windows/zelmora.ico

Crops the square of the given left, top and side from the frame (away from
the status text), scales it down by area averaging to 256, 48, 32 and 16
pixels and writes an ICO whose images are PNGs. Reads only 8-bit RGB and
RGBA PNGs without interlacing, which is what zlm writes.
"""
import struct
import sys
import zlib

SIZES = (256, 48, 32, 16)


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def scale(pixels, side):
    """Area-averaged square image of side x side from a square image."""
    source = len(pixels)
    out = []
    for y in range(side):
        y0, y1 = y * source // side, max((y + 1) * source // side, y * source // side + 1)
        row = []
        for x in range(side):
            x0, x1 = x * source // side, max((x + 1) * source // side, x * source // side + 1)
            total, n = [0, 0, 0], 0
            for yy in range(y0, y1):
                for xx in range(x0, x1):
                    for k in range(3):
                        total[k] += pixels[yy][xx][k]
                    n += 1
            row.append(tuple(t // n for t in total))
        out.append(row)
    return out


def png(pixels):
    side = len(pixels)
    raw = b"".join(b"\x00" + bytes(v for p in row for v in (*p, 255)) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    frame, left, top, side, out = sys.argv[1], *map(int, sys.argv[2:5]), sys.argv[5]
    rows = read_png(frame)
    if top + side > len(rows) or left + side > len(rows[0]):
        raise SystemExit("the square does not fit the frame")
    square = [row[left:left + side] for row in rows[top:top + side]]
    images = [png(scale(square, s)) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
