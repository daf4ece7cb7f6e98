#!/usr/bin/env python3
"""Compares the PNG and animated PNG pictures of two zlm builds.

    png_frames.py still A.png B.png
    png_frames.py still-rgba A.png B.png  (alpha too must match within the tolerance)
    png_frames.py animation A.png B.png FRAMES DELAY_MS
    png_frames.py count A.png B.png     (prints how many pixels differ at all)

A and B must be PNG files of the same size whose colours (every frame of an
animation, composed as a viewer shows it) pass this verdict. Both builds
draw with the same Mesa, the Linux zlm into an EGL surface and zlm.exe into a
framebuffer object, which Mesa lays out the other way up: the edges of
triangles, smooth lines and points fall on other pixels, so edge pixels
differ (measured over the gallery: up to 20 % of the pixels by a level or
more, 1 % by more than LARGE_CHANNEL_CHANGE, a mean of 0.68 levels), while
no area does. So every pixel that differs at all is counted, and at most
ALLOWED_DIFFERING_SHARE may; the mean change over every channel of every
pixel may be at most ALLOWED_MEAN_DIFFERENCE levels (a tint of the whole
picture moves every pixel); and at most ALLOWED_SOLID pixels may have
changed by more than LARGE_CHANNEL_CHANGE together with all eight of their
neighbours (a missing or moved body changes a solid area; edges are one
pixel wide; the gallery measured none). Alpha is reported, and
compared only by still-rgba (at most ALPHA_SHARE of the pixels may differ by
more than ALPHA_SLACK in alpha): the Linux zlm's EGL surface has an alpha
channel that blending leaves below 255 on lines, as zlm.exe's framebuffer
object has, while a window's pixel format has none. For animations both must
announce FRAMES frames that loop for
ever (acTL), each shown DELAY_MS milliseconds. Prints what it measured;
exits 0 when everything matches, 1 otherwise.
"""
import struct
import sys
import zlib

LARGE_CHANNEL_CHANGE = 24
ALLOWED_DIFFERING_SHARE = 0.5
ALLOWED_MEAN_DIFFERENCE = 2.0        # levels per channel, over the whole frame
ALLOWED_SOLID = 4
ALPHA_SLACK = 40
ALPHA_SHARE = 0.005


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at = 8
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise ValueError("bad CRC in %s" % kind.decode("latin-1"))
        yield kind.decode("latin-1"), body
        at += 12 + length
        if kind == b"IEND":
            return
    raise ValueError("no IEND")


def unfilter(raw, width, height, bpp):
    """The rows of 8-bit samples, each width * bpp bytes, undone from PNG's filters."""
    stride = width * bpp
    rows, prior, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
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
            elif kind != 0:
                raise ValueError("filter type %d" % kind)
        rows.append(line)
        prior = line
    return rows


def to_rgba(rows, width, colour_type, palette, alpha):
    """Each row as a list of (r, g, b, a)."""
    out = []
    for line in rows:
        if colour_type == 6:
            out.append([tuple(line[4 * x:4 * x + 4]) for x in range(width)])
        elif colour_type == 2:
            out.append([tuple(line[3 * x:3 * x + 3]) + (255,) for x in range(width)])
        elif colour_type == 3:
            out.append([palette[i] + (alpha[i] if i < len(alpha) else 255,) for i in line])
        else:
            raise ValueError("colour type %d" % colour_type)
    return out


def read(path):
    """(width, height, frames, acTL, fcTL list); frames composed as shown."""
    data = open(path, "rb").read()
    header = palette = None
    alpha = b""
    actl = None
    controls, parts, current = [], [], None
    for kind, body in chunks(data):
        if kind == "IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == "PLTE":
            palette = [tuple(body[3 * i:3 * i + 3]) for i in range(len(body) // 3)]
        elif kind == "tRNS":
            alpha = body
        elif kind == "acTL":
            actl = struct.unpack(">II", body)
        elif kind == "fcTL":
            current = struct.unpack(">IIIIIHHBB", body)
            controls.append(current)
            parts.append(bytearray())
        elif kind == "IDAT":
            if not parts:
                parts.append(bytearray())
            parts[-1] += body
        elif kind == "fdAT":
            parts[-1] += body[4:]
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace != 0:
        raise ValueError("bit depth %d, interlace %d" % (depth, interlace))
    bpp = {2: 3, 3: 1, 6: 4}[colour_type]
    if actl is None:
        rows = unfilter(zlib.decompress(bytes(parts[0])), width, height, bpp)
        return width, height, [to_rgba(rows, width, colour_type, palette, alpha)], None, []
    frames, canvas = [], [[(0, 0, 0, 0)] * width for _ in range(height)]
    for control, packed in zip(controls, parts):
        _, w, h, x, y, _, _, dispose, blend = control
        if dispose != 0:
            raise ValueError("dispose op %d" % dispose)
        sub = to_rgba(unfilter(zlib.decompress(bytes(packed)), w, h, bpp), w, colour_type, palette, alpha)
        for row in range(h):
            for col in range(w):
                pixel = sub[row][col]
                if blend == 0 or pixel[3] == 255:
                    canvas[y + row][x + col] = pixel
                elif pixel[3] != 0:
                    raise ValueError("partial alpha in a blended frame")
        frames.append([list(r) for r in canvas])
    return width, height, frames, actl, controls


def differing(a, b, channels=range(3), slack=0):
    count = 0
    for row_a, row_b in zip(a, b):
        for pa, pb in zip(row_a, row_b):
            if max(abs(pa[i] - pb[i]) for i in channels) > slack:
                count += 1
    return count


def difference(a, b):
    """(pixels that differ at all, pixels with a channel changed by more than
    LARGE_CHANNEL_CHANGE, those of them whose eight neighbours changed so
    too, the largest channel change, the mean channel change)."""
    count = largest = total = pixels = 0
    large_rows = []
    for row_a, row_b in zip(a, b):
        large_row = []
        for pa, pb in zip(row_a, row_b):
            changes = [abs(pa[i] - pb[i]) for i in range(3)]
            worst = max(changes)
            count += worst > 0
            large_row.append(worst > LARGE_CHANNEL_CHANGE)
            largest = max(largest, worst)
            total += sum(changes)
            pixels += 1
        large_rows.append(large_row)
    large = sum(sum(row) for row in large_rows)
    solid = 0
    for y in range(1, len(large_rows) - 1):
        above, here, below = large_rows[y - 1], large_rows[y], large_rows[y + 1]
        for x in range(1, len(here) - 1):
            if here[x] and all(above[x - 1:x + 2]) and all(below[x - 1:x + 2]) and here[x - 1] and here[x + 1]:
                solid += 1
    return count, large, solid, largest, total / (3.0 * max(pixels, 1))


def verdict(count, solid, mean, pixels):
    """Why the frame does not pass as the other, or an empty string."""
    why = []
    if solid > ALLOWED_SOLID:
        why.append("%d pixels changed by more than %d levels with all their neighbours" % (solid, LARGE_CHANNEL_CHANGE))
    if count > ALLOWED_DIFFERING_SHARE * pixels:
        why.append("%d pixels differ" % count)
    if mean > ALLOWED_MEAN_DIFFERENCE:
        why.append("mean difference %.4f levels" % mean)
    return "; ".join(why)


def main():
    mode, first, second = sys.argv[1:4]
    wa, ha, frames_a, actl_a, controls_a = read(first)
    wb, hb, frames_b, actl_b, controls_b = read(second)
    ok = True
    if (wa, ha) != (wb, hb):
        print("sizes differ: %dx%d and %dx%d" % (wa, ha, wb, hb))
        return 1
    if mode == "count":
        print(differing(frames_a[-1], frames_b[-1]))
        return 0
    if mode == "animation":
        want_frames, want_delay = int(sys.argv[4]), int(sys.argv[5])
        for name, actl, controls in ((first, actl_a, controls_a), (second, actl_b, controls_b)):
            delays = sorted({(c[5], c[6]) for c in controls})
            print("%s: acTL %s, %d fcTL, delays %s" % (name, actl, len(controls), delays))
            if actl != (want_frames, 0) or len(controls) != want_frames or delays != [(want_delay, 1000)]:
                ok = False
    elif actl_a is not None or actl_b is not None:
        print("a still is animated")
        return 1
    if len(frames_a) != len(frames_b):
        print("frame counts differ: %d and %d" % (len(frames_a), len(frames_b)))
        return 1
    for index, (a, b) in enumerate(zip(frames_a, frames_b)):
        count, large, solid, largest, mean = difference(a, b)
        lit = sum(1 for row in a for p in row if max(p[:3]) > 40)
        why = verdict(count, solid, mean, wa * ha)
        print("frame %d: %d of %d pixels differ, %d by more than %d levels (%d of them with all their neighbours), "
              "largest %d, mean %.4f; %d lit, %d differ in alpha%s" %
              (index, count, wa * ha, large, LARGE_CHANNEL_CHANGE, solid, largest, mean, lit, differing(a, b, (3,)),
               ": " + why if why else ""))
        if why or lit == 0:
            ok = False
        if mode == "still-rgba" and differing(a, b, (3,), ALPHA_SLACK) / float(wa * ha) > ALPHA_SHARE:
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
