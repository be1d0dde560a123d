#!/usr/bin/env python3
"""Writes the art of the games the title promotes (our own made-up games): each
game's icon (PNG), its animated icon (GIF) and six screenshots, drawn from
simple shapes with 3x3 supersampling. Standard library only, deterministic.

    python3 tools/gen_cross_promotion.py            # write under content/
    python3 tools/gen_cross_promotion.py --check    # exit 1 when content/ differs

Paths follow content/DataTable/CrossPromotionTable.csv: "UI/CrossPromotion/<game>_icon"
and "_shot_<n>", and the animated icon "Gif/<game>_icon.gif".
"""
import argparse
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_files  # noqa: E402

SS = 3  # supersampling


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[tuple(bg) for _ in range(w * SS)] for _ in range(h * SS)]

    def shade(self, fn, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for j in range(max(0, int(y0 * SS)), min(self.h * SS, int(math.ceil(y1 * SS)))):
            y = (j + 0.5) / SS
            row = self.px[j]
            for i in range(max(0, int(x0 * SS)), min(self.w * SS, int(math.ceil(x1 * SS)))):
                c = fn((i + 0.5) / SS, y, row[i])
                if c is not None:
                    row[i] = c

    def gradient(self, top, bottom):
        self.shade(lambda x, y, c: lerp(top, bottom, y / self.h))

    def circle(self, cx, cy, r, col, alpha=1.0):
        self.shade(lambda x, y, c: lerp(c, col, alpha) if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None,
                   (cx - r, cy - r, cx + r, cy + r))

    def rrect(self, x0, y0, x1, y1, rad, col, alpha=1.0):
        def f(x, y, c):
            dx = max(x0 + rad - x, 0, x - (x1 - rad))
            dy = max(y0 + rad - y, 0, y - (y1 - rad))
            return lerp(c, col, alpha) if dx * dx + dy * dy <= rad * rad else None
        self.shade(f, (x0, y0, x1, y1))

    def poly(self, pts, col, alpha=1.0):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def inside(x, y):
            n, ok = len(pts), False
            for k in range(n):
                (ax, ay), (bx, by) = pts[k], pts[(k + 1) % n]
                if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                    ok = not ok
            return ok
        self.shade(lambda x, y, c: lerp(c, col, alpha) if inside(x, y) else None, (min(xs), min(ys), max(xs), max(ys)))

    def pixels(self):
        out = []
        for j in range(self.h):
            row = []
            for i in range(self.w):
                acc = [0.0, 0.0, 0.0]
                for jj in range(SS):
                    for ii in range(SS):
                        c = self.px[j * SS + jj][i * SS + ii]
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                row.append(tuple(max(0, min(255, int(round(v / (SS * SS) * 255)))) for v in acc))
            out.append(row)
        return out


def png(rows, alpha_mask=None):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for j, row in enumerate(rows):
        raw.append(0)
        for i, c in enumerate(row):
            raw += bytes(c)
            if alpha_mask:
                raw.append(alpha_mask[j][i])

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha_mask else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def rounded_mask(w, h, rad):
    mask = []
    for j in range(h):
        row = []
        for i in range(w):
            a = 0
            for jj in range(SS):
                for ii in range(SS):
                    x, y = i + (ii + 0.5) / SS, j + (jj + 0.5) / SS
                    dx = max(rad - x, 0, x - (w - rad))
                    dy = max(rad - y, 0, y - (h - rad))
                    a += dx * dx + dy * dy <= rad * rad
            row.append(int(round(255 * a / (SS * SS))))
        mask.append(row)
    return mask


# ---- GIF (LZW) ------------------------------------------------------------------------

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    width, next_code = min_size + 1, end + 1
    table = {(i,): i for i in range(clear)}
    out, acc, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    emit(clear)
    cur = (indices[0],)
    for v in indices[1:]:
        nxt = cur + (v,)
        if nxt in table:
            cur = nxt
            continue
        emit(table[cur])
        if next_code < 4096:
            table[nxt] = next_code
            next_code += 1
            if next_code - 1 == (1 << width) and width < 12:  # giflib widens one code later than the table grows
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            width, next_code = min_size + 1, end + 1
        cur = (v,)
    emit(table[cur])
    emit(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        out.append(len(data[i:i + 255]))
        out += data[i:i + 255]
    out.append(0)
    return bytes(out)


def quantize(frames, levels=(6, 7, 6)):
    # A fixed 252-colour cube: every frame maps the same way, no search needed.
    lr, lg, lb = levels
    palette = [(int(r * 255 / (lr - 1)), int(g * 255 / (lg - 1)), int(b * 255 / (lb - 1)))
               for r in range(lr) for g in range(lg) for b in range(lb)]
    out = []
    for rows in frames:
        idx = []
        for row in rows:
            for (r, g, b) in row:
                idx.append((round(r * (lr - 1) / 255) * lg + round(g * (lg - 1) / 255)) * lb + round(b * (lb - 1) / 255))
        out.append(idx)
    return palette, out


def gif(frames, delay_cs):
    h, w = len(frames[0]), len(frames[0][0])
    palette, indexed = quantize(frames)
    palette += [(0, 0, 0)] * (256 - len(palette))
    out = bytearray(b"GIF89a") + struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    for c in palette:
        out += bytes(c)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for idx in indexed:
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 1 << 2, delay_cs, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, w, h, 0)
        out.append(8)
        out += sub_blocks(lzw(idx, 8))
    out.append(0x3B)
    return bytes(out)


# ---- the games --------------------------------------------------------------------------

def rgb(h):
    return tuple(int(h[i:i + 2], 16) / 255 for i in (1, 3, 5))


PEBBLES = [rgb("#FF6B6B"), rgb("#FFD166"), rgb("#06D6A0"), rgb("#4D96FF"), rgb("#B983FF")]


def draw_pebble_pop(c, t, seed, w, h, icon):
    c.gradient(rgb("#FFF1D6"), rgb("#FFC9A8"))
    cols, rows = (4, 4) if icon else ((8, 5) if w > h else (5, 8))
    cell = min(w / (cols + 1), h / (rows + 1.5))
    ox, oy = (w - cols * cell) / 2, (h - rows * cell) / 2 + (0 if icon else cell * 0.4)
    for j in range(rows):
        for i in range(cols):
            k = (i * 7 + j * 3 + seed * 5 + (i * j) % 3) % len(PEBBLES)
            bounce = math.sin(t * 2 * math.pi + i * 0.9 + j * 0.6) * cell * 0.08
            cx, cy = ox + (i + 0.5) * cell, oy + (j + 0.5) * cell + bounce
            r = cell * 0.40
            c.circle(cx + r * 0.1, cy + r * 0.15, r, (0, 0, 0), 0.15)
            c.circle(cx, cy, r, PEBBLES[k])
            c.circle(cx - r * 0.35, cy - r * 0.35, r * 0.28, (1, 1, 1), 0.55)
    if not icon:
        c.rrect(w * 0.05, h * 0.03, w * 0.95, h * 0.03 + cell * 0.7, cell * 0.3, rgb("#FF8E72"))
        for k in range(3):
            c.circle(w * 0.12 + k * cell * 0.6, h * 0.03 + cell * 0.35, cell * 0.2, (1, 1, 0.8))


def draw_lantern_trails(c, t, seed, w, h, icon):
    c.gradient(rgb("#1B1F4B"), rgb("#3B2A6B"))
    for k in range(30 if not icon else 12):
        x = (k * 37 + seed * 13) % w
        y = (k * 53 + seed * 7) % int(h * 0.55)
        c.circle(x, y, 0.7 if not icon else 1.2, (1, 1, 0.9), 0.8)
    c.poly([(0, h), (w * 0.35, h * 0.55), (w * 0.65, h * 0.55), (w, h)], rgb("#2C3E50"))
    c.poly([(w * 0.3, h), (w * 0.47, h * 0.55), (w * 0.53, h * 0.55), (w * 0.7, h)], rgb("#C8A165"))
    n = 3 if icon else 5
    for k in range(n):
        f = (k + (t % 1.0)) / n
        y = h * 0.55 + (h * 0.42) * f
        s = (0.25 + f) * (w * 0.09 if icon else min(w, h) * 0.07)
        for side in (-1, 1):
            x = w / 2 + side * (w * 0.04 + f * w * 0.28)
            flick = 0.8 + 0.2 * math.sin(t * 12 + k * 2 + side)
            c.circle(x, y - s * 1.2, s * 1.6, rgb("#FFB347"), 0.25 * flick)
            c.rrect(x - s * 0.5, y - s * 1.9, x + s * 0.5, y - s * 0.5, s * 0.35, rgb("#FF7F3F"))
            c.circle(x, y - s * 1.2, s * 0.3, (1, 0.95, 0.7), flick)
    if icon:
        c.circle(w * 0.75, h * 0.22, w * 0.09, (1, 0.97, 0.85))


def draw_comet_kitchen(c, t, seed, w, h, icon):
    c.gradient(rgb("#0E1A40"), rgb("#2E4A8B"))
    for k in range(20):
        c.circle((k * 41 + seed * 11) % w, (k * 29 + seed * 5) % h, 0.8 if not icon else 1.0, (1, 1, 1), 0.7)
    cx, cy = w * 0.5, h * (0.58 if icon else 0.62)
    pr = min(w, h) * (0.26 if icon else 0.2)
    c.circle(cx, cy + pr * 0.25, pr * 1.25, rgb("#3D3D4E"))
    c.rrect(cx - pr * 1.5, cy + pr * 0.1, cx + pr * 1.5, cy + pr * 0.45, pr * 0.15, rgb("#5B5B70"))
    c.circle(cx, cy, pr, rgb("#C0C7D6"))
    c.circle(cx, cy, pr * 0.8, rgb("#FFB54D"))
    c.circle(cx - pr * 0.3, cy - pr * 0.2, pr * 0.22, rgb("#FF6B3D"))
    c.circle(cx + pr * 0.25, cy + pr * 0.15, pr * 0.18, rgb("#7BD389"))
    a = t * 2 * math.pi + seed
    ox, oy = cx + math.cos(a) * pr * 1.6, cy - pr * 1.1 + math.sin(a) * pr * 0.5
    for k in range(6):
        f = k / 6
        c.circle(ox - math.cos(a) * pr * 0.25 * k, oy - math.sin(a) * pr * 0.1 * k - pr * 0.05 * k,
                 pr * 0.22 * (1 - f * 0.8), rgb("#9AD8FF"), 0.7 * (1 - f))
    c.circle(ox, oy, pr * 0.24, (1, 1, 0.9))
    if not icon:
        for k in range(3):
            c.rrect(w * 0.06 + k * w * 0.1, h * 0.05, w * 0.14 + k * w * 0.1, h * 0.05 + h * 0.06, 3,
                    [rgb("#FF6B3D"), rgb("#7BD389"), rgb("#FFB54D")][(k + seed) % 3])


def draw_tidewatch_harbor(c, t, seed, w, h, icon):
    c.gradient(rgb("#8FD3FF"), rgb("#E8F7FF"))
    c.circle(w * 0.78, h * 0.2, min(w, h) * 0.1, rgb("#FFE066"))
    sea = h * 0.55
    c.shade(lambda x, y, col: lerp(rgb("#2E86DE"), rgb("#1B4F9C"), (y - sea) / (h - sea)) if y > sea + math.sin(
        x * 0.15 + t * 2 * math.pi) * 1.5 else None, (0, sea - 3, w, h))
    c.rrect(0, sea - h * 0.12, w * 0.28, sea + 2, 2, rgb("#B5835A"))
    c.rrect(w * 0.05, sea - h * 0.32, w * 0.13, sea - h * 0.12, 2, rgb("#F4F1DE"))
    c.poly([(w * 0.04, sea - h * 0.32), (w * 0.09, sea - h * 0.4), (w * 0.14, sea - h * 0.32)], rgb("#E63946"))
    boats = 1 if icon else 3
    for k in range(boats):
        bx = w * (0.55 if icon else 0.4 + 0.2 * k) + math.sin(t * 2 * math.pi + k) * 2
        by = sea + math.sin(t * 2 * math.pi + k * 1.7) * 1.5
        s = min(w, h) * (0.3 if icon else 0.14)
        c.poly([(bx - s, by), (bx + s, by), (bx + s * 0.7, by + s * 0.35), (bx - s * 0.7, by + s * 0.35)],
               [rgb("#E63946"), rgb("#F4A261"), rgb("#2A9D8F")][(k + seed) % 3])
        c.rrect(bx - s * 0.05, by - s * 1.1, bx + s * 0.05, by, 1, rgb("#5C4033"))
        c.poly([(bx + s * 0.08, by - s * 1.05), (bx + s * 0.75, by - s * 0.2), (bx + s * 0.08, by - s * 0.2)],
               (1, 1, 1))
    if not icon:
        for k in range(4):
            c.circle(w * (0.2 + 0.18 * k), h * 0.14 + (k % 2) * 4, 5, (1, 1, 1), 0.8)


GAMES = [
    ("pebble_pop", draw_pebble_pop, True),
    ("lantern_trails", draw_lantern_trails, False),
    ("comet_kitchen", draw_comet_kitchen, True),
    ("tidewatch_harbor", draw_tidewatch_harbor, False),
]
GIF_SIZE, GIF_FRAMES, GIF_DELAY = 64, 8, 12
ICON_SIZE = 128


def build():
    files = {}
    for name, draw, horizontal in GAMES:
        c = Canvas(ICON_SIZE, ICON_SIZE, (1, 1, 1))
        draw(c, 0.0, 0, ICON_SIZE, ICON_SIZE, True)
        files["UI/CrossPromotion/%s_icon.png" % name] = png(c.pixels(), rounded_mask(ICON_SIZE, ICON_SIZE, 26))
        frames = []
        for f in range(GIF_FRAMES):
            c = Canvas(GIF_SIZE, GIF_SIZE, (1, 1, 1))
            draw(c, f / GIF_FRAMES, 0, GIF_SIZE, GIF_SIZE, True)
            frames.append(c.pixels())
        files["Gif/%s_icon.gif" % name] = gif(frames, GIF_DELAY)
        w, h = (240, 135) if horizontal else (135, 240)
        for n in range(1, 7):
            c = Canvas(w, h, (1, 1, 1))
            draw(c, n * 0.13, n, w, h, False)
            files["UI/CrossPromotion/%s_shot_%d.png" % (name, n)] = png(c.pixels())
    return files


# ---- the screens: both badges, the link popup with its slot designs, the reward popup ----

import json  # noqa: E402

from ui_kit import node  # noqa: E402

INK, SKY, GOLD, WHITE, GEM = "#0B2545", "#0277BD", "#FFC61A", "#FFFFFF", "#FF5FA2"


def box(anchors, pos, size, pivot=None):
    r = {"anchors": list(anchors), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


FILL = box([0, 0, 1, 1], [0, 0], [0, 0])


def image(color, sprite=None, raycast=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value, size, color, align="MiddleCenter", key=None, min_size=None):
    c = [{"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False,
          "bestFit": True, "minFontSize": min_size or max(20, size * 6 // 10)}]
    if key:
        c.append({"type": "LocalizedText", "stringId": key})
    return c


def pop_in(delay=0.0):
    return {"type": "TweenAnimation", "animationType": "Scale", "duration": 0.35, "easeType": "OutBack",
            "autoPlay": True, "isIndependentUpdate": True, "endValueV3": [0.6, 0.6, 1], "isFrom": True, "delay": delay}


def gem(name, pos, size, anchors=(0, 0.5, 0, 0.5), pivot=(0, 0.5), color=GEM, facet="#FFFFFF66"):
    # The game's own gem, as on the counter and in the shop (a gold coin vanished on the gold badge).
    return node(name, box(anchors, pos, [size, size], pivot), [image(color, "Textures/UI/IconGem")], [
        node("Facet", FILL, [image(facet, "Textures/UI/IconGemFacet")])])


def tile(name, icon_components):
    # A white rounded tile with the game's icon, a soft shadow under it; the tile is the button.
    return [
        node("Shadow", box([0.5, 1, 0.5, 1], [0, -14], [200, 200], [0.5, 1]), [image("#0B254540", "Textures/UI/Rounded")]),
        node(name, box([0.5, 1, 0.5, 1], [0, 0], [200, 200], [0.5, 1]),
             [image(WHITE, "Textures/UI/Rounded", raycast=True), {"type": "Button"},
              {"type": "TweenAnimation", "animationType": "PunchScale", "duration": 0.5, "endValueV3": [0.08, 0.08, 0],
               "autoPlay": False, "id": "tap"}],
             [node("Icon", box([0, 0, 1, 1], [0, 0], [-22, -22]), icon_components)]),
    ]


def reward_badge():
    gift = node("Gift", box([0.5, 0, 0.5, 0], [0, 0], [180, 70], [0.5, 0]),
                [image(GOLD, "Textures/UI/Pill"), pop_in(0.2)],
                [gem("Gem", [14, 0], 46),
                 node("Plus", box([0, 0, 1, 1], [34, 0], [-80, -8]), text("+", 40, INK, "MiddleLeft")),
                 node("Amount", box([0, 0, 1, 1], [34, 0], [-60, -8]), text("0", 40, INK, "MiddleCenter"))])
    root = node("root", FILL, [], tile("Tile", [image(WHITE, raycast=False), {"type": "GifPlayer"}]) + [gift])
    return node("CrossPromotion2", box([1, 1, 1, 1], [-36, -670], [210, 300], [1, 1]), [{
        "type": "CrossPromotion2Presenter", "root": {"ref": "root"}, "gifPlayer": {"ref": "root/Tile/Icon"},
        "button": {"ref": "root/Tile"}, "rewardAmountText": {"ref": "root/Gift/Amount"},
        "giftObject": {"ref": "root/Gift"}}], [root])


def link_badge():
    caption = node("Caption", box([0.5, 0, 0.5, 0], [0, 0], [210, 70], [0.5, 0]), [image("#0B254599", "Textures/UI/Pill")],
                   [node("Label", box([0, 0, 1, 1], [0, 0], [-28, -10]), text("", 34, WHITE, key="UI_CrossPromo_Title"))])
    gift = node("Gift", box([1, 1, 1, 1], [14, 14], [72, 72], [1, 1]), [image("#FF5A5F", "Textures/UI/Circle"), pop_in(0.3)],
                [gem("Gem", [0, 0], 44, (0.5, 0.5, 0.5, 0.5), (0.5, 0.5), WHITE, "#FFD6E8")])
    root = node("root", FILL, [], tile("Tile", [image(WHITE), {"type": "GifPlayer"}]) + [caption])
    root["children"][1]["children"].append(gift)
    # Down the left edge under the two gem offers, below the avatar mission card.
    return node("CrossPromotionButton", box([0, 1, 0, 1], [16, -770], [210, 300], [0, 1]), [{
        "type": "CrossPromotionButton", "root": {"ref": "root"}, "iconImage": {"ref": "root/Tile/Icon"},
        "gifPlayer": {"ref": "root/Tile/Icon"}, "button": {"ref": "root/Tile"}, "giftObject": {"ref": "root/Tile/Gift"}}],
        [root])


def layout(name, horizontal):
    slot_h = 300 if horizontal else 410  # the slot and a margin; clear of the buttons below
    panel = node("panel", FILL, [], [
        node("icon_bg", box([0, 1, 0, 1], [60, -150], [190, 190], [0, 1]), [image(WHITE, "Textures/UI/Rounded")],
             [node("Icon", box([0, 0, 1, 1], [0, 0], [-16, -16]), [image(WHITE)])]),
        node("Text_Title", box([0, 1, 1, 1], [150, -170], [-340, 110], [0.5, 1]), text("", 64, INK, "MiddleLeft")),
        node("Text_Desc", box([0, 1, 1, 1], [150, -270], [-340, 70], [0.5, 1]),
             text("", 38, SKY, "MiddleLeft", key="UI_CrossPromo_Reward")),
        node("scroll view", box([0, 1, 1, 1], [0, -380], [-80, slot_h + 20], [0.5, 1]),
             [image("#EAF4FB", "Textures/UI/Rounded", raycast=True)],
             [node("viewport", box([0, 0, 1, 1], [0, 0], [-30, -20]), [{"type": "RectMask2D"}], [
                 node("Content", box([0, 0, 0, 1], [0, 0], [0, 0], [0, 0.5]))])]),
    ])
    # References run from the popup's root.
    view = "Panel/" + name + "/panel/scroll view/viewport"
    panel["children"][3]["components"].append({"type": "ScrollRect", "content": {"ref": view + "/Content"},
                                               "viewport": {"ref": view}, "horizontal": True,
                                               "vertical": False})
    return node(name, FILL, [], [panel], active=False)


def link_popup():
    ok = node("Button_OK_And", box([0.5, 0, 0.5, 0], [170, 60], [480, 170], [0.5, 0]),
              [image(GOLD, "Textures/UI/Pill", raycast=True), {"type": "Button"}], [
                  node("Text", box([0, 0.5, 1, 0.5], [0, 22], [-40, 80]), text("", 52, INK, key="UI_CrossPromo_PlayNow")),
                  node("StarIcon", box([0.5, 0.5, 0.5, 0.5], [-40, -40], [44, 44]), [image("#FFF3C4", "Textures/UI/Circle")]),
                  node("Image", box([0.5, 0.5, 0.5, 0.5], [24, -40], [110, 46]), [image("#0B254522", "Textures/UI/Pill")],
                       [node("Amount", box([0, 0, 1, 1], [0, 0], [-10, -4]), text("", 36, INK))])])
    ios = node("Button_OK_Ios", box([0.5, 0, 0.5, 0], [170, 60], [480, 170], [0.5, 0]),
               [image(GOLD, "Textures/UI/Pill", raycast=True), {"type": "Button"}],
               [node("Text", box([0, 0, 1, 1], [0, 0], [-40, -20]), text("", 52, INK, key="UI_CrossPromo_PlayNow"))])
    close = node("btn_close", box([0.5, 0, 0.5, 0], [-250, 60], [300, 170], [0.5, 0]),
                 [image("#E3ECF5", "Textures/UI/Pill", raycast=True), {"type": "Button"}, {"type": "ButtonEscape"}],
                 [node("Label", box([0, 0, 1, 1], [0, 0], [-30, -20]), text("", 48, INK, key="UI_Button_Close"))])
    panel = node("Panel", box([0.5, 0.5, 0.5, 0.5], [0, 0], [960, 1060]),
                 [image(WHITE, "Textures/UI/PanelTall", raycast=True), pop_in()],
                 [node("Header", box([0, 1, 1, 1], [0, -40], [-80, 80], [0.5, 1]),
                       text("", 46, SKY, key="UI_CrossPromo_Title")),
                  layout("Horizontal_CP", True), layout("Vertical_CP", False), ok, ios, close])
    return node("QuorinGameLinkPopup", FILL, [
        image("#0B163088", raycast=True),
        {"type": "CrossPromotionPresenter", "PlayNow_Aos": {"ref": "Panel/Button_OK_And"},
         "PlayNow_Ios": {"ref": "Panel/Button_OK_Ios"}, "Close": {"ref": "Panel/btn_close"},
         "RewardText": {"ref": "Panel/Button_OK_And/Image/Amount"}}], [panel])


def reward_popup():
    panel = node("Panel", box([0.5, 0.5, 0.5, 0.5], [0, 0], [860, 640]),
                 [image(WHITE, "Textures/UI/Panel", raycast=True), pop_in()], [
                     node("Title", box([0, 1, 1, 1], [0, -50], [-80, 160], [0.5, 1]),
                          text("", 48, INK, key="UI_CrossPromo_RewardDone")),
                     gem("Gem", [-70, 20], 110, (0.5, 0.5, 0.5, 0.5), (0.5, 0.5)),
                     node("Reward", box([0.5, 0.5, 0.5, 0.5], [100, 20], [220, 110]), text("", 80, INK, "MiddleLeft")),
                     node("Ok", box([0.5, 0, 0.5, 0], [0, 50], [480, 160], [0.5, 0]),
                          [image(GOLD, "Textures/UI/Pill", raycast=True), {"type": "Button"}, {"type": "ButtonEscape"}],
                          [node("Label", box([0, 0, 1, 1], [0, 0], [-30, -20]), text("", 56, INK, key="UI_Button_OK"))])])
    return node("QuorinGameRewardPopup", FILL, [
        image("#0B163088", raycast=True),
        {"type": "CrossPromotionSuccessPresenter", "Ok": {"ref": "Panel/Ok"}, "RewardText": {"ref": "Panel/Reward"}}],
        [panel])


def slot(horizontal):
    w, h = (480, 270) if horizontal else (220, 390)
    return node("CP_Slot_" + ("Horizontal" if horizontal else "Vertical"), box([0, 0.5, 0, 0.5], [0, 0], [w, h], [0, 0.5]),
                [image(WHITE)])


def ui_files():
    dump = lambda o: (json.dumps(o, indent=1, ensure_ascii=False) + "\n").encode()
    return {
        "Prefabs_UI/CrossPromotion2Badge.json": dump(reward_badge()),
        "Prefabs_UI/CrossPromotionBadge.json": dump(link_badge()),
        "UI/QuorinGameLinkPopup.json": dump(link_popup()),
        "UI/QuorinGameRewardPopup.json": dump(reward_popup()),
        "UI/CP_Slot_Horizontal.json": dump(slot(True)),
        "UI/CP_Slot_Vertical.json": dump(slot(False)),
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--out", default=os.path.join(root, "content"))
    args = ap.parse_args()
    files = build()
    files.update(ui_files())
    return gen_files.write_or_check("gen_cross_promotion", files, args.out, args.check)


if __name__ == "__main__":
    sys.exit(main())
