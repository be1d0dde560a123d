#!/usr/bin/env python3
"""Writes the white, soft-edged shapes that the screens tint with their colours.

  content/Textures/UI/<name>.png

Images are stretched to their boxes without slicing, so each shape is drawn at the
aspect ratio of the boxes that use it (the table below) and its corners stay round.
Edges are anti-aliased by 4x4 supersampling. Standard library only; running it
again gives the same bytes.

  python3 tools/gen_ui_sprites.py [content-dir]
"""
import os
import struct
import sys
import zlib

# name: (width, height, corner radius in pixels); a radius of half the height makes a pill.
SHAPES = {
    "Pill": (320, 100, 50),          # buttons and labels of 3.2:1 (640x200, 576x180, 352x110)
    "PillShort": (264, 100, 50),     # the side-by-side popup buttons (396x150)
    "Panel": (450, 320, 36),         # popup panels of about 1.4:1 (900x640)
    "PanelTall": (450, 560, 36),     # the pause panel (900x1120)
    "Circle": (128, 128, 64),        # round buttons, icons and dots
    "Rounded": (128, 128, 28),       # square chips
    "Sheet": (540, 480, 44),         # the shop's bottom sheet (1080x960)
    "Card": (500, 150, 30),          # wide cards inside a sheet (1000x300)
}

# Small white icons, drawn as unions of polygons and circles on a 0..1 square
# (y down). Each entry: list of ("poly", [(x, y)...]) / ("circle", cx, cy, r) /
# ("ring", cx, cy, r_outer, r_inner, y_max) parts; a "cut" part is subtracted.
ICON_SIZE = 96
ICONS = {
    # padlock: body and shackle
    "IconLock": [("poly", [(0.2, 0.45), (0.8, 0.45), (0.8, 0.9), (0.2, 0.9)]),
                 ("ring", 0.5, 0.45, 0.27, 0.15, 0.47),
                 ("cut", ("circle", 0.5, 0.64, 0.07)), ("cut", ("poly", [(0.47, 0.64), (0.53, 0.64), (0.54, 0.8), (0.46, 0.8)]))],
    # lightning bolt: the booster
    "IconBolt": [("poly", [(0.58, 0.04), (0.2, 0.56), (0.46, 0.56), (0.38, 0.96), (0.8, 0.4), (0.53, 0.4)])],
    # horseshoe magnet with its two pole tips left out (a second image tints them)
    "IconMagnet": [("ring", 0.5, 0.45, 0.38, 0.17, 2.0),
                   ("poly", [(0.12, 0.2), (0.33, 0.2), (0.33, 0.45), (0.12, 0.45)]),
                   ("poly", [(0.67, 0.2), (0.88, 0.2), (0.88, 0.45), (0.67, 0.45)]),
                   ("cut", ("poly", [(0.0, 0.0), (1.0, 0.0), (1.0, 0.2), (0.0, 0.2)]))],
    "IconMagnetTips": [("poly", [(0.12, 0.06), (0.33, 0.06), (0.33, 0.2), (0.12, 0.2)]),
                       ("poly", [(0.67, 0.06), (0.88, 0.06), (0.88, 0.2), (0.67, 0.2)])],
    # close cross
    "IconClose": [("poly", [(0.2, 0.28), (0.28, 0.2), (0.8, 0.72), (0.72, 0.8)]),
                  ("poly", [(0.72, 0.2), (0.8, 0.28), (0.28, 0.8), (0.2, 0.72)])],
    # page arrow pointing right (mirrored by a -1 x scale for left)
    "IconChevron": [("poly", [(0.3, 0.16), (0.42, 0.06), (0.8, 0.5), (0.42, 0.94), (0.3, 0.84), (0.6, 0.5)])],
    "IconChevronLeft": [("poly", [(0.7, 0.16), (0.58, 0.06), (0.2, 0.5), (0.58, 0.94), (0.7, 0.84), (0.4, 0.5)])],
    # cut gem seen from the front
    "IconGem": [("poly", [(0.28, 0.16), (0.72, 0.16), (0.94, 0.4), (0.5, 0.92), (0.06, 0.4)])],
    "IconGemFacet": [("poly", [(0.28, 0.16), (0.72, 0.16), (0.94, 0.4), (0.06, 0.4)])],
}
SAMPLES = 4


def coverage(x, y, w, h, r):
    """Fraction of pixel (x, y) inside a w x h rectangle with corners of radius r."""
    inside = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            cx = min(max(px, r), w - r)
            cy = min(max(py, r), h - r)
            if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                inside += 1
    return inside / (SAMPLES * SAMPLES)


def inside_poly(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def inside_part(px, py, part):
    kind = part[0]
    if kind == "poly":
        return inside_poly(px, py, part[1])
    if kind == "circle":
        return (px - part[1]) ** 2 + (py - part[2]) ** 2 <= part[3] ** 2
    if kind == "ring":
        _, cx, cy, ro, ri, ymax = part
        d2 = (px - cx) ** 2 + (py - cy) ** 2
        return ri * ri <= d2 <= ro * ro and py <= ymax if ymax < 1.5 else ri * ri <= d2 <= ro * ro and py >= cy
    raise ValueError(kind)


def icon_rows(parts, size):
    adds = [p for p in parts if p[0] != "cut"]
    cuts = [p[1] for p in parts if p[0] == "cut"]
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            hit = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (x + (sx + 0.5) / SAMPLES) / size
                    py = (y + (sy + 0.5) / SAMPLES) / size
                    if any(inside_part(px, py, p) for p in adds) and not any(inside_part(px, py, c) for c in cuts):
                        hit += 1
            row += bytes((255, 255, 255, int(round(255 * hit / (SAMPLES * SAMPLES)))))
        rows.append(bytes(row))
    return rows


def png_bytes(width, height, rows):
    """An 8-bit RGBA PNG of `rows` (bytes of width * 4 each)."""
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(path, width, height, rows):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rows))


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    out = os.path.join(content, "Textures", "UI")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, r) in SHAPES.items():
        rows = []
        for y in range(h):
            row = bytearray()
            for x in range(w):
                a = int(round(255 * coverage(x, y, w, h, r)))
                row += bytes((255, 255, 255, a))
            rows.append(bytes(row))
        write_png(os.path.join(out, name + ".png"), w, h, rows)
        print("wrote", os.path.join(out, name + ".png"))
    for name, parts in ICONS.items():
        write_png(os.path.join(out, name + ".png"), ICON_SIZE, ICON_SIZE, icon_rows(parts, ICON_SIZE))
        print("wrote", os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
