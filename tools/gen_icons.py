#!/usr/bin/env python3
"""Writes the white UI icons that screens tint (docs/ui-style.md):

  content/Textures/UI/Icons/<Name>.png      128x128, white with anti-aliased alpha

Each icon is a list of vector shapes on a 100x100 board (y down), added to or cut
from the picture in order, then sampled 4x4 per pixel. Same input, same bytes.

  /usr/bin/python3 tools/gen_icons.py [--check] [content-dir]     (needs python3-numpy)
"""
import math
import os
import struct
import sys
import zlib

import numpy as np

SIZE = 128
SAMPLES = 4


# ---- shapes: each returns a boolean mask over the sample grid (x, y in board units) ----

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def ring(cx, cy, r, w):
    return lambda x, y: np.abs(np.sqrt((x - cx) ** 2 + (y - cy) ** 2) - r) <= w / 2


def rect(x0, y0, x1, y1, r=0.0):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)

    def f(x, y):
        qx = np.clip(x, x0 + r, x1 - r)
        qy = np.clip(y, y0 + r, y1 - r)
        return ((x - qx) ** 2 + (y - qy) ** 2 <= r * r) & (x >= x0) & (x <= x1) & (y >= y0) & (y <= y1)
    return f


def poly(points):
    pts = [(float(a), float(b)) for a, b in points]

    def f(x, y):
        inside = np.zeros(x.shape, dtype=bool)
        for i in range(len(pts)):
            (xa, ya), (xb, yb) = pts[i], pts[i - 1]
            cross = (ya > y) != (yb > y)
            with np.errstate(divide="ignore", invalid="ignore"):
                xi = xa + (y - ya) * (xb - xa) / (yb - ya)
            inside ^= cross & (x < xi)
        return inside
    return f


def line(x0, y0, x1, y1, w):
    """A stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0

    def f(x, y):
        t = np.clip(((x - x0) * dx + (y - y0) * dy) / length2, 0, 1)
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return f


def arc(cx, cy, r, w, a0, a1):
    """A stroke along a circle from angle a0 to a1 (degrees, 0 = right, clockwise on screen), round ends."""
    def f(x, y):
        ang = np.degrees(np.arctan2(y - cy, x - cx)) % 360
        span = (a1 - a0) % 360
        within = ((ang - a0) % 360) <= span
        band = np.abs(np.sqrt((x - cx) ** 2 + (y - cy) ** 2) - r) <= w / 2
        out = band & within
        for a in (a0, a1):
            ex, ey = cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))
            out |= (x - ex) ** 2 + (y - ey) ** 2 <= (w / 2) ** 2
        return out
    return f


def rotated(points, cx, cy, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [(cx + (px - cx) * c - (py - cy) * s, cy + (px - cx) * s + (py - cy) * c) for px, py in points]


def star_points(cx, cy, r_out, r_in, n=5):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(-90 + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---- the set: (op, shape) with op "+" to add and "-" to cut ----

def speaker():
    return [("+", poly([(14, 38), (30, 38), (50, 20), (50, 80), (30, 62), (14, 62)]))]


def note():
    return [("+", ellipse(30, 74, 12, 9)), ("+", ellipse(72, 66, 12, 9)),
            ("+", rect(38, 20, 46, 74)), ("+", rect(80, 12, 88, 66)),
            ("+", poly([(38, 20), (88, 12), (88, 26), (38, 34)]))]


def cloud():
    return [("+", circle(36, 52, 18)), ("+", circle(58, 42, 23)), ("+", circle(76, 58, 14)),
            ("+", rect(20, 52, 88, 72, 10)), ("+", circle(24, 62, 10))]


def gear():
    shapes = [("+", circle(50, 50, 30))]
    for i in range(8):
        tooth = rotated([(43, 10), (57, 10), (59, 26), (41, 26)], 50, 50, i * 45)
        shapes.append(("+", poly(tooth)))
    shapes.append(("-", circle(50, 50, 12)))
    return shapes


ICONS = {
    "Play": [("+", poly([(30, 16), (84, 50), (30, 84)]))],
    "Pause": [("+", rect(24, 16, 42, 84, 6)), ("+", rect(58, 16, 76, 84, 6))],
    "Home": [("+", poly([(50, 12), (92, 48), (82, 48), (82, 88), (18, 88), (18, 48), (8, 48)])),
             ("-", rect(41, 60, 59, 89, 4))],
    "Restart": [("+", arc(50, 52, 30, 12, 300, 220)),
                ("+", poly(rotated([(62, 6), (86, 22), (60, 36)], 62, 22, 0)))],
    "Gear": gear(),
    "Shop": [("+", rect(16, 34, 84, 88, 8)), ("+", arc(50, 34, 17, 8, 180, 0)),
             ("-", circle(36, 48, 4)), ("-", circle(64, 48, 4))],
    "Video": [("+", rect(8, 24, 70, 76, 10)), ("+", poly([(64, 50), (92, 28), (92, 72)])),
              ("-", poly([(30, 37), (52, 50), (30, 63)]))],
    "Booster": [("+", poly([(58, 6), (20, 56), (46, 56), (38, 94), (80, 40), (54, 40), (64, 6)]))],
    "Sound": speaker() + [("+", arc(52, 50, 16, 8, 300, 60)), ("+", arc(52, 50, 32, 8, 305, 55))],
    "SoundOff": speaker() + [("+", line(62, 36, 88, 64, 9)), ("+", line(88, 36, 62, 64, 9))],
    "Music": note(),
    "MusicOff": note() + [("-", line(10, 8, 94, 92, 16)), ("+", line(12, 10, 92, 90, 8))],
    "CloudUp": cloud() + [("-", poly([(54, 34), (70, 52), (60, 52), (60, 70), (48, 70), (48, 52), (38, 52)]))],
    "CloudDown": cloud() + [("-", poly([(54, 72), (70, 54), (60, 54), (60, 36), (48, 36), (48, 54), (38, 54)]))],
    "Close": [("+", line(22, 22, 78, 78, 14)), ("+", line(78, 22, 22, 78, 14))],
    "Check": [("+", line(16, 52, 40, 76, 14)), ("+", line(40, 76, 84, 28, 14))],
    "Trophy": [("+", poly([(24, 12), (76, 12), (74, 40), (66, 54), (56, 60), (44, 60), (34, 54), (26, 40)])),
               ("+", arc(24, 30, 13, 7, 90, 270)), ("+", arc(76, 30, 13, 7, 270, 90)),
               ("+", rect(44, 58, 56, 74)), ("+", rect(28, 74, 72, 88, 4))],
    "Leaderboard": [("+", rect(10, 46, 34, 88, 4)), ("+", rect(38, 16, 62, 88, 4)), ("+", rect(66, 32, 90, 88, 4))],
    "Globe": [("+", ring(50, 50, 36, 8)), ("+", line(14, 50, 86, 50, 7)), ("+", line(50, 14, 50, 86, 7)),
              ("+", lambda x, y: np.abs(np.sqrt(((x - 50) / 17) ** 2 + ((y - 50) / 36) ** 2) - 1) <= 0.11),
              ("+", rect(20, 29, 80, 34)), ("+", rect(20, 66, 80, 71))],
    "Star": [("+", poly(star_points(50, 54, 44, 19)))],
    "Back": [("+", line(22, 50, 82, 50, 13)), ("+", line(22, 50, 46, 26, 13)), ("+", line(22, 50, 46, 74, 13))],
    "Forward": [("+", line(18, 50, 78, 50, 13)), ("+", line(78, 50, 54, 26, 13)), ("+", line(78, 50, 54, 74, 13))],
    "Lock": [("+", rect(18, 44, 82, 90, 8)), ("+", arc(50, 42, 20, 10, 180, 0)), ("+", rect(25, 40, 35, 46)),
             ("+", rect(65, 40, 75, 46)), ("-", circle(50, 62, 7)), ("-", rect(47, 62, 53, 78, 2))],
    "Gem": [("+", poly([(28, 16), (72, 16), (92, 38), (50, 90), (8, 38)])),
            ("-", line(8, 38, 92, 38, 4)), ("-", line(34, 38, 50, 88, 4)), ("-", line(66, 38, 50, 88, 4)),
            ("-", line(28, 16, 34, 38, 4)), ("-", line(72, 16, 66, 38, 4))],
    "Info": [("+", circle(50, 50, 42)), ("-", circle(50, 28, 7)), ("-", rect(43, 42, 57, 76, 4))],
    "Gift": [("+", rect(14, 40, 86, 54, 4)), ("+", rect(20, 56, 80, 90, 4)), ("-", rect(45, 38, 55, 92)),
             ("+", arc(38, 32, 11, 7, 100, 20)), ("+", arc(62, 32, 11, 7, 160, 80))],
}


def render(shapes):
    n = SIZE * SAMPLES
    coords = (np.arange(n, dtype=np.float64) + 0.5) / n * 100.0
    x, y = np.meshgrid(coords, coords)
    pic = np.zeros((n, n), dtype=bool)
    for op, shape in shapes:
        mask = shape(x, y)
        pic = pic | mask if op == "+" else pic & ~mask
    cover = pic.reshape(SIZE, SAMPLES, SIZE, SAMPLES).sum(axis=(1, 3)) / float(SAMPLES * SAMPLES)
    alpha = np.round(cover * 255).astype(np.uint8)
    rgba = np.full((SIZE, SIZE, 4), 255, dtype=np.uint8)
    rgba[:, :, 3] = alpha
    return rgba


def png_bytes(rgba):
    h, w, _ = rgba.shape

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + rgba[row].tobytes() for row in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    content = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    out = os.path.join(content, "Textures", "UI", "Icons")
    os.makedirs(out, exist_ok=True)
    stale = []
    for name in sorted(ICONS):
        data = png_bytes(render(ICONS[name]))
        path = os.path.join(out, name + ".png")
        if check:
            old = open(path, "rb").read() if os.path.exists(path) else b""
            if old != data:
                stale.append(name)
            continue
        with open(path, "wb") as f:
            f.write(data)
    extra = sorted(f[:-4] for f in os.listdir(out) if f.endswith(".png") and f[:-4] not in ICONS)
    if check:
        if stale or extra:
            print("content/Textures/UI/Icons is out of date (%s): run tools/gen_icons.py" %
                  ", ".join(stale + extra), file=sys.stderr)
            return 1
        return 0
    for name in extra:
        os.remove(os.path.join(out, name + ".png"))
    print("wrote %d icons to %s" % (len(ICONS), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
