#!/usr/bin/env python3
"""Counts what zlm view's window shows in an xwd screenshot (as Xvfb gives it):

    view_pixels.py SHOT.xwd X0 Y0 X1 Y1 [--png OUT.png]

prints "red=N blue=N lit=N" for the rectangle [X0,X1) x [Y0,Y1): pixels
clearly red (red above 120 and 60 above green and blue), clearly blue (blue
above 120 and 60 above red and green), and lit at all (any channel above
40). The status text and the check's text, white and pale orange, are
neither red nor blue. --png also writes the rectangle as a PNG, to look at.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_check import pixel, read_xwd, take_png_option, write_png  # noqa: E402


def main():
    args = sys.argv[1:]
    png = take_png_option(args)
    image = read_xwd(args[0])
    x0, y0, x1, y1 = (int(v) for v in args[1:5])
    x0, y0 = max(x0, 0), max(y0, 0)
    x1, y1 = min(x1, image[0]), min(y1, image[1])
    red = blue = lit = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixel(image, x, y)
            red += r > 120 and r > g + 60 and r > b + 60
            blue += b > 120 and b > r + 60 and b > g + 60
            lit += max(r, g, b) > 40
    print(f"red={red} blue={blue} lit={lit}")
    if png:
        w, h = max(x1 - x0, 1), max(y1 - y0, 1)
        width, height, stride, pixels, step = image
        crop = bytearray()
        for y in range(y0, y0 + h):
            crop += pixels[y * stride + step * x0:y * stride + step * (x0 + w)]
        write_png((w, h, w * step, bytes(crop), step), png)


if __name__ == "__main__":
    main()
