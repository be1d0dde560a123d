#!/usr/bin/env python3
"""Draws the web app icons (web/icon-192.png, web/icon-512.png): a glider over a sky gradient.

Stdlib only. The shapes stay inside the central 80 % so the icon also works as a maskable one.
Usage: tools/make_web_icons.py [OUT_DIR]   (default: web/ next to this folder)
"""
import os
import struct
import sys
import zlib

TOP = (0x1B, 0x2A, 0x4A)
BOTTOM = (0x5B, 0xA4, 0xE6)
TRACK = (0xF2, 0xB6, 0x3C)
GLIDER = (0xFF, 0xFF, 0xFF)
SHADE = (0xC9, 0xD8, 0xEE)

# Unit-square triangles, drawn in order: a track narrowing to the horizon, then the glider's
# two wings (the far one shaded) pointing up and away.
SHAPES = [
    (TRACK, [(0.38, 0.90), (0.62, 0.90), (0.52, 0.56)]),
    (TRACK, [(0.38, 0.90), (0.52, 0.56), (0.48, 0.56)]),
    (SHADE, [(0.50, 0.16), (0.50, 0.62), (0.74, 0.70)]),
    (GLIDER, [(0.50, 0.16), (0.26, 0.70), (0.50, 0.62)]),
]

SAMPLES = 3  # per axis, for smooth edges


def inside(tri, x, y):
    (ax, ay), (bx, by), (cx, cy) = tri
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def draw(size):
    rows = []
    boxes = []
    for colour, tri in SHAPES:
        xs = [p[0] * size for p in tri]
        ys = [p[1] * size for p in tri]
        boxes.append((colour, [(p[0] * size, p[1] * size) for p in tri],
                      min(xs) - 1, max(xs) + 1, min(ys) - 1, max(ys) + 1))
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    for py in range(size):
        row = bytearray([0])  # filter type 0
        sky = mix(TOP, BOTTOM, py / (size - 1))
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            near = [b for b in boxes if b[2] <= px <= b[3] and b[4] <= py <= b[5]]
            if not near:
                row += bytes(round(c) for c in sky)
                continue
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    c = sky
                    for colour, tri, *_ in near:
                        if inside(tri, x, y):
                            c = colour
                    for i in range(3):
                        acc[i] += c[i]
            n = SAMPLES * SAMPLES
            row += bytes(round(a / n) for a in acc)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
            + chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'web')
    os.makedirs(out, exist_ok=True)
    for size in (192, 512):
        path = os.path.join(out, 'icon-%d.png' % size)
        with open(path, 'wb') as f:
            f.write(png(size, draw(size)))
        print(path)


if __name__ == '__main__':
    main()
