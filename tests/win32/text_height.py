#!/usr/bin/env python3
"""Measures the status text in an xwd screenshot of Zelmora.scr.

    text_height.py SHOT.xwd X0 Y0 X1 Y1

prints "rows=N top=T bottom=B": the rows from the top to the bottom of the
near-white grey pixels (the status text) in [X0,X1) x [Y0,Y1); rows=0 when
there are none.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_picture import read_xwd  # noqa: E402


def main():
    width, height, rows = read_xwd(sys.argv[1])
    x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
    top = bottom = None
    for y in range(max(0, y0), min(y1, height)):
        for r, g, b in rows[y][max(0, x0):min(x1, width)]:
            if r > 128 and abs(r - g) < 8 and abs(g - b) < 8:
                top = y if top is None else top
                bottom = y
                break
    if top is None:
        print("rows=0 top=-1 bottom=-1")
    else:
        print("rows=%d top=%d bottom=%d" % (bottom - top + 1, top, bottom))


if __name__ == "__main__":
    main()
