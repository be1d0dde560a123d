#!/usr/bin/env python3
"""Writes the avatar models content/Character/Cha/Cha_<c>_<m>.json, their
materials under content/Materials/Avatar/, their small meshes under
content/Meshes/Avatar/ and the one animator controller they share,
content/Character/Controller/Avatar.json.

Seven girls, each with her own hair, outfit, eye colour and wing shape, and
eight models per girl that grow: a belt and cuffs, stockings and shoulder
puffs, a tiara, a second pair of glowing wings, a halo and a brooch, ribbon
trails, and at the top a third pair of wings, a crown and orbiting sparks.
From the fifth model on the wings use the "Shader Forge/Wing" shader, so they
keep their glow when a locked avatar is drawn as a black silhouette.

Every model has the same animated skeleton (Body, Head, LegL/R, ArmL/R,
Wings/L/R, Aura), so one controller drives all 56. Feet are at the model's
local y 0; the model root sits at (0, -0.5, 0) under "player/root/Rotation",
facing +z; about 1.5 high.

Stdlib only, deterministic; `--check` fails when a committed file differs or
a stale generated file is left over.
"""
import json
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
OWNED_DIRS = [os.path.join("Character", "Cha"), os.path.join("Materials", "Avatar"),
              os.path.join("Meshes", "Avatar"), os.path.join("Character", "Controller")]
MODELS_PER_CHARACTER = 8
CONTROLLER = "Character/Controller/Avatar"
WING_SHADER = "Shader Forge/Wing"

# name, hair style, outfit style, wing shape, colours
CHARACTERS = [
    dict(hair="bob_buns", outfit="dress", wing="feather",
         skin=[1.0, 0.86, 0.76], hair_c=[0.38, 0.22, 0.14], eye=[0.30, 0.16, 0.10],
         main=[0.96, 0.52, 0.64], second=[1.0, 0.97, 0.97], accent=[0.86, 0.16, 0.24],
         wing_c=[1.0, 0.96, 0.98], trim=[1.0, 0.84, 0.36], shoe=[0.55, 0.16, 0.22]),
    dict(hair="ponytail", outfit="sailor", wing="fairy",
         skin=[1.0, 0.87, 0.78], hair_c=[0.98, 0.84, 0.42], eye=[0.16, 0.36, 0.80],
         main=[0.22, 0.42, 0.86], second=[0.98, 0.98, 1.0], accent=[0.92, 0.20, 0.22],
         wing_c=[0.72, 0.93, 1.0], trim=[0.92, 0.94, 1.0], shoe=[0.14, 0.18, 0.36]),
    dict(hair="long_straight", outfit="robe", wing="bat",
         skin=[0.98, 0.88, 0.84], hair_c=[0.16, 0.12, 0.24], eye=[0.56, 0.20, 0.72],
         main=[0.42, 0.24, 0.66], second=[0.20, 0.14, 0.32], accent=[0.96, 0.70, 0.22],
         wing_c=[0.56, 0.34, 0.88], trim=[0.98, 0.78, 0.30], shoe=[0.16, 0.10, 0.20]),
    dict(hair="twintails", outfit="tunic", wing="butterfly",
         skin=[0.98, 0.82, 0.68], hair_c=[0.66, 0.28, 0.12], eye=[0.20, 0.54, 0.24],
         main=[0.28, 0.72, 0.40], second=[0.50, 0.34, 0.20], accent=[0.96, 0.86, 0.30],
         wing_c=[0.74, 1.0, 0.46], trim=[0.96, 0.86, 0.40], shoe=[0.42, 0.26, 0.14]),
    dict(hair="short_bow", outfit="sporty", wing="feather",
         skin=[1.0, 0.84, 0.72], hair_c=[0.84, 0.22, 0.12], eye=[0.78, 0.46, 0.10],
         main=[1.0, 0.58, 0.18], second=[1.0, 1.0, 1.0], accent=[1.0, 0.86, 0.20],
         wing_c=[1.0, 0.90, 0.56], trim=[1.0, 0.76, 0.20], shoe=[0.96, 0.96, 0.96]),
    dict(hair="long_wavy", outfit="coat", wing="fairy",
         skin=[1.0, 0.90, 0.86], hair_c=[0.86, 0.90, 0.96], eye=[0.40, 0.72, 0.92],
         main=[0.18, 0.22, 0.48], second=[0.84, 0.88, 0.98], accent=[0.30, 0.62, 0.96],
         wing_c=[0.76, 0.90, 1.0], trim=[0.86, 0.90, 1.0], shoe=[0.12, 0.12, 0.22]),
    dict(hair="twin_buns", outfit="idol", wing="butterfly",
         skin=[1.0, 0.86, 0.80], hair_c=[0.28, 0.82, 0.86], eye=[0.90, 0.28, 0.62],
         main=[0.94, 0.32, 0.72], second=[1.0, 0.94, 0.98], accent=[0.56, 0.28, 0.92],
         wing_c=[1.0, 0.70, 0.96], trim=[1.0, 0.88, 0.52], shoe=[0.90, 0.30, 0.60]),
]

PARAMETERS = [
    {"name": "Respawn", "type": "Trigger"}, {"name": "Run", "type": "Trigger"},
    {"name": "Landing", "type": "Trigger"}, {"name": "Flying", "type": "Trigger"},
    {"name": "ContinueStandBy", "type": "Trigger"}, {"name": "GameState", "type": "Int"},
    {"name": "VelocityY", "type": "Float"}, {"name": "VelocityZ", "type": "Float"},
    {"name": "IsGround", "type": "Bool"}, {"name": "PositionX", "type": "Float"},
]
GAME_STATE_INGAME = 1
GAME_STATE_GAMEOVER = 2


def r4(x):
    v = round(float(x), 4)
    return 0.0 if v == 0 else v


def r3(v):
    return [r4(x) for x in v]


# ---- meshes ----------------------------------------------------------------------
# Front faces wind clockwise seen from the front in this left-handed world,
# i.e. cross(b - a, c - a) points along the normal.

def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(v):
    n = math.sqrt(dot(v, v)) or 1.0
    return [x / n for x in v]


class MeshBuilder:
    def __init__(self):
        self.p, self.n, self.i = [], [], []

    def vert(self, p, n):
        self.p.append(p)
        self.n.append(norm(n))
        return len(self.p) - 1

    def tri(self, a, b, c):
        face = cross(sub(self.p[b], self.p[a]), sub(self.p[c], self.p[a]))
        avg = [self.n[a][k] + self.n[b][k] + self.n[c][k] for k in range(3)]
        self.i += [a, b, c] if dot(face, avg) >= 0 else [a, c, b]

    def json(self):
        return {"positions": [r4(x) for v in self.p for x in v], "normals": [r4(x) for v in self.n for x in v],
                "indices": self.i}


def revolve_mesh(profile, segments=20):
    """profile: [(radius, y)] from bottom to top; closed with caps."""
    b = MeshBuilder()
    rows = []
    for k, (rad, y) in enumerate(profile):
        lo = profile[max(k - 1, 0)]
        hi = profile[min(k + 1, len(profile) - 1)]
        dr, dy = hi[0] - lo[0], hi[1] - lo[1]
        row = []
        for s in range(segments + 1):
            a = 2 * math.pi * s / segments
            d = [math.sin(a), 0, math.cos(a)]
            # outward normal of the profile line (dy, -dr) in the (radius, y) plane
            row.append(b.vert([d[0] * rad, y, d[2] * rad], [d[0] * dy, -dr, d[2] * dy]))
        rows.append(row)
    for k in range(len(rows) - 1):
        for s in range(segments):
            a, c, d, e = rows[k][s], rows[k][s + 1], rows[k + 1][s], rows[k + 1][s + 1]
            b.tri(a, e, d)
            b.tri(a, c, e)
    for (rad, y), up in ((profile[0], -1), (profile[-1], 1)):
        if rad <= 0:
            continue
        centre = b.vert([0, y, 0], [0, up, 0])
        ring = [b.vert([math.sin(2 * math.pi * s / segments) * rad, y, math.cos(2 * math.pi * s / segments) * rad],
                       [0, up, 0]) for s in range(segments + 1)]
        for s in range(segments):
            b.tri(centre, ring[s], ring[s + 1])
    return b.json()


def torus_mesh(minor, segments=28, sides=8):
    """A ring of radius 0.5 lying in the xz plane."""
    b = MeshBuilder()
    grid = []
    for s in range(segments + 1):
        a = 2 * math.pi * s / segments
        d = [math.sin(a), 0, math.cos(a)]
        row = []
        for t in range(sides + 1):
            u = 2 * math.pi * t / sides
            n = [d[0] * math.cos(u), math.sin(u), d[2] * math.cos(u)]
            row.append(b.vert([d[0] * 0.5 + n[0] * minor, n[1] * minor, d[2] * 0.5 + n[2] * minor], n))
        grid.append(row)
    for s in range(segments):
        for t in range(sides):
            a, c, d, e = grid[s][t], grid[s + 1][t], grid[s][t + 1], grid[s + 1][t + 1]
            b.tri(a, c, e)
            b.tri(a, e, d)
    return b.json()


def gem_mesh():
    b = MeshBuilder()
    top, bottom = [0, 0.6, 0], [0, -0.6, 0]
    ring = [[0.4, 0, 0], [0, 0, 0.4], [-0.4, 0, 0], [0, 0, -0.4]]
    for k in range(4):
        p, q = ring[k], ring[(k + 1) % 4]
        for apex in (top, bottom):
            n = norm(cross(sub(p, apex), sub(q, apex)))
            centre = [(apex[j] + p[j] + q[j]) / 3 for j in range(3)]
            if dot(n, centre) < 0:
                n = [-x for x in n]
            b.tri(b.vert(apex, n), b.vert(p, n), b.vert(q, n))
    return b.json()


def wing_mesh(outline):
    """A flat wing in the xy plane growing from the origin along +x, seen from both sides.
    outline: points ordered around the root from the top edge to the bottom edge."""
    b = MeshBuilder()
    for normal in ([0, 0, -1], [0, 0, 1]):
        root = b.vert([0, 0, 0], normal)
        pts = [b.vert([x, y, 0], normal) for x, y in outline]
        for k in range(len(pts) - 1):
            b.tri(root, pts[k], pts[k + 1])
    return b.json()


def scallop(points, depth, per_edge=1):
    """Adds a notch between neighbouring points, pulled towards the root (feather tips)."""
    out = [points[0]]
    for a, c in zip(points, points[1:]):
        for s in range(1, per_edge + 1):
            t = s / (per_edge + 1)
            mx, my = a[0] + (c[0] - a[0]) * t, a[1] + (c[1] - a[1]) * t
            out.append((mx * (1 - depth), my * (1 - depth)))
        out.append(c)
    return out


WING_OUTLINES = {
    # broad rounded angel wing, feathered lower edge
    "feather": [(0.05, 0.16), (0.3, 0.4), (0.62, 0.5), (0.92, 0.46), (1.04, 0.3)] +
               scallop([(1.04, 0.3), (0.96, 0.04), (0.8, -0.16), (0.6, -0.3), (0.38, -0.34), (0.16, -0.24)], 0.12)[1:] +
               [(0.02, -0.06)],
    # slender pointed wing
    "fairy": [(0.04, 0.1), (0.34, 0.34), (0.7, 0.52), (1.02, 0.6), (0.94, 0.36), (0.7, 0.14), (0.44, -0.02),
              (0.62, -0.2), (0.6, -0.36), (0.34, -0.26), (0.1, -0.1)],
    # leathery points
    "bat": [(0.04, 0.12), (0.36, 0.42), (0.72, 0.54), (1.04, 0.5), (0.9, 0.26), (0.96, 0.02), (0.72, -0.02),
            (0.7, -0.26), (0.46, -0.16), (0.34, -0.38), (0.14, -0.16)],
    # two lobes
    "butterfly": [(0.04, 0.14), (0.22, 0.48), (0.54, 0.66), (0.88, 0.64), (1.0, 0.42), (0.84, 0.16), (0.5, 0.0),
                  (0.64, -0.16), (0.7, -0.4), (0.5, -0.52), (0.28, -0.42), (0.1, -0.14)],
}


def meshes():
    out = {
        "Frustum": revolve_mesh([(0.5, -0.5), (0.27, 0.5)]),
        "Flare": revolve_mesh([(0.5, -0.5), (0.44, -0.2), (0.3, 0.2), (0.22, 0.5)]),
        "Cone": revolve_mesh([(0.5, -0.5), (0.26, 0.0), (0.0, 0.5)], 16),
        "Ring": torus_mesh(0.06),
        "ThinRing": torus_mesh(0.03),
        "Gem": gem_mesh(),
    }
    for name, outline in WING_OUTLINES.items():
        out["Wing_" + name] = wing_mesh(outline)
    return out


# ---- animator --------------------------------------------------------------------

def curve(path, prop, keys):
    # paths are below the model root, which carries the animator
    if path != "Body":
        path = "Body/" + path
    return {"path": path, "property": prop, "keys": [[r4(t)] + r3(v) for t, v in keys]}


def loop_keys(length, values):
    """Evenly spaced keys over one loop; the first value closes it."""
    n = len(values)
    return [(length * k / n, values[k]) for k in range(n)] + [(length, values[0])]


def spin(length):
    return curve("Aura", "rotation", [(length * k / 4, [0, 90 * k, 0]) for k in range(5)])


def wings(keys_r):
    """Keys of the right wing's (yaw, roll); the left one mirrors them."""
    return [curve("Wings/R", "rotation", [(t, [0, yaw, roll]) for t, (yaw, roll) in keys_r]),
            curve("Wings/L", "rotation", [(t, [0, -yaw, -roll]) for t, (yaw, roll) in keys_r])]


def limbs(length, arm_l, arm_r, leg_l, leg_r):
    return [curve("ArmL", "rotation", loop_keys(length, arm_l)), curve("ArmR", "rotation", loop_keys(length, arm_r)),
            curve("LegL", "rotation", loop_keys(length, leg_l)), curve("LegR", "rotation", loop_keys(length, leg_r))]


def body(length, pos, rot, scale=None):
    return [curve("Body", "position", loop_keys(length, pos)), curve("Body", "rotation", loop_keys(length, rot)),
            curve("Body", "scale", loop_keys(length, scale or [[1, 1, 1]]))]


def state(name, length, curves, loop=True):
    return {"name": name, "motion": {"length": length, "loop": loop, "curves": curves}}


def controller():
    # Every state animates the same paths, so no pose is left over from the one before.
    idle = state("Idle", 2.4,
                 body(2.4, [[0, 0, 0], [0, 0.05, 0]], [[0, 0, 0], [0, 0, 2], [0, 0, 0], [0, 0, -2]]) +
                 limbs(2.4, [[0, 0, -8], [0, 0, -12]], [[0, 0, 8], [0, 0, 12]], [[0, 0, 0]], [[0, 0, 0]]) +
                 [curve("Head", "rotation", loop_keys(2.4, [[0, 0, 0], [0, 0, 4], [0, 0, 0], [0, 0, -4]]))] +
                 wings(loop_keys(2.4, [(30, 6), (34, 14)])) + [spin(2.4)])
    run = state("Run", 0.5,
                body(0.5, [[0, 0, 0], [0, 0.04, 0]], [[12, 0, 0], [12, 0, 0]]) +
                limbs(0.5, [[-35, 0, -8], [35, 0, -8]], [[35, 0, 8], [-35, 0, 8]],
                      [[35, 0, 0], [-35, 0, 0]], [[-35, 0, 0], [35, 0, 0]]) +
                [curve("Head", "rotation", loop_keys(0.5, [[-6, 0, 0], [-4, 0, 0]]))] +
                wings(loop_keys(0.5, [(56, 8), (52, 14)])) + [spin(1.2)])
    fly = state("Fly", 0.6,
                body(0.6, [[0, 0.1, 0], [0, 0.16, 0]], [[22, 0, 0], [20, 0, 0]]) +
                limbs(0.6, [[0, 0, -72], [0, 0, -66]], [[0, 0, 72], [0, 0, 66]],
                      [[24, 0, 0], [18, 0, 0]], [[30, 0, 0], [36, 0, 0]]) +
                [curve("Head", "rotation", loop_keys(0.6, [[-16, 0, 0], [-14, 0, 0]]))] +
                wings(loop_keys(0.6, [(8, 30), (14, -12)])) + [spin(0.8)])
    fall = state("Fall", 0.4,
                 body(0.4, [[0, 0, 0], [0, 0.02, 0]], [[-12, 0, 0], [-8, 0, 0]]) +
                 limbs(0.4, [[0, 0, -140], [0, 0, -160]], [[0, 0, 160], [0, 0, 140]],
                       [[-20, 0, 0], [12, 0, 0]], [[12, 0, 0], [-20, 0, 0]]) +
                 [curve("Head", "rotation", loop_keys(0.4, [[10, 0, 0], [14, 0, 0]]))] +
                 wings(loop_keys(0.4, [(22, 44), (26, 56)])) + [spin(1.2)])
    land_t = [0, 0.08, 0.18, 0.3]
    land = state("Land", 0.3, [
        curve("Body", "position", [(0, [0, 0, 0]), (0.3, [0, 0, 0])]),
        curve("Body", "rotation", [(0, [8, 0, 0]), (0.3, [12, 0, 0])]),
        curve("Body", "scale", list(zip(land_t, [[1, 1, 1], [1.16, 0.78, 1.16], [0.95, 1.06, 0.95], [1, 1, 1]]))),
        curve("ArmL", "rotation", list(zip(land_t, [[0, 0, -12], [0, 0, -34], [0, 0, -16], [0, 0, -8]]))),
        curve("ArmR", "rotation", list(zip(land_t, [[0, 0, 12], [0, 0, 34], [0, 0, 16], [0, 0, 8]]))),
        curve("LegL", "rotation", [(0, [0, 0, 0]), (0.3, [0, 0, 0])]),
        curve("LegR", "rotation", [(0, [0, 0, 0]), (0.3, [0, 0, 0])]),
        curve("Head", "rotation", list(zip(land_t, [[0, 0, 0], [8, 0, 0], [-4, 0, 0], [-6, 0, 0]]))),
    ] + wings(list(zip(land_t, [(30, 20), (40, 34), (46, 12), (52, 8)]))) + [spin(1.2)], loop=False)
    standby = state("StandBy", 1.6,
                    body(1.6, [[0, 0.06, 0], [0, 0.16, 0]], [[0, 0, 0], [2, 0, 0]]) +
                    limbs(1.6, [[0, 0, -28], [0, 0, -36]], [[0, 0, 28], [0, 0, 36]],
                          [[10, 0, 0], [6, 0, 0]], [[4, 0, 0], [8, 0, 0]]) +
                    [curve("Head", "rotation", loop_keys(1.6, [[0, 0, 0], [-4, 0, 0]]))] +
                    wings(loop_keys(1.6, [(14, 24), (18, -6)])) + [spin(1.6)])

    def on(to, *conds, duration=0.15, frm="Any", exit_time=None):
        t = {"from": frm, "to": to, "duration": duration, "conditions": [dict(c) for c in conds]}
        if exit_time is not None:
            t["hasExitTime"] = True
            t["exitTime"] = exit_time
        return t

    trig = lambda p: {"parameter": p, "mode": "If"}
    gameover = {"parameter": "GameState", "mode": "Equals", "threshold": GAME_STATE_GAMEOVER}
    airborne = {"parameter": "IsGround", "mode": "IfNot"}
    dropping = {"parameter": "VelocityY", "mode": "Less", "threshold": -20}
    return {
        "defaultState": "Idle", "parameters": PARAMETERS,
        "states": [idle, run, fly, fall, land, standby],
        "transitions": [
            on("Idle", trig("Respawn")),
            on("StandBy", trig("ContinueStandBy"), duration=0.25),
            on("Run", trig("Run")),
            on("Fly", trig("Flying"), duration=0.2),
            on("Land", trig("Landing"), duration=0.05),
            # after the squash: back to the idle bob outside a run, else running
            on("Idle", {"parameter": "GameState", "mode": "NotEqual", "threshold": GAME_STATE_INGAME},
               frm="Land", exit_time=1.0, duration=0.2),
            on("Run", frm="Land", exit_time=1.0, duration=0.1),
            # the run is over and she drops out of it
            on("Fall", gameover, airborne, dropping, frm="Run", duration=0.3),
            on("Fall", gameover, airborne, dropping, frm="Fly", duration=0.3),
            on("Run", {"parameter": "IsGround", "mode": "If"}, frm="Fall", duration=0.1),
        ],
    }


# ---- models ----------------------------------------------------------------------

class Model:
    def __init__(self, c, m):
        self.c, self.m = c, m
        self.ch = CHARACTERS[c]
        self.name = f"Cha_{c + 1:02d}_{m + 1:02d}"
        self.materials = {}

    def mat(self, key, color, emission=None, shader="Standard", alpha=1.0, scope="model"):
        """scope: "model" (changes with the model), "character" or "all" (shared)."""
        prefix = {"model": self.name, "character": f"Cha_{self.c + 1:02d}", "all": "Avatar"}[scope]
        name = f"{prefix}_{key}"
        props = {"_Color": r3(color) + [r4(alpha)]}
        if emission is not None and any(e > 0 for e in emission):
            props["_EmissionColor"] = r3(emission) + [1.0]
        self.materials[name] = {"shader": shader, "properties": props}
        return "Materials/Avatar/" + name


def placement(pos, rot=(0, 0, 0), scale=(1, 1, 1)):
    t = {"position": r3(pos)}
    if any(r4(x) for x in rot):
        t["rotation"] = r3(rot)
    if any(r4(x) != 1 for x in scale):
        t["scale"] = r3(scale)
    return t


def part(name, mesh, mat, pos, scale, rot=(0, 0, 0)):
    if mesh not in ("Cube", "Sphere", "Capsule", "Cylinder", "Quad", "Plane"):
        mesh = "Meshes/Avatar/" + mesh
    return {"name": name, "transform": placement(pos, rot, scale),
            "components": [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "material": mat}]}


def group(name, pos, children, rot=(0, 0, 0)):
    return {"name": name, "transform": placement(pos, rot), "children": children}


def scale_c(c, k):
    return [min(1.0, x * k) for x in c]


def hair_parts(style, hair, accent):
    # Head-centred coordinates (the head sphere has radius 0.19).
    p = [part("HairCap", "Sphere", hair, (0, 0.045, -0.035), (0.405, 0.39, 0.41)),
         part("Bangs", "Sphere", hair, (0, 0.11, 0.085), (0.34, 0.15, 0.2))]
    if style == "bob_buns":
        p += [part("SideL", "Sphere", hair, (-0.15, -0.05, -0.01), (0.14, 0.26, 0.2)),
              part("SideR", "Sphere", hair, (0.15, -0.05, -0.01), (0.14, 0.26, 0.2)),
              part("Back", "Sphere", hair, (0, -0.05, -0.09), (0.36, 0.3, 0.26)),
              part("BunL", "Sphere", hair, (-0.13, 0.17, -0.06), (0.13, 0.13, 0.13)),
              part("BunR", "Sphere", hair, (0.13, 0.17, -0.06), (0.13, 0.13, 0.13))]
    elif style == "ponytail":
        p += [part("Back", "Sphere", hair, (0, -0.04, -0.08), (0.36, 0.3, 0.26)),
              part("Tie", "Sphere", accent, (0, 0.13, -0.18), (0.08, 0.08, 0.08)),
              part("Tail1", "Capsule", hair, (0, 0.02, -0.27), (0.11, 0.15, 0.11), (32, 0, 0)),
              part("Tail2", "Capsule", hair, (0, -0.2, -0.32), (0.09, 0.14, 0.09), (12, 0, 0))]
    elif style == "long_straight":
        p += [part("Back", "Capsule", hair, (0, -0.2, -0.09), (0.37, 0.3, 0.17)),
              part("LockL", "Capsule", hair, (-0.16, -0.13, 0.03), (0.065, 0.17, 0.065)),
              part("LockR", "Capsule", hair, (0.16, -0.13, 0.03), (0.065, 0.17, 0.065))]
    elif style == "twintails":
        p += [part("Back", "Sphere", hair, (0, -0.04, -0.08), (0.34, 0.28, 0.24)),
              part("TieL", "Sphere", accent, (-0.17, 0.07, -0.05), (0.07, 0.07, 0.07)),
              part("TieR", "Sphere", accent, (0.17, 0.07, -0.05), (0.07, 0.07, 0.07)),
              part("TailL", "Capsule", hair, (-0.23, -0.12, -0.06), (0.1, 0.2, 0.1), (0, 0, -14)),
              part("TailR", "Capsule", hair, (0.23, -0.12, -0.06), (0.1, 0.2, 0.1), (0, 0, 14))]
    elif style == "short_bow":
        p += [part("Back", "Sphere", hair, (0, -0.03, -0.07), (0.37, 0.3, 0.3)),
              part("TuftL", "Sphere", hair, (-0.14, -0.08, 0.05), (0.09, 0.16, 0.1)),
              part("TuftR", "Sphere", hair, (0.14, -0.08, 0.05), (0.09, 0.16, 0.1)),
              part("BowL", "Cube", accent, (-0.1, 0.2, -0.05), (0.15, 0.1, 0.05), (0, 0, 22)),
              part("BowR", "Cube", accent, (0.1, 0.2, -0.05), (0.15, 0.1, 0.05), (0, 0, -22)),
              part("BowKnot", "Sphere", accent, (0, 0.19, -0.05), (0.07, 0.07, 0.07))]
    elif style == "long_wavy":
        p += [part("Back1", "Sphere", hair, (0, -0.14, -0.1), (0.39, 0.32, 0.25)),
              part("Back2", "Sphere", hair, (0, -0.36, -0.12), (0.37, 0.3, 0.2)),
              part("Back3", "Sphere", hair, (0, -0.56, -0.13), (0.3, 0.24, 0.15)),
              part("LockL", "Capsule", hair, (-0.165, -0.16, 0.03), (0.07, 0.19, 0.07), (0, 0, 6)),
              part("LockR", "Capsule", hair, (0.165, -0.16, 0.03), (0.07, 0.19, 0.07), (0, 0, -6))]
    elif style == "twin_buns":
        p += [part("Back", "Sphere", hair, (0, -0.04, -0.08), (0.35, 0.28, 0.25)),
              part("BunL", "Sphere", hair, (-0.14, 0.17, -0.04), (0.15, 0.15, 0.15)),
              part("BunR", "Sphere", hair, (0.14, 0.17, -0.04), (0.15, 0.15, 0.15)),
              part("TailL", "Capsule", hair, (-0.21, -0.1, -0.08), (0.07, 0.23, 0.07), (0, 0, -8)),
              part("TailR", "Capsule", hair, (0.21, -0.1, -0.08), (0.07, 0.23, 0.07), (0, 0, 8))]
    else:
        raise ValueError(style)
    return p


def outfit_parts(style, main, second, accent, trim):
    """Parts on Body below the head: the torso and what hangs from it."""
    p = [part("Torso", "Capsule", main, (0, 0.8, 0), (0.3, 0.2, 0.22))]
    if style == "dress":
        p += [part("Skirt", "Flare", main, (0, 0.5, 0), (0.58, 0.28, 0.52)),
              part("Collar", "Cylinder", second, (0, 0.975, 0.01), (0.3, 0.015, 0.25)),
              part("ChestBow", "Sphere", accent, (0, 0.93, 0.11), (0.08, 0.06, 0.05))]
    elif style == "sailor":
        p += [part("Blouse", "Capsule", second, (0, 0.82, 0.005), (0.29, 0.17, 0.215)),
              part("Skirt", "Frustum", main, (0, 0.52, 0), (0.52, 0.24, 0.46)),
              part("Collar", "Cube", main, (0, 0.93, -0.1), (0.27, 0.14, 0.03), (14, 0, 0)),
              part("Scarf", "Cone", accent, (0, 0.9, 0.11), (0.09, 0.1, 0.05), (180, 0, 0))]
    elif style == "robe":
        p += [part("Robe", "Frustum", main, (0, 0.36, 0), (0.56, 0.56, 0.5)),
              part("Sash", "Cylinder", accent, (0, 0.64, 0), (0.29, 0.02, 0.23)),
              part("Collar", "Cylinder", second, (0, 0.985, 0), (0.26, 0.02, 0.22))]
    elif style == "tunic":
        p += [part("Shorts", "Cylinder", second, (0, 0.5, 0), (0.27, 0.06, 0.22)),
              part("Tunic", "Frustum", main, (0, 0.56, 0), (0.44, 0.2, 0.38)),
              part("Leaf", "Sphere", accent, (0, 0.96, 0.09), (0.12, 0.04, 0.06), (20, 0, 0))]
    elif style == "sporty":
        p += [part("Stripe", "Cylinder", second, (0, 0.78, 0), (0.305, 0.02, 0.225)),
              part("Skirt", "Frustum", main, (0, 0.53, 0), (0.47, 0.2, 0.41)),
              part("Hem", "Cylinder", second, (0, 0.435, 0), (0.47, 0.012, 0.41)),
              part("Zip", "Cube", second, (0, 0.83, 0.11), (0.02, 0.2, 0.01))]
    elif style == "coat":
        p += [part("Coat", "Frustum", main, (0, 0.44, 0), (0.5, 0.42, 0.44)),
              part("Cape", "Cube", second, (0, 0.72, -0.14), (0.34, 0.52, 0.02), (8, 0, 0)),
              part("Button1", "Sphere", trim, (0, 0.86, 0.115), (0.035, 0.035, 0.02)),
              part("Button2", "Sphere", trim, (0, 0.76, 0.115), (0.035, 0.035, 0.02)),
              part("Button3", "Sphere", trim, (0, 0.66, 0.12), (0.035, 0.035, 0.02))]
    elif style == "idol":
        p += [part("Skirt", "Flare", main, (0, 0.54, 0), (0.56, 0.2, 0.5)),
              part("Frill", "Flare", second, (0, 0.46, 0), (0.64, 0.12, 0.58)),
              part("PuffL", "Sphere", main, (-0.17, 0.95, 0), (0.14, 0.13, 0.14)),
              part("PuffR", "Sphere", main, (0.17, 0.95, 0), (0.14, 0.13, 0.14)),
              part("ChestBow", "Sphere", accent, (0, 0.93, 0.11), (0.09, 0.06, 0.05))]
    else:
        raise ValueError(style)
    return p


def model(c, m):
    md = Model(c, m)
    ch = md.ch
    g = m / (MODELS_PER_CHARACTER - 1)
    glow_k = max(0, m - 3) / 4.0  # 0 up to the fourth model, 1 at the eighth

    skin = md.mat("Skin", ch["skin"], scope="character")
    hair = md.mat("Hair", ch["hair_c"], scope="character")
    eye = md.mat("Eye", ch["eye"], scope="character")
    white = md.mat("EyeLight", [1, 1, 1], [0.6, 0.6, 0.6], scope="all")
    blush = md.mat("Blush", [1.0, 0.62, 0.66], scope="all")
    second = md.mat("Second", ch["second"], scope="character")
    accent = md.mat("Accent", ch["accent"], scale_c(ch["accent"], 0.1), scope="character")
    shoe = md.mat("Shoe", ch["shoe"], scope="character")
    main = md.mat("Outfit", ch["main"], scale_c(ch["main"], 0.05 + 0.3 * glow_k))
    trim = md.mat("Trim", ch["trim"], scale_c(ch["trim"], 0.15 + 0.5 * g))
    glow = md.mat("Glow", [min(1, x * 0.6 + 0.4) for x in ch["wing_c"]], scale_c(ch["wing_c"], 0.7 + 0.3 * glow_k))
    forge = m >= 4
    # Enough glow to read in the silhouette, not so much that the colour washes out to white.
    wing = md.mat("Wing", ch["wing_c"], scale_c(ch["wing_c"], 0.3 + 0.25 * g),
                  shader=WING_SHADER if forge else "Standard", alpha=0.8 if forge else 1.0)
    legwear = second if m >= 2 else skin

    head = group("Head", (0, 1.22, 0), [
        part("Face", "Sphere", skin, (0, 0, 0), (0.38, 0.37, 0.37)),
        part("EyeL", "Sphere", eye, (-0.07, -0.01, 0.165), (0.05, 0.075, 0.03)),
        part("EyeR", "Sphere", eye, (0.07, -0.01, 0.165), (0.05, 0.075, 0.03)),
        part("ShineL", "Sphere", white, (-0.078, 0.012, 0.178), (0.016, 0.02, 0.01)),
        part("ShineR", "Sphere", white, (0.062, 0.012, 0.178), (0.016, 0.02, 0.01)),
        part("BlushL", "Sphere", blush, (-0.11, -0.06, 0.145), (0.05, 0.025, 0.02)),
        part("BlushR", "Sphere", blush, (0.11, -0.06, 0.145), (0.05, 0.025, 0.02)),
    ] + hair_parts(ch["hair"], hair, accent))
    if ch["outfit"] == "robe":  # the witch's hat
        head["children"] += [part("HatBrim", "Cylinder", main, (0, 0.15, -0.01), (0.5, 0.012, 0.5), (-8, 0, 0)),
                             part("Hat", "Cone", main, (0, 0.31, -0.04), (0.3, 0.34, 0.3), (-12, 0, 0)),
                             part("HatBand", "Ring", accent, (0, 0.18, -0.015), (0.29, 0.3, 0.29), (-10, 0, 0))]
    if 3 <= m < 7:
        y = 0.3 if ch["outfit"] == "robe" else 0.15
        head["children"] += [part("Tiara", "ThinRing", trim, (0, y, -0.01), (0.36, 0.5, 0.36), (-14, 0, 0)),
                             part("TiaraGem", "Gem", glow, (0, y + 0.03, 0.17), (0.05, 0.06, 0.03))]
    if m >= 7:
        y = 0.32 if ch["outfit"] == "robe" else 0.17
        crown = [part("CrownBand", "Ring", trim, (0, y, -0.01), (0.34, 0.6, 0.34), (-12, 0, 0))]
        for k in range(5):
            a = math.radians(-60 + 30 * k)
            crown.append(part(f"CrownSpike{k + 1}", "Cone", trim,
                              (math.sin(a) * 0.165, y + 0.05 + (0.02 if k == 2 else 0), math.cos(a) * 0.165 - 0.02),
                              (0.05, 0.09 + (0.03 if k == 2 else 0), 0.05), (-12, 0, 0)))
        crown.append(part("CrownGem", "Gem", glow, (0, y + 0.03, 0.17), (0.06, 0.07, 0.035)))
        head["children"] += crown

    sleeve = main if ch["outfit"] in ("robe", "coat") else skin
    arm_w = 0.1 if sleeve == main else 0.08

    def arm(side):
        sx = -1 if side == "L" else 1
        kids = [part("Arm", "Capsule", sleeve, (0, -0.17, 0), (arm_w, 0.17, arm_w)),
                part("Hand", "Sphere", skin, (0, -0.35, 0), (0.085, 0.085, 0.085))]
        if m >= 1:
            kids.append(part("Cuff", "Cylinder", trim, (0, -0.29, 0), (arm_w + 0.016, 0.012, arm_w + 0.016)))
        if m >= 2 and ch["outfit"] == "idol":  # her puffed sleeves are there from the start
            kids.append(part("Glove", "Sphere", second, (0, -0.34, 0), (0.1, 0.11, 0.1)))
        elif m >= 2:
            kids.append(part("Puff", "Sphere", second if sleeve == skin else trim, (0, -0.02, 0), (0.12, 0.1, 0.12)))
        return group("Arm" + side, (sx * 0.165, 0.97, 0), kids)

    def leg(side):
        sx = -1 if side == "L" else 1
        kids = [part("Leg", "Capsule", legwear, (0, -0.22, 0), (0.095, 0.22, 0.095)),
                part("Shoe", "Sphere", shoe, (0, -0.46, 0.03), (0.11, 0.08, 0.17))]
        if ch["outfit"] == "tunic":
            kids.append(part("Boot", "Cylinder", shoe, (0, -0.34, 0), (0.115, 0.09, 0.115)))
        if m >= 6:
            kids.append(part("Anklet", "Gem", glow, (0, -0.4, 0.1), (0.04, 0.05, 0.03)))
        return group("Leg" + side, (sx * 0.075, 0.5, 0), kids)

    # Wings: span grows with the model; more pairs from the fifth and the eighth.
    span = 0.5 + 0.06 * m
    mesh = "Wing_" + ch["wing"]
    pairs = [("Pair1", (0, 0, 0), 0, span, 0.9)]
    if m >= 4:
        pairs.append(("Pair2", (0, -0.05, 0.005), -38, span * 0.62, 0.85))
    if m >= 7:
        pairs.append(("Pair3", (0, 0.06, -0.01), 26, span * 1.12, 0.9))

    def wing_side(side):
        sx = -1 if side == "L" else 1
        kids = [part(n, mesh, wing, (sx * (0.02 + 0.01 * k), pos[1], pos[2] - 0.012 * k),
                     (sx * s, s * h, 1), (0, 0, sx * roll)) for k, (n, pos, roll, s, h) in enumerate(pairs)]
        return group(side, (sx * 0.04, 0, 0), kids)

    wings_root = group("Wings", (0, 0.88, -0.15), [wing_side("L"), wing_side("R")])

    extras = []
    if m >= 1:
        extras.append(part("Belt", "Ring", trim, (0, 0.64, 0), (0.31, 0.3, 0.245)))
    if m >= 5:
        extras.append(part("Brooch", "Gem", glow, (0, 0.88, 0.125), (0.06, 0.07, 0.03)))
    if m >= 6:
        for side, sx in (("L", -1), ("R", 1)):
            extras += [part("Trail" + side, "Cube", glow, (sx * 0.09, 0.5, -0.36), (0.05, 0.02, 0.5),
                            (-18, sx * 12, 0)),
                       part("TrailTip" + side, "Gem", glow, (sx * 0.13, 0.42, -0.62), (0.05, 0.06, 0.05))]
    aura = []
    if m >= 5:
        aura.append(part("Halo", "Ring", glow, (0, 1.66 if ch["outfit"] != "robe" else 1.8, 0), (0.3, 0.4, 0.3)))
    sparks = 2 if m == 6 else 4 if m >= 7 else 0
    for k in range(sparks):
        a = 2 * math.pi * k / sparks
        aura.append(part(f"Spark{k + 1}", "Gem", glow, (math.sin(a) * 0.46, 0.7 + 0.12 * (k % 2), math.cos(a) * 0.46),
                         (0.06, 0.08, 0.06)))

    body_node = group("Body", (0, 0, 0),
                      outfit_parts(ch["outfit"], main, second, accent, trim) +
                      [part("Neck", "Cylinder", skin, (0, 1.02, 0), (0.08, 0.04, 0.08)), head,
                       arm("L"), arm("R"), leg("L"), leg("R"), wings_root, group("Aura", (0, 0, 0), aura)] + extras)
    prefab = {"name": md.name, "transform": {"position": [0, -0.5, 0]},
              "components": [{"type": "Animator", "controller": CONTROLLER}], "children": [body_node]}
    return md.name, prefab, md.materials


def dump(data):
    text = json.dumps(data, indent=1)
    # numbers of one array on one line
    return re.sub(r"\[[-0-9.e,\s]*\]", lambda mt: "[" + ", ".join(re.split(r"[,\s]+", mt.group(0)[1:-1].strip())) + "]"
                  if mt.group(0)[1:-1].strip() else "[]", text) + "\n"


def outputs():
    files = {os.path.join("Character", "Controller", "Avatar.json"): dump(controller())}
    for name, data in meshes().items():
        files[os.path.join("Meshes", "Avatar", name + ".json")] = json.dumps(data, separators=(",", ":")) + "\n"
    for c in range(len(CHARACTERS)):
        for m in range(MODELS_PER_CHARACTER):
            name, prefab, mats = model(c, m)
            files[os.path.join("Character", "Cha", name + ".json")] = dump(prefab)
            for mname, data in mats.items():
                files[os.path.join("Materials", "Avatar", mname + ".json")] = dump(data)
    return files


def main():
    check = "--check" in sys.argv
    files = outputs()
    stale = []
    for rel, text in sorted(files.items()):
        path = os.path.join(CONTENT, rel)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(rel)
            except FileNotFoundError:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    # Files of the generated folders that this run does not write are left-overs.
    for d in OWNED_DIRS:
        full = os.path.join(CONTENT, d)
        if not os.path.isdir(full):
            continue
        for fn in sorted(os.listdir(full)):
            rel = os.path.join(d, fn)
            if rel in files:
                continue
            if check:
                stale.append(rel + " (not generated)")
            else:
                os.remove(os.path.join(full, fn))
    if stale:
        print("out of date (run tools/gen_avatars.py): " + ", ".join(stale[:5]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
