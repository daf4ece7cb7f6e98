#!/usr/bin/env python3
"""Finds a green sun on each monitor of an xwd screenshot, for the
several-monitor test of Zelmora.scr:

    sun_check.py SHOT.xwd WxH+X+Y... [--png OUT.png]

prints, for each monitor, where the middle of its green pixels lies relative
to the monitor's own middle, and whether the monitor's status corner is lit;
exits 0 when on every monitor the sun is within 2 pixels of the middle and
the status text is there.
"""
import re
import sys

from screen_check import pixel, read_xwd, take_png_option, write_png


def main():
    args = sys.argv[1:]
    png = take_png_option(args)
    image = read_xwd(args[0])
    if png:
        write_png(image, png)
    ok = True
    for geometry in args[1:]:
        w, h, x0, y0 = (int(v) for v in re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", geometry).groups())
        sx = sy = n = 0
        for y in range(y0, min(y0 + h, image[1]), 1):
            for x in range(x0, min(x0 + w, image[0])):
                r, g, b = pixel(image, x, y)
                if g > r + 10 and g > b + 10:
                    sx += x - x0
                    sy += y - y0
                    n += 1
        lit = sum(1 for y in range(y0 + h - 14, y0 + h) for x in range(x0, x0 + 120)
                  if y < image[1] and x < image[0] and max(pixel(image, x, y)) > 40)
        if n < 20:
            print(f"{geometry}: no sun; status {lit}")
            ok = False
            continue
        dx, dy = sx / n - (w - 1) / 2, sy / n - (h - 1) / 2
        good = abs(dx) <= 2 and abs(dy) <= 2 and lit > 20
        print(f"{geometry}: sun off the middle by {dx:+.1f},{dy:+.1f}; status {lit} {'ok' if good else 'WRONG'}")
        ok = ok and good
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
