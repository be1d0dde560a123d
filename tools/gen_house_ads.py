#!/usr/bin/env python3
"""Writes the house ads: the promotion art of our other games (the screenshots and icons that
the cross-promotion table names) and the screens that play them.

  content/UI/HouseAds/<game>_shot_1..6.png (the icons are tools/gen_cross_promotion.py's)
  content/Prefabs_UI/Canvas_Ads.json, HouseAd_Video.json, HouseAd_Interstitial.json, HouseAd_Banner.json

Flat vector scenes drawn with signed distances (anti-aliased edges), standard library only;
running it again gives the same bytes. --check fails when a written file is out of date.

  python3 tools/gen_house_ads.py [--check]
"""
import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
CONTENT = os.path.join(ROOT, "content")
W, H = 240, 400      # screenshots (3:5, shown in a phone frame)
ICON = 128
STALE = []


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    def __init__(self, w, h, top, bottom):
        self.w, self.h = w, h
        t, b = hexrgb(top), hexrgb(bottom)
        self.px = []
        for y in range(h):
            f = y / (h - 1)
            c = tuple(int(t[i] + (b[i] - t[i]) * f) for i in range(3))
            self.px.append([list(c) for _ in range(w)])

    def blend(self, x, y, c, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y][x]
        a = min(a, 1.0)
        for i in range(3):
            p[i] = int(p[i] + (c[i] - p[i]) * a + 0.5)

    def shape(self, box, sdf, color, alpha=1.0):
        c = hexrgb(color)
        x0, y0, x1, y1 = box
        for y in range(max(0, int(y0) - 1), min(self.h, int(y1) + 2)):
            for x in range(max(0, int(x0) - 1), min(self.w, int(x1) + 2)):
                d = sdf(x + 0.5, y + 0.5)
                if d < 0.5:
                    self.blend(x, y, c, alpha * min(1.0, 0.5 - d))

    def circle(self, cx, cy, r, color, alpha=1.0):
        self.shape((cx - r, cy - r, cx + r, cy + r), lambda x, y: math.hypot(x - cx, y - cy) - r, color, alpha)

    def rrect(self, x, y, w, h, r, color, alpha=1.0):
        cx, cy, hw, hh = x + w / 2, y + h / 2, w / 2 - r, h / 2 - r

        def sdf(px, py):
            qx, qy = abs(px - cx) - hw, abs(py - cy) - hh
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
        self.shape((x, y, x + w, y + h), sdf, color, alpha)

    def png(self):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            c = kind + data
            return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- the four games -------------------------------------------------------------------

def pebble_pop(c, rnd, scale=1.0):
    """A match puzzle: a board of round pebbles, a few popping."""
    colors = ["#FF6F91", "#FFC75F", "#5CC8FF", "#7BE495", "#B39CD0"]
    s = scale
    c.rrect(14 * s, 70 * s, c.w - 28 * s, c.w - 28 * s, 18 * s, "#3B2A5C")
    n = 6
    cell = (c.w - 44 * s) / n
    for j in range(n):
        for i in range(n):
            col = colors[rnd.randrange(len(colors))]
            cx, cy = 22 * s + cell * (i + 0.5), 78 * s + cell * (j + 0.5)
            c.circle(cx, cy, cell * 0.42, col)
            c.circle(cx - cell * 0.12, cy - cell * 0.14, cell * 0.11, "#FFFFFF", 0.55)
    for _ in range(3):  # sparkles of a pop
        x, y = rnd.uniform(30, c.w - 30) * 1, rnd.uniform(90 * s, 90 * s + c.w - 60 * s)
        c.circle(x, y, 6 * s, "#FFFFFF", 0.9)
    if c.h > c.w:
        c.rrect(30, 330, 180, 40, 20, "#FFC75F")
        for k in range(3):
            c.circle(70 + k * 50, 350, 12, ["#FF6F91", "#5CC8FF", "#7BE495"][k])
        c.rrect(70, 24, 100, 30, 15, "#FFFFFF", 0.9)


def lantern_trails(c, rnd, scale=1.0):
    """A night walk: hills, a winding path and glowing lanterns."""
    for _ in range(int(40 * scale)):
        c.circle(rnd.uniform(0, c.w), rnd.uniform(0, c.h * 0.5), rnd.uniform(0.6, 1.6) * scale, "#FFFFFF", 0.8)
    c.circle(c.w * 0.78, c.h * 0.16, 22 * scale, "#FFF4C2")
    c.circle(c.w * 0.3, c.h * 1.05, c.w * 0.75, "#1F4E5A")
    c.circle(c.w * 0.95, c.h * 1.1, c.w * 0.7, "#173E48")
    for k in range(14):
        t = k / 13
        x = c.w * (0.5 + 0.32 * math.sin(t * 5 + rnd.uniform(0, 0.3)))
        y = c.h * (0.98 - 0.5 * t)
        c.circle(x, y, (16 - 10 * t) * scale, "#E8C07D", 0.85)
    for k in range(5):
        t = (k + rnd.uniform(0.2, 0.8)) / 5
        x = c.w * (0.5 + 0.32 * math.sin(t * 5)) + rnd.choice([-1, 1]) * 24 * scale
        y = c.h * (0.98 - 0.5 * t) - 18 * scale
        c.circle(x, y, 14 * scale, "#FFB347", 0.35)
        c.rrect(x - 5 * scale, y - 7 * scale, 10 * scale, 14 * scale, 4 * scale, "#FFD27F")


def comet_kitchen(c, rnd, scale=1.0):
    """Cooking in space: a counter, pots and comets for ingredients."""
    c.rrect(-10, c.h * 0.62, c.w + 20, c.h * 0.5, 12 * scale, "#F4A261")
    c.rrect(-10, c.h * 0.6, c.w + 20, 14 * scale, 6 * scale, "#E76F51")
    for k in range(3):
        x = c.w * (0.1 + 0.3 * k)
        c.rrect(x, c.h * 0.5, c.w * 0.22, c.h * 0.12, 10 * scale, ["#2A9D8F", "#E9C46A", "#8AB17D"][k])
        c.rrect(x - 4 * scale, c.h * 0.49, c.w * 0.22 + 8 * scale, 8 * scale, 4 * scale, "#264653")
    for _ in range(4):
        x, y = rnd.uniform(c.w * 0.2, c.w * 0.9), rnd.uniform(c.h * 0.08, c.h * 0.4)
        for t in range(8):
            c.circle(x - t * 7 * scale, y - t * 4 * scale, (9 - t) * scale, "#FFE66D", 0.25 + 0.08 * (8 - t))
        c.circle(x, y, 10 * scale, rnd.choice(["#FF6B6B", "#4ECDC4", "#FFE66D"]))


def tidewatch_harbor(c, rnd, scale=1.0):
    """A harbour town: the sea, a lighthouse and boats to guide in."""
    c.rrect(-10, c.h * 0.55, c.w + 20, c.h * 0.5, 0, "#2E86AB")
    for k in range(6):
        y = c.h * (0.6 + 0.07 * k)
        c.rrect(rnd.uniform(-20, c.w * 0.5), y, c.w * 0.4, 4 * scale, 2 * scale, "#A9D6E5", 0.6)
    c.rrect(c.w * 0.68, c.h * 0.22, c.w * 0.12, c.h * 0.34, 6 * scale, "#F6F5F5")
    for k in range(3):
        c.rrect(c.w * 0.68, c.h * (0.28 + 0.09 * k), c.w * 0.12, c.h * 0.035, 0, "#E63946")
    c.circle(c.w * 0.74, c.h * 0.2, 12 * scale, "#FFE66D")
    c.circle(c.w * 0.74, c.h * 0.2, 30 * scale, "#FFE66D", 0.25)
    for _ in range(3):
        x, y = rnd.uniform(10, c.w * 0.55), rnd.uniform(c.h * 0.6, c.h * 0.85)
        c.rrect(x, y, 44 * scale, 14 * scale, 6 * scale, "#6D4C41")
        c.rrect(x + 18 * scale, y - 26 * scale, 4 * scale, 26 * scale, 2 * scale, "#5D4037")
        c.rrect(x + 22 * scale, y - 24 * scale, 18 * scale, 18 * scale, 3 * scale, "#FFFFFF")


GAMES = {
    "pebble_pop": (pebble_pop, "#2B1B47", "#51307A"),
    "lantern_trails": (lantern_trails, "#0B1D3A", "#2C4A6E"),
    "comet_kitchen": (comet_kitchen, "#1B1446", "#6A4C93"),
    "tidewatch_harbor": (tidewatch_harbor, "#F7B267", "#F4845F"),
}


def write(path, data):
    mode = "w" if isinstance(data, str) else "wb"
    if "--check" in sys.argv:
        try:
            with open(path, "rb") as f:
                old = f.read()
        except OSError:
            old = None
        if old != (data.encode("utf-8") if isinstance(data, str) else data):
            STALE.append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, **({"encoding": "utf-8"} if mode == "w" else {})) as f:
        f.write(data)


def art():
    # The ads' own cut of each game: portrait frames for the phone-shaped panel. The icons
    # and the promotion popup's screenshots are the cross-promotion generator's.
    out = os.path.join(CONTENT, "UI", "HouseAds")
    for name, (draw, top, bottom) in GAMES.items():
        for k in range(1, 7):
            c = Canvas(W, H, top, bottom)
            draw(c, random.Random(f"{name}-{k}"))
            write(os.path.join(out, f"{name}_shot_{k}.png"), c.png())


# ---- glyphs the screens tint -------------------------------------------------------------

def seg_dist(px, py, ax, ay, bx, by):
    vx, vy, wx, wy = bx - ax, by - ay, px - ax, py - ay
    t = max(0.0, min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def glyph_png(size, sdf):
    """A white glyph, its edge anti-aliased by the signed distance (RGBA)."""
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            a = max(0.0, min(1.0, 0.5 - sdf(x + 0.5, y + 0.5)))
            row += bytes((255, 255, 255, int(round(255 * a))))
        rows.append(b"\x00" + bytes(row))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def glyphs():
    out = os.path.join(CONTENT, "UI", "HouseAds")
    n = 96
    # Close: two rounded strokes crossing.
    write(os.path.join(out, "Close.png"), glyph_png(n, lambda x, y: min(
        seg_dist(x, y, 24, 24, 72, 72), seg_dist(x, y, 72, 24, 24, 72)) - 7))
    # Play: a rounded triangle pointing right.
    def tri(x, y):
        pts = [(30, 18), (30, 78), (80, 48)]
        inside = all((bx - ax) * (y - ay) - (by - ay) * (x - ax) <= 0 for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]))
        d = min(seg_dist(x, y, *a, *b) for a, b in zip(pts, pts[1:] + pts[:1]))
        return (-d if inside else d) - 4
    write(os.path.join(out, "Play.png"), glyph_png(n, tri))


# ---- screens ---------------------------------------------------------------------------

def rect(anchors, pos=(0, 0), size=(0, 0), pivot=None):
    r = {"anchors": list(anchors), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def node(name, r, comps=(), children=(), active=True):
    n = {"name": name, "rect": r, "components": list(comps), "children": list(children)}
    if not active:
        n["active"] = False
    return n


def image(color, sprite=None, raycast=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(size, color, align="MiddleCenter", min_size=None, key=None):
    t = [{"type": "Text", "text": "", "fontSize": size, "alignment": align, "color": color, "raycastTarget": False,
          "bestFit": True, "minFontSize": min_size or int(size * 0.6)}]
    if key:
        t.append({"type": "LocalizedText", "stringId": key})
    return t


def pill_button(name, r, color, label_key, label_color, font=52):
    return node(name, r, [image(color, "Textures/UI/Pill", True), {"type": "Button"}],
                [node("Label", rect((0, 0, 1, 1), size=(-48, -16)), text(font, label_color, key=label_key))])


def close_button(name, r):
    return node(name, r, [image("#FFFFFF", "Textures/UI/Circle", True), {"type": "Button"}], [
        node("Cross", rect((0.5, 0.5, 0.5, 0.5), size=(84, 84)), [image("#0B2545", "UI/HouseAds/Close")]),
    ])


def full_screen(name, rewarded):
    """The full-screen ad: the promotion playing in a phone frame, the game's card, the timer."""
    top_bar = node("TopBar", rect((0, 1, 1, 1), (0, -30), (-60, 140), (0.5, 1)), [], [
        node("AdBadge", rect((0, 0.5, 0, 0.5), (0, 0), (150, 72), (0, 0.5)), [image("#FFC61A", "Textures/UI/PillShort")],
             [node("Label", rect((0, 0, 1, 1), size=(-20, -8)), text(40, "#0B2545", key="Ad_Label"))]),
        node("Countdown", rect((0, 0.5, 1, 0.5), (0, 0), (-520, 72)), [image("#FFFFFF33", "Textures/UI/Pill")],
             [node("Label", rect((0, 0, 1, 1), size=(-40, -8)), text(40, "#FFFFFF"))]),
        close_button("CloseButton", rect((1, 0.5, 1, 0.5), (0, 0), (132, 132), (1, 0.5))),
    ])
    frame = node("Frame", rect((0.5, 0.5, 0.5, 0.5), (0, 120), (780, 1300)), [image("#0B2545", "Textures/UI/Rounded")], [
        node("Screen", rect((0, 0, 1, 1), size=(-40, -40)), [{"type": "RectMask2D"}], [
            node("ShotA", rect((0.5, 0.5, 0.5, 0.5), size=(740, 1234)), [image("#FFFFFF")]),
            node("ShotB", rect((0.5, 0.5, 0.5, 0.5), size=(740, 1234)), [image("#FFFFFF00")]),
        ]),
        node("Progress", rect((0, 0, 1, 0), (0, -36), (-40, 16), (0.5, 1)), [image("#FFFFFF33", "Textures/UI/Pill")], [
            node("Fill", rect((0, 0, 1, 1)), [dict(image("#FFC61A", "Textures/UI/Pill"), imageType="Filled",
                                                   fillMethod="Horizontal", fillAmount=0)]),
        ]),
    ])
    card = node("Card", rect((0, 0, 1, 0), (0, 40), (-80, 230), (0.5, 0)), [image("#FFFFFF", "Textures/UI/Panel")], [
        node("Icon", rect((0, 0.5, 0, 0.5), (30, 0), (170, 170), (0, 0.5)), [image("#FFFFFF")]),
        node("Name", rect((0, 0.5, 1, 1), (215, -8), (-560, -16), (0, 0.5)), text(50, "#0B2545", "MiddleLeft", 30)),
        node("Tagline", rect((0, 0, 1, 0.5), (215, 8), (-560, -16), (0, 0.5)),
             text(36, "#0277BD", "MiddleLeft", 24, "Ad_Tagline")),
        pill_button("InstallButton", rect((1, 0.5, 1, 0.5), (-30, 0), (300, 132), (1, 0.5)), "#FFC61A", "Ad_Install",
                    "#0B2545", 48),
    ])
    children = [top_bar, frame, card]
    if rewarded:
        children.append(node("Earned", rect((0.5, 0.5, 0.5, 0.5), (0, 120), (700, 150)),
                             [image("#FFC61AEE", "Textures/UI/Pill")],
                             [node("Label", rect((0, 0, 1, 1), size=(-60, -20)), text(56, "#0B2545", key="Ad_RewardEarned"))],
                             active=False))
        children.append(node("Confirm", rect((0, 0, 1, 1)), [image("#0B163099", raycast=True)], [
            node("Panel", rect((0.5, 0.5, 0.5, 0.5), (0, 0), (900, 600)), [image("#FFFFFF", "Textures/UI/Panel")], [
                node("Text", rect((0, 0, 1, 1), (0, 60), (-100, -300)), text(52, "#0B2545", key="Ad_SkipWarning")),
                pill_button("KeepButton", rect((0.5, 0, 0.5, 0), (-200, 60), (370, 140), (0.5, 0)), "#FFC61A",
                            "Ad_KeepWatching", "#0B2545", 46),
                pill_button("CloseAnywayButton", rect((0.5, 0, 0.5, 0), (200, 60), (370, 140), (0.5, 0)), "#E1F5FE",
                            "Ad_CloseAd", "#0277BD", 46),
            ]),
        ], active=False))
    comp = {"type": "HouseAdPanel", "rewarded": rewarded}
    for k, path in {"countdown": "TopBar/Countdown/Label", "closeButton": "TopBar/CloseButton", "shotA": "Frame/Screen/ShotA",
                    "shotB": "Frame/Screen/ShotB", "progress": "Frame/Progress/Fill", "icon": "Card/Icon",
                    "gameName": "Card/Name", "installButton": "Card/InstallButton"}.items():
        comp[k] = {"ref": "Safe/" + path}
    if rewarded:
        comp.update({"earned": {"ref": "Safe/Earned"}, "confirm": {"ref": "Safe/Confirm"},
                     "keepButton": {"ref": "Safe/Confirm/Panel/KeepButton"},
                     "closeAnywayButton": {"ref": "Safe/Confirm/Panel/CloseAnywayButton"}})
    return node(name, rect((0, 0, 1, 1)), [image("#0B1630", raycast=True), comp],
                [node("Safe", rect((0, 0, 1, 1)), [{"type": "SafeArea"}], children)])


def banner():
    """The strip at the bottom of the safe area: one of our games, tappable."""
    strip = node("Strip", rect((0, 0, 1, 0), (0, 0), (0, 180), (0.5, 0)), [image("#FFFFFF", "Textures/UI/Rounded", True),
                                                                         {"type": "Button"}], [
        node("Icon", rect((0, 0.5, 0, 0.5), (20, 0), (130, 130), (0, 0.5)), [image("#FFFFFF")]),
        node("Name", rect((0, 0.5, 1, 1), (170, -6), (-480, -12), (0, 0.5)), text(44, "#0B2545", "MiddleLeft", 28)),
        node("Tagline", rect((0, 0, 1, 0.5), (170, 6), (-480, -12), (0, 0.5)), text(32, "#0277BD", "MiddleLeft", 22, "Ad_Tagline")),
        node("AdBadge", rect((0, 1, 0, 1), (8, -8), (84, 44), (0, 1)), [image("#FFC61A", "Textures/UI/PillShort")],
             [node("Label", rect((0, 0, 1, 1), size=(-12, -6)), text(28, "#0B2545", key="Ad_Label"))]),
        node("Play", rect((1, 0.5, 1, 0.5), (-20, 0), (250, 132), (1, 0.5)), [image("#FFC61A", "Textures/UI/Pill")],
             [node("Label", rect((0, 0, 1, 1), size=(-30, -10)), text(40, "#0B2545", key="Ad_Install"))]),
    ])
    comp = {"type": "HouseAdBanner", "icon": {"ref": "Safe/Strip/Icon"}, "gameName": {"ref": "Safe/Strip/Name"},
            "button": {"ref": "Safe/Strip"}}
    return node("HouseAd_Banner", rect((0, 0, 1, 1)), [comp], [node("Safe", rect((0, 0, 1, 1)), [{"type": "SafeArea"}], [strip])])


def offers():
    """The title's two gem offers: a video every few plays, and the community page."""
    def round_button(name, side, y, color, glyph, label_key, extra=(), w=280, b=190, chip=80):
        # side 1: the right edge, 0: the left edge, `y` down from the screen's top; `b` the
        # circle, `w` the chip under it.
        return node(name, rect((side, 1, side, 1), (16 - 32 * side, y), (w, b + 20 + chip), (side, 1)), [], [
            node("Button", rect((0.5, 1, 0.5, 1), (0, 0), (b, b), (0.5, 1)),
                 [image(color, "Textures/UI/Circle", True), {"type": "Button"}], list(glyph) + list(extra)),
            node("Chip", rect((0, 0, 1, 0), (0, 0), (0, chip), (0.5, 0)), [image("#FFFFFF", "Textures/UI/Pill")],
                 [node("Label", rect((0, 0, 1, 1), size=(-36, -12)), text(34, "#0B2545", min_size=20, key=label_key))]),
        ])
    play = [node("Screen", rect((0.5, 0.5, 0.5, 0.5), (0, 0), (112, 84)), [image("#FFFFFF", "Textures/UI/Rounded")], [
        node("Tri", rect((0.5, 0.5, 0.5, 0.5), (4, 0), (60, 60)), [image("#FF8F00", "UI/HouseAds/Play")])])]
    gem = [node("Gem", rect((1, 1, 1, 1), (6, 6), (64, 64), (1, 1)), [image("#29B6F6", "Textures/UI/Circle")],
                [node("Shine", rect((0.5, 0.5, 0.5, 0.5), (-8, 8), (20, 20)), [image("#FFFFFFCC", "Textures/UI/Circle")])])]
    # A speech bubble: the community's chatter.
    people = [node("Tail", rect((0.5, 0.5, 0.5, 0.5), (-30, -34), (36, 36)), [image("#FFFFFF", "Textures/UI/Circle")]),
              node("Bubble", rect((0.5, 0.5, 0.5, 0.5), (0, 6), (120, 84)), [image("#FFFFFF", "Textures/UI/Rounded")], [
                  node(f"Dot{i}", rect((0.5, 0.5, 0.5, 0.5), (-32 + 32 * i, 0), (20, 20)), [image("#7E57C2", "Textures/UI/Circle")])
                  for i in range(3)])]
    notice = [node("Notice", rect((1, 1, 1, 1), (0, 0), (54, 54), (1, 1)), [image("#FF5252", "Textures/UI/Circle")],
                   [node("Mark", rect((0, 0, 1, 1), size=(-10, -10)), text(38, "#FFFFFF"))], active=False)]
    # Both down the left edge under the gem chip, narrow enough to stay clear of the logo, the
    # best chip and the avatar mission card on a tall phone's canvas (about 960 units wide); the
    # promotion badge is below them. (The right edge has the game service and the booster card.)
    random_offer = round_button("RandomOffer", 0, -476, "#FF8F00", play, "UI_RandomReward_Button", gem,
                                w=200, b=170, chip=70)
    random_offer["active"] = False
    social = round_button("SocialOffer", 0, -196, "#7E57C2", people, "UI_Social_Button", notice, w=200, b=170, chip=70)
    social["children"][0]["children"][-1]["children"][0]["components"][0]["text"] = "!"
    social["children"][0]["children"][-1]["children"][0]["components"][0]["bestFit"] = False
    comps = [{"type": "RandomRewardPresenter", "root": {"ref": "RandomOffer"}, "rewardButton": {"ref": "RandomOffer/Button"}},
             {"type": "FacebookPresenter", "url": "https://skyglide.example/community", "button": {"ref": "SocialOffer/Button"},
              "notice": {"ref": "SocialOffer/Button/Notice"}}]
    return node("RewardOffers", rect((0, 0, 1, 1)), comps, [random_offer, social])


def prefabs():
    out = os.path.join(CONTENT, "Prefabs_UI")
    canvas = {"name": "Canvas_Ads", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 50},
                                                   {"type": "CanvasScaler", "referenceResolution": [1080, 1920],
                                                    "matchWidthOrHeight": 0.5},
                                                   {"type": "HouseAdPresenter"}], "children": []}
    for name, data in {"Canvas_Ads": canvas, "HouseAd_Video": full_screen("HouseAd_Video", True),
                       "HouseAd_Interstitial": full_screen("HouseAd_Interstitial", False),
                       "HouseAd_Banner": banner(), "RewardOffers": offers()}.items():
        write(os.path.join(out, name + ".json"), json.dumps(data, indent=1, ensure_ascii=False) + "\n")


def main():
    art()
    glyphs()
    prefabs()
    if STALE:
        print("stale (run tools/gen_house_ads.py):", *STALE, sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
