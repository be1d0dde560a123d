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


def write_png(path, width, height, rows):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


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


if __name__ == "__main__":
    main()
