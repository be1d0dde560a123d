#!/usr/bin/env python3
"""Writes the gem content: the faceted gem mesh, its material and template and
the gem layouts per difficulty level (standard library only, deterministic).
The pick-up effect is with the other effects in gen_track.py.

    /usr/bin/python3 tools/gen_gems.py            # write under content/
    /usr/bin/python3 tools/gen_gems.py --check    # exit 1 when content/ differs
    /usr/bin/python3 tools/gen_gems.py --out DIR  # write under DIR instead

A layout's first child holds one child per gem slot. The game adds a slot's
position to the deck's world position; a deck sits at its block's origin and
its top runs down the line (0, -12, 18) pitched THETA, so slot s units along
the line and h above the surface is (x, h cos - s sin, h sin + s cos).

The gem spawner does not wrap levels, so the last band reaches far: 30-999 is
about 100 km of track, beyond any run, and parses once into under a thousand
numbers (a range like 1-9999 would cost ten times that for nothing). Past it
the game falls back to every layout.
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_files  # noqa: E402

THETA = math.degrees(math.atan2(12.0, 18.0))
SIN, COS = math.sin(math.radians(THETA)), math.cos(math.radians(THETA))
HOVER = 0.8  # above the deck surface; her centre rides 0.5 above it
DECK_END = 18.5  # along the line: decks are 19.8..20.6 long, kicker decks 12 plus the kicker
GAP_END = 20.9  # the next row's deck starts at 21.63; beyond 18 in z a gem would lie past its block

# (first level, last level, difficulty 0..1)
BANDS = [(1, 4, 0.0), (5, 9, 0.15), (10, 14, 0.3), (15, 19, 0.45), (20, 24, 0.6), (25, 29, 0.8), (30, 999, 1.0)]


def r4(v):
    v = round(v, 4)
    return 0.0 if v == 0 else v


def slot_pos(x, s, h=HOVER):
    return [r4(x), r4(h * COS - s * SIN), r4(h * SIN + s * COS)]


def spread(n, a, b):
    return [a + (b - a) * i / (n - 1) for i in range(n)] if n > 1 else [(a + b) / 2]


def layout(name, points):
    slots = [{"name": f"Gem_{i:02d}", "transform": {"position": slot_pos(*p)}} for i, p in enumerate(points)]
    return {"name": name, "children": [{"name": "Slots", "children": slots}]}


def band_layouts(a, b, t):
    rng = f"{a}-{b}"
    n = 5 + round(4 * t)  # 5 gems at first, 9 at the top
    out = {}
    out[f"Line_{rng}"] = [(0.0, s) for s in spread(n, 2.0, DECK_END - 1)]
    amp = 1.2 + 2.3 * t  # past the magnet's 3 at the top: she has to weave
    out[f"ZigZag_{rng}"] = [((amp if i % 2 else -amp), s) for i, s in enumerate(spread(n + 1, 2.0, DECK_END))]
    reach = 2.0 + 3.0 * t
    for side, key in ((-1, "ArcL"), (1, "ArcR")):
        out[f"{key}_{rng}"] = [(side * reach * math.sin(math.pi / 2 * i / (n - 1)), s)
                               for i, s in enumerate(spread(n, 2.0, DECK_END))]
    if a >= 5:
        # Over the gap to the next row, rising a little: taken by staying on line.
        m = 3 + round(2 * t)
        out[f"Leap_{rng}"] = [(0.0, s, HOVER + 0.6 * math.sin(math.pi * i / (m - 1)))
                              for i, s in enumerate(spread(m, DECK_END - 1, GAP_END))]
    if a >= 10:
        # Along the outside of the decks: only a steer toward the edge brings them in.
        side_x = 3.5 + 1.5 * t
        for side, key in ((-1, "SideL"), (1, "SideR")):
            out[f"{key}_{rng}"] = [(side * side_x, s) for s in spread(n - 1, 3.0, DECK_END)]
    if a >= 20:
        # A slalom across both outsides and back, finishing over the gap.
        pts = []
        for i, s in enumerate(spread(n + 2, 1.5, GAP_END - 1)):
            pts.append((4.2 * math.sin(math.pi * i / 3.0), s))
        out[f"Slalom_{rng}"] = pts
    return {k: layout(k, v) for k, v in out.items()}


def gem_mesh():
    """A round brilliant in miniature: table, eight-sided crown, pavilion to a point.
    Vertices are not shared between facets, so each facet shades flat."""
    k = 8
    table_r, girdle_r = 0.2, 0.34
    table_y, girdle_y, culet_y = 0.16, 0.0, -0.34
    pos, idx = [], []

    def ring(r, y, off=0.0):
        return [(r * math.cos(2 * math.pi * (i + off) / k), y, r * math.sin(2 * math.pi * (i + off) / k))
                for i in range(k)]

    def cross_dot(a, b, c):
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        centroid = [(a[i] + b[i] + c[i]) / 3 for i in range(3)]
        return sum(n[i] * centroid[i] for i in range(3))

    # The engine's winding, as the showcase gem has it: its first facet.
    wind = 1 if cross_dot((0, 0.6, 0), (0, 0, 0.4), (0.4, 0, 0)) > 0 else -1

    def tri(a, b, c):
        if cross_dot(a, b, c) * wind < 0:
            b, c = c, b
        base = len(pos) // 3
        for p in (a, b, c):
            pos.extend(r4(v) for v in p)
        idx.extend([base, base + 1, base + 2])

    top = ring(table_r, table_y, 0.5)
    gird = ring(girdle_r, girdle_y)
    centre = (0.0, table_y, 0.0)
    culet = (0.0, culet_y, 0.0)
    for i in range(k):
        j = (i + 1) % k
        tri(centre, top[j], top[i])
        tri(top[i], gird[i], gird[j])
        tri(top[i], gird[j], top[j])
        tri(culet, gird[i], gird[j])
    return {"positions": pos, "indices": idx}


def gem_template():
    spin = {
        "type": "Animator", "defaultState": "Spin", "parameters": [],
        "states": [{"name": "Spin", "motion": {"length": 3, "loop": True, "curves": [
            {"path": "", "property": "rotation", "keys": [[0, 0, 0, 0], [1.5, 0, 180, 0], [3, 0, 360, 0]]}]}}],
        "transitions": [],
    }
    return {"name": "yellow_gem", "tag": "Gem", "children": [
        {"name": "Model", "transform": {"scale": [1.3, 1.3, 1.3]}, "components": [
            {"type": "MeshFilter", "mesh": "Meshes/YellowGem"},
            {"type": "MeshRenderer", "material": "Materials/GemYellow"},
            spin]}]}


def gem_material():
    return {"shader": "Standard", "properties": {"_Color": [1.0, 0.8, 0.18, 1], "_EmissionColor": [0.55, 0.38, 0.05, 1]}}


def build():
    files = {}

    def put(path, data):
        files[path] = (json.dumps(data, indent=2, ensure_ascii=False) + "\n").encode("utf-8")

    put("Meshes/YellowGem.json", gem_mesh())
    put("Materials/GemYellow.json", gem_material())
    put("Prefabs_Ingame/Jewelry/yellow_gem.json", gem_template())
    for a, b, t in BANDS:
        for name, data in band_layouts(a, b, t).items():
            put(f"Prefabs_Ingame/Jewelry/{name}.json", data)
    return files


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    ap.add_argument("--out", default=os.path.join(root, "content"))
    args = ap.parse_args()
    files = build()
    folder = os.path.join(args.out, "Prefabs_Ingame", "Jewelry")
    stale = []
    if os.path.isdir(folder):
        stale = [os.path.join("Prefabs_Ingame/Jewelry", f) for f in sorted(os.listdir(folder))
                 if f.endswith(".json") and os.path.join("Prefabs_Ingame/Jewelry", f) not in files]
    return gen_files.write_or_check("gen_gems", files, args.out, args.check, stale,
                                    "/usr/bin/python3 tools/gen_gems.py")


if __name__ == "__main__":
    sys.exit(main())
