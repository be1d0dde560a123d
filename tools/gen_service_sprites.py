#!/usr/bin/env python3
"""Writes the white shapes and icons of the game service's own screens (the
achievement list, the leaderboard, the unlock banner) and of the title's
service buttons, which the screens tint:

  content/Textures/GameService/<name>.png

Like tools/gen_ui_sprites.py: drawn at the aspect ratio of the boxes that use
them, anti-aliased by 4x4 supersampling, standard library only, same bytes on
every run.

  python3 tools/gen_service_sprites.py [--check] [content-dir]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_ui_sprites import inside_poly, png_bytes  # noqa: E402

SAMPLES = 4


def rounded(px, py, x0, y0, x1, y1, r, top_only=False):
    """Inside the rectangle [x0,x1]x[y0,y1] with corner radius r (top corners only when asked)."""
    if px < x0 or px > x1 or py < y0 or py > y1:
        return False
    if top_only and py > y0 + r:
        return True
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def circle(px, py, cx, cy, r):
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def ring(px, py, cx, cy, r0, r1):
    d = (px - cx) ** 2 + (py - cy) ** 2
    return r0 * r0 <= d <= r1 * r1


def segment(px, py, ax, ay, bx, by, half):
    """Within `half` of the segment a-b (a thick line with round ends)."""
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    qx, qy = ax + t * vx - px, ay + t * vy - py
    return qx * qx + qy * qy <= half * half


# Icons on a 128 x 128 grid, y downwards.
def trophy(x, y):
    bowl = (rounded(x, y, 34, 18, 94, 40, 4) or
            (y >= 30 and circle(x, y, 64, 40, 30) and y <= 70 + 0.0 * x))
    handles = (ring(x, y, 34, 44, 10, 17) and x < 36) or (ring(x, y, 94, 44, 10, 17) and x > 92)
    stem = rounded(x, y, 57, 66, 71, 92, 3)
    base = rounded(x, y, 38, 92, 90, 110, 6)
    return bowl or handles or stem or base


def lock(x, y):
    body = rounded(x, y, 28, 56, 100, 112, 12)
    shackle = ring(x, y, 64, 56, 20, 32) and y <= 56
    legs = rounded(x, y, 32, 54, 44, 64, 2) or rounded(x, y, 84, 54, 96, 64, 2)
    hole = circle(x, y, 64, 80, 8) or rounded(x, y, 60, 80, 68, 98, 3)
    return (body or shackle or legs) and not hole


def close(x, y):
    return segment(x, y, 36, 36, 92, 92, 8) or segment(x, y, 92, 36, 36, 92, 8)


def star(x, y):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = 54 if k % 2 == 0 else 23
        pts.append((64 + r * math.cos(a), 68 + r * math.sin(a)))
    return inside_poly(x, y, pts)


def podium(x, y):
    """Three bars of a leaderboard."""
    return (rounded(x, y, 16, 60, 44, 108, 5) or rounded(x, y, 50, 30, 78, 108, 5) or
            rounded(x, y, 84, 76, 112, 108, 5))


def person(x, y):
    return circle(x, y, 64, 42, 22) or (y >= 74 and circle(x, y, 64, 118, 44) and y <= 110)


def cloud_up(x, y):
    """A cloud with an arrow: the cloud shapes' icons (up: save, down: load)."""
    body = (circle(x, y, 48, 72, 24) or circle(x, y, 74, 60, 30) or circle(x, y, 96, 78, 18) or
            rounded(x, y, 30, 70, 110, 96, 13))
    arrow = inside_poly(x, y, [(64, 50), (84, 72), (72, 72), (72, 90), (56, 90), (56, 72), (44, 72)])
    return body and not arrow


def cloud_down(x, y):
    body = (circle(x, y, 48, 72, 24) or circle(x, y, 74, 60, 30) or circle(x, y, 96, 78, 18) or
            rounded(x, y, 30, 70, 110, 96, 13))
    arrow = inside_poly(x, y, [(64, 92), (84, 70), (72, 70), (72, 52), (56, 52), (56, 70), (44, 70)])
    return body and not arrow


def arrow_left(x, y):
    return inside_poly(x, y, [(14, 64), (62, 20), (62, 46), (114, 46), (114, 82), (62, 82), (62, 108)])


def arrow_right(x, y):
    return arrow_left(128 - x, y)


ICONS = {"ArrowLeft": arrow_left, "ArrowRight": arrow_right, "Trophy": trophy, "Lock": lock, "Close": close, "Star": star, "Podium": podium, "Person": person,
         "CloudUp": cloud_up, "CloudDown": cloud_down}

# Boxes: (width, height, radius, top corners only). Drawn at half the canvas size of their boxes.
SHAPES = {
    "Sheet": (540, 820, 30, True),    # the screens' sheet, 1080 x 1640, square at the bottom edge
    "Row": (490, 82, 20, False),      # list rows, 980 x 164
    "Banner": (470, 90, 45, False),   # the unlock banner, 940 x 180
    "Tag": (150, 56, 28, False),      # small tags ("You"), 150 x 56
    "Header": (490, 50, 25, False),   # the leaderboard's column band, 980 x 100
    "PanelSquare": (480, 490, 36, False),  # the cloud panel, 960 x 980
    "Column": (200, 210, 24, False),  # the cloud panel's two columns, 400 x 420
}


STALE = []
CHECK = "--check" in sys.argv


def write_png(path, width, height, rows):
    png = png_bytes(width, height, rows)
    if CHECK:
        try:
            with open(path, "rb") as f:
                if f.read() == png:
                    return
        except FileNotFoundError:
            pass
        STALE.append(path)
        return
    with open(path, "wb") as f:
        f.write(png)


def render(w, h, inside):
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            n = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                        n += 1
            row += bytes((255, 255, 255, int(round(255 * n / (SAMPLES * SAMPLES)))))
        rows.append(bytes(row))
    return rows


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    content = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "content")
    out = os.path.join(content, "Textures", "GameService")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, r, top) in SHAPES.items():
        write_png(os.path.join(out, name + ".png"), w, h,
                  render(w, h, lambda x, y: rounded(x, y, 0, 0, w, h, r, top)))
    for name, fn in ICONS.items():
        write_png(os.path.join(out, name + ".png"), 128, 128, render(128, 128, fn))
    if STALE:
        print("out of date: " + ", ".join(STALE) + ": run tools/gen_service_sprites.py", file=sys.stderr)
        return 1
    if not CHECK:
        print("wrote", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
