#!/usr/bin/env python3
"""Reads an xwd screenshot (TrueColor, 24 or 32 bits a pixel, as Xvfb gives) and prints
statistics of a rectangle, for the end-to-end tests of Zelmora.scr:

    screen_check.py SHOT.xwd X0 Y0 X1 Y1 [--png OUT.png]

prints "lit=F bright=F grey=F coloured=F": the fractions of pixels in
[X0,X1) x [Y0,Y1) that are not black (any channel above 40), near white (all
above 180), the grey (128,128,128) of the preview test's parent window, and
coloured (the channels more than 40 apart). The saver's stars, axes and texts
are grey or white, so coloured pixels come from the bodies and their trails
alone. --png also writes the whole screenshot as a PNG.
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    size, width, height, bpp, stride, colours = header[0], header[4], header[5], header[11], header[12], header[19]
    if bpp not in (24, 32):
        raise SystemExit(f"{path}: {bpp} bits per pixel, 24 or 32 expected")
    pixels = data[size + colours * 12:]
    return width, height, stride, pixels, bpp // 8


def pixel(image, x, y):
    width, height, stride, pixels, step = image
    i = y * stride + step * x
    return pixels[i + 2], pixels[i + 1], pixels[i]  # BGR(X), least significant byte first


def write_png(image, out):
    width, height = image[0], image[1]
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(image, x, y)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def take_png_option(args):
    """Removes "--png OUT.png" from args and returns OUT.png, or None."""
    if "--png" not in args:
        return None
    i = args.index("--png")
    png = args[i + 1]
    del args[i:i + 2]
    return png


def main():
    args = sys.argv[1:]
    png = take_png_option(args)
    image = read_xwd(args[0])
    x0, y0, x1, y1 = (int(v) for v in args[1:5])
    x1, y1 = min(x1, image[0]), min(y1, image[1])
    lit = bright = grey = coloured = total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixel(image, x, y)
            total += 1
            lit += max(r, g, b) > 40
            bright += min(r, g, b) > 180
            grey += abs(r - 128) < 3 and abs(g - 128) < 3 and abs(b - 128) < 3
            coloured += max(r, g, b) - min(r, g, b) > 40
    total = max(total, 1)
    print(f"lit={lit / total:.4f} bright={bright / total:.4f} grey={grey / total:.4f} coloured={coloured / total:.4f}")
    if png:
        write_png(image, png)


if __name__ == "__main__":
    main()
