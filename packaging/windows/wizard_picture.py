#!/usr/bin/env python3
"""The picture on the installer's welcome and finish pages.

    wizard_picture.py IN.png OUT.bmp [WIDTH HEIGHT]

Reads a frame that `zlm render` wrote (8-bit RGB or RGBA, not interlaced),
keeps its top WIDTH*2 x HEIGHT*2 pixels (the status line at the bottom goes),
halves it with a 2x2 box filter (smooth edges at the small size) and writes a
24-bit Windows bitmap of WIDTH x HEIGHT, the form NSIS's wizard pages show
(164 x 314 by default). Exits 1 with a message on any other input.
"""
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows) with rows of RGB bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ValueError("truncated chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA without interlacing is read")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(b"".join(idat))
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of the wrong size")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError("unknown row filter %d" % kind)
        previous = line
        if channels == 4:
            line = bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return width, height, rows


def halve(rows, width, height):
    """The top 2*width x 2*height pixels, averaged 2x2 into width x height."""
    out = []
    for y in range(height):
        top, bottom = rows[2 * y], rows[2 * y + 1]
        line = bytearray(width * 3)
        for x in range(width):
            for ch in range(3):
                i = 6 * x + ch
                line[3 * x + ch] = (top[i] + top[i + 3] + bottom[i] + bottom[i + 3] + 2) // 4
        out.append(bytes(line))
    return out


def write_bmp(path, rows, width, height):
    """A bottom-up 24-bit BMP with BGR pixels and rows padded to 4 bytes."""
    pad = (4 - width * 3 % 4) % 4
    image = bytearray()
    for line in reversed(rows):
        for x in range(width):
            r, g, b = line[3 * x:3 * x + 3]
            image += bytes((b, g, r))
        image += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + image)


def main(argv):
    if len(argv) not in (3, 5):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    width, height = (164, 314) if len(argv) == 3 else (int(argv[3]), int(argv[4]))
    try:
        w, h, rows = read_png(argv[1])
    except (OSError, ValueError, zlib.error) as e:
        print("wizard_picture: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    if w != 2 * width or h < 2 * height:
        print("wizard_picture: %s is %dx%d; it must be %d wide and at least %d high"
              % (argv[1], w, h, 2 * width, 2 * height), file=sys.stderr)
        return 1
    write_bmp(argv[2], halve(rows, width, height), width, height)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
