#!/usr/bin/env python3
"""Writes the track content: block templates per difficulty level, the start
block, the two bonus platforms, environment pieces, effects, the block
materials and their tiling textures (standard library only, deterministic).

    /usr/bin/python3 tools/gen_track.py            # write under content/
    /usr/bin/python3 tools/gen_track.py --check    # exit 1 when content/ differs
    /usr/bin/python3 tools/gen_track.py --out DIR  # write under DIR instead

Geometry the block spawner and the player code rely on:
- row k's template root sits at (0, -12 - 12k, 26 + 18k); in a template the
  track line runs from (0, 0, 0) towards (0, -12, 18), pitched THETA down;
- every deck top lies on that line from local z = 0 and ends before z = 18;
  the rest of the row is the gap to the next row's deck;
- pieces are unit cubes sized by their local scale (x width, y thickness,
  z length), so box colliders match the mesh and tiling can follow the scale.

Positive x rotation turns +z downward (left-handed, y up), so a deck pitched
+THETA about x runs its local +z down the line.
"""
import argparse
import json
import math
import os
import struct
import sys
import zlib

THETA = math.degrees(math.atan2(12.0, 18.0))  # 33.69 degrees down
ROW_ALONG = math.hypot(12.0, 18.0)  # 21.63: one row's length along the line
THICK = 0.6
DIP = 0.04  # how far a deck's ends lie under (start) and over (end) the line
LEVELS = 30  # the spawner's maxDifficulty: templates cover 0..29

# Levels grouped into bands; each template of a band carries the band's range.
BANDS = [(0, 1), (2, 4), (5, 7), (8, 10), (11, 13), (14, 16), (17, 19), (20, 22), (23, 25), (26, 29)]
CHECKPOINTS = [5, 10, 15, 20, 25]

# Kicker: deck length along the line, kicker length and pitch up. A ball on it
# at 20..24 (arriving at 20, plus the slope's push) lands two rows on.
KICK_DECK, KICK_LEN, KICK_PITCH = 12.0, 3.0, 15.0


def r4(v):
    v = round(v, 4)
    return 0.0 if v == 0 else v


def vec(*v):
    return [r4(x) for x in v]


def rot_x(deg, p):
    """Rotates p about x; positive angles turn +z towards -y."""
    a = math.radians(deg)
    x, y, z = p
    return (x, y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def lerp_level(level, a, b, top=25):
    t = (min(max(level, 1), top) - 1) / (top - 1)
    return a + (b - a) * t


# ---- objects -------------------------------------------------------------------


def obj(name, tag=None, layer=None, pos=None, rot=None, scale=None, components=None, children=None, active=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    t = {}
    if pos is not None:
        t["position"] = vec(*pos)
    if rot is not None:
        t["rotation"] = vec(*rot)
    if scale is not None:
        t["scale"] = vec(*scale)
    if t:
        o["transform"] = t
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(material, shape="Cube"):
    return [{"type": "MeshFilter", "mesh": shape}, {"type": "MeshRenderer", "material": "Materials/" + material}]


def box(name, tag, material, pos, scale, rot=None, layer="Road"):
    return obj(name, tag, layer, pos, rot, scale, mesh(material) + [{"type": "BoxCollider"}])


class Bounds:
    """Axis-aligned bounds of boxes in template space."""

    def __init__(self):
        self.lo = [math.inf] * 3
        self.hi = [-math.inf] * 3

    def add_box(self, centre, scale, pitch):
        for sx in (-0.5, 0.5):
            for sy in (-0.5, 0.5):
                for sz in (-0.5, 0.5):
                    p = add(centre, rot_x(pitch, (sx * scale[0], sy * scale[1], sz * scale[2])))
                    for i in range(3):
                        self.lo[i] = min(self.lo[i], p[i])
                        self.hi[i] = max(self.hi[i], p[i])

    def component(self):
        c = [(a + b) / 2 for a, b in zip(self.lo, self.hi)]
        e = [(b - a) / 2 for a, b in zip(self.lo, self.hi)]
        return {"type": "Block", "blockIndex": -1, "bounds": {"center": vec(*c), "extents": vec(*e)}}


class Deck:
    """One deck on the line: the five-lane BT group plus optional kicker, strip and pad.

    Lanes left to right: outer, base, centre, base, outer. Coordinates inside
    are deck-local (pitched THETA), so a lane's top face is at y = 0.
    """

    def __init__(self, name, x, centre, base, outer, length, bounds, group="BT_Deck_01"):
        self.name, self.x, self.length, self.bounds, self.group = name, x, length, bounds, group
        self.widths = [outer, base, centre, base, outer]
        self.special = None  # (start, length) along the centre lane
        self.speed_up = None  # (start, length)
        self.kicker = False

    def width(self):
        return sum(self.widths)

    def pitch(self):
        # A hair less steep than the line: the deck starts DIP under it and
        # ends DIP over it. A ball leaving one deck drops a little below the
        # line before the next; with its leading edge lowered the ball meets
        # the top face instead of the edge, whose slanted normal would
        # pitch the avatar up into a hop.
        return THETA - math.degrees(math.atan2(2 * DIP, self.length))

    def origin(self):
        n = rot_x(THETA, (0, 1, 0))
        return tuple(-DIP * c for c in n)

    def to_template(self, p):
        return add(self.origin(), rot_x(self.pitch(), p))

    def piece(self, name, tag, material, x, w, z0, length):
        centre = (x, -THICK / 2, z0 + length / 2)
        scale = (w, THICK, length)
        self.bounds.add_box(self.to_template(centre), scale, self.pitch())
        return box(name, tag, material, centre, scale)

    def build(self):
        lanes = [("Outer_L", "GroundC", "BlockOuter"), ("Base_L", "GroundB", "BlockBase"),
                 ("Center", "GroundA", "BlockCenter"), ("Base_R", "GroundB", "BlockBase"),
                 ("Outer_R", "GroundC", "BlockOuter")]
        pieces = []
        left = self.x - self.width() / 2
        for (name, tag, material), w in zip(lanes, self.widths):
            cx = left + w / 2
            left += w
            if tag == "GroundA" and self.special:
                s0, sl = self.special
                pieces.append(self.piece("Center_A", tag, material, cx, w, 0, s0))
                pieces.append(self.piece("Pad", "GroundSpecial", "BlockPad", cx, w, s0, sl))
                if s0 + sl < self.length - 1e-6:
                    pieces.append(self.piece("Center_B", tag, material, cx, w, s0 + sl, self.length - s0 - sl))
            else:
                pieces.append(self.piece(name, tag, material, cx, w, 0, self.length))
        children = [obj(self.group, children=pieces)]
        if self.speed_up:
            s0, sl = self.speed_up
            w = self.width() - 0.4
            # A thin strip just above the surface; its trigger reaches 1 unit up
            # so the rolling ball (radius 0.5) passes through it.
            h = 0.04
            children.append(obj("SpeedUp", "SpeedUp", None, (self.x, 0.03 + h / 2, s0 + sl / 2), None, (w, h, sl),
                                mesh("BlockSpeedUp") + [{"type": "BoxCollider", "isTrigger": True,
                                                         "size": [1, 1.0 / h, 1],
                                                         "center": [0, r4((0.5 - 0.03 - h / 2) / h), 0]}]))
        if self.kicker:
            children.append(self.kicker_piece())
        return obj(self.name, "Deck", None, self.origin(), (self.pitch(), 0, 0), None, None, children)

    def kicker_piece(self):
        # Deck-local: starts at the deck's end on the surface and rises KICK_PITCH
        # above the horizontal, i.e. THETA + KICK_PITCH against the deck.
        rel = -(self.pitch() + KICK_PITCH)
        start = (self.x, 0.0, self.length)
        centre = add(start, rot_x(rel, (0, -THICK / 2, KICK_LEN / 2)))
        scale = (self.width(), THICK, KICK_LEN)
        self.bounds.add_box(self.to_template(centre), scale, -KICK_PITCH)
        return box("Kicker", "GroundSlope", "BlockSlope", centre, scale, (rel, 0, 0))


# ---- block templates -------------------------------------------------------------


def lane_widths(level):
    return (lerp_level(level, 2.4, 1.0), lerp_level(level, 2.0, 1.2), lerp_level(level, 1.2, 0.8))


def gap(level):
    # Short gaps: leaving a deck the ball drops below the line, and at 20 over
    # a 1.8 gap it meets the next deck about 0.09 under the line, about what
    # the decks' dip (2 * DIP) absorbs.
    return lerp_level(level, 1.0, 1.8, 29)


def template(name, decks, extra_first=None):
    bounds = Bounds()
    built = []
    for d in decks:
        d.bounds = bounds
        built.append(d.build())
    children = ([extra_first] if extra_first else []) + built
    return obj(name, components=[bounds.component()], children=children)


def band_templates(a, b):
    mid = (a + b) / 2.0
    hard = b  # geometry is set by the band's hardest level
    c, base, outer = lane_widths(hard)
    length = ROW_ALONG - gap(hard)
    rng = f"{a}-{b}"
    out = {}

    def deck(name="Deck", x=0.0, cw=c, bw=base, ow=outer, ln=length):
        return Deck(name, x, cw, bw, ow, ln, None)

    out[f"Wide_{rng}"] = [deck()]
    shift = min(4.0, lerp_level(mid, 1.0, 4.0, 20))
    out[f"ShiftL_{rng}"] = [deck(x=-shift)]
    out[f"ShiftR_{rng}"] = [deck(x=shift)]

    boost = deck()
    boost.speed_up = (6.0, 1.5)
    out[f"Boost_{rng}"] = [boost]

    if a >= 2:
        # Two narrower decks; nothing under x = 0 (inner edges at +-0.9 or more).
        sc, sb, so = c * 0.8, base * 0.7, outer * 0.8
        half = (sc + 2 * sb + 2 * so) / 2
        off = max(0.9 + half, min(4.0, lerp_level(mid, 3.2, 4.0, 20)))
        out[f"Split_{rng}"] = [deck("Deck_L", -off, sc, sb, so), deck("Deck_R", off, sc, sb, so)]
        special = deck(x=shift * 0.5 if a >= 8 else 0.0)
        # At the end of the centre lane: the next contact after the pad has to
        # be a bonus platform, since any other one sends them away again.
        special.special = (length - 2.5, 2.5)
        out[f"Pad_{rng}"] = [special]
        kick = deck(ln=KICK_DECK)
        kick.kicker = True
        out[f"Kicker_{rng}"] = [kick]
    if a >= 11:
        side = -1 if (a // 3) % 2 else 1
        kick = deck(x=side * shift * 0.75, ln=KICK_DECK)
        kick.kicker = True
        out[f"KickShift_{rng}"] = [kick]
        stag = deck(x=-side * shift)
        stag.speed_up = (10.0, 1.5)
        out[f"Dash_{rng}"] = [stag]
    if a >= 20:
        sc, sb, so = c * 0.8, base * 0.7, outer * 0.8
        out[f"SplitFar_{rng}"] = [deck("Deck_L", -5.0, sc, sb, so),
                                  deck("Deck_R", 5.0, sc, sb, so)]
    return {n: template(n, ds) for n, ds in out.items()}


def checkpoint(level):
    c, base, outer = lane_widths(max(1, level - 3))
    length = ROW_ALONG - gap(level)
    name = f"Check_{level}_CP"
    d = Deck("Deck", 0.0, c, base, outer, length, None)
    # The first child is the gate; its "Canvas (1)" is the sign the game switches.
    gate_z = 9.0
    gate_y = -gate_z * 12.0 / 18.0
    sign = obj("Canvas (1)", None, None, (0, 6.5, 0), None, (9, 2.2, 1),
               mesh("CheckpointSign", "Quad"), [
                   obj("Stripe", None, None, (0, -0.42, -0.01), None, (1, 0.12, 1), mesh("CheckpointStripe", "Quad")),
               ], active=False)
    gate = obj("Gate", None, None, (0, gate_y, gate_z), None, None, None, [
        obj("Pillar_L", None, None, (-7.2, 3.5, 0), None, (0.5, 7, 0.5), mesh("CheckpointPole", "Cylinder")),
        obj("Pillar_R", None, None, (7.2, 3.5, 0), None, (0.5, 7, 0.5), mesh("CheckpointPole", "Cylinder")),
        obj("Beam", None, None, (0, 7.8, 0), None, (15, 0.35, 0.35), mesh("CheckpointPole")),
        sign,
    ])
    return name, template(name, [d], gate)


# ---- start, bonus and environment ---------------------------------------------------


def start_block():
    bounds = Bounds()
    runway_c, runway_s = (0, -0.5, 1.0), (10, 1.0, 18)
    bounds.add_box(runway_c, runway_s, 0)
    ramp_len = 6.0 / math.cos(math.radians(15))
    ramp_c = add((0, 0, 10), rot_x(-15, (0, -0.5, ramp_len / 2)))
    ramp_s = (10, 1.0, ramp_len)
    bounds.add_box(ramp_c, ramp_s, -15)
    deck = obj("Deck", "Deck", None, None, None, None, None, [
        box("Runway", "Ground", "BlockStart", runway_c, runway_s),
        box("Kicker", "GroundSlope", "BlockSlope", ramp_c, ramp_s, (-15, 0, 0)),
        obj("Edge_L", None, None, (-5.15, 0.1, 1.0), None, (0.3, 0.2, 18), mesh("BlockOuter")),
        obj("Edge_R", None, None, (5.15, 0.1, 1.0), None, (0.3, 0.2, 18), mesh("BlockOuter")),
    ])
    return obj("BlockStart", components=[bounds.component()], children=[deck])


def bonus_block(name, material, decor_material, cloud):
    # Pitched like the track: the surface starts at the origin and runs 12
    # down the line, 8 wide.
    pieces = []
    if cloud:
        pieces.append(box("Cloud", "GroundBonus", material, (0, -0.4, 6), (8, 0.8, 12)))
        for i, (x, z, s) in enumerate([(-4, 1.5, 2.2), (4, 3.5, 2.6), (-4.2, 7, 2.4), (4.1, 9.5, 2.0),
                                       (-3.5, 11.5, 2.0), (3.2, 0.5, 1.8), (0, 12, 2.4), (0, 0, 2.0)]):
            pieces.append(obj(f"Puff_{i:02d}", None, None, (x, -0.35, z), None, (s, s * 0.55, s),
                              mesh(decor_material, "Sphere")))
    else:
        pieces.append(box("Bonus", "GroundBonus", material, (0, -0.3, 6), (8, 0.6, 12)))
        for i, z in enumerate([1.5, 4.5, 7.5, 10.5]):
            pieces.append(obj(f"Rail_L{i}", None, None, (-4.1, 0.1, z), None, (0.25, 0.25, 2.2), mesh(decor_material)))
            pieces.append(obj(f"Rail_R{i}", None, None, (4.1, 0.1, z), None, (0.25, 0.25, 2.2), mesh(decor_material)))
    deck = obj("Deck", "Deck", None, (0, 0, 0), (THETA, 0, 0), None, None, pieces)
    return obj(name, children=[deck])


def hash01(*k):
    h = 2166136261
    for v in k:
        h ^= (v * 2654435761) & 0xFFFFFFFF
        h = (h * 16777619) & 0xFFFFFFFF
    h ^= h >> 15
    return (h & 0xFFFFFF) / float(0xFFFFFF)


def env_piece(name, material, shape, pos, scale, rot=(0, 0, 0)):
    return obj(name, "Environment", "Environment", pos, rot, scale, mesh(material, shape))


def environment(kind, seed):
    parts = []
    for i in range(4):
        side = -1 if i % 2 == 0 else 1
        x = side * (28 + 30 * hash01(seed, i, 1))
        y = -14 - 24 * hash01(seed, i, 2)
        z = 4 + 26 * hash01(seed, i, 3)
        s = 2.5 + 4 * hash01(seed, i, 4)
        yaw = 360 * hash01(seed, i, 5)
        n = f"{kind}_{i}"
        if kind == "Island":
            parts.append(obj(n, "Environment", "Environment", (x, y, z), (0, yaw, 0), None, None, [
                env_piece("Rock", "EnvRock", "Sphere", (0, -s * 0.45, 0), (s * 2, s * 1.4, s * 1.8)),
                env_piece("Grass", "EnvGrass", "Cylinder", (0, 0.05, 0), (s * 2.1, 0.1, s * 1.9)),
                env_piece("Tree", "EnvGrass", "Sphere", (s * 0.4, s * 0.5, 0), (s * 0.6, s * 0.8, s * 0.6)),
            ]))
        elif kind == "Cloud":
            parts.append(obj(n, "Environment", "Environment", (x, y + 6, z), (0, yaw, 0), None, None, [
                env_piece(f"Puff{j}", "EnvCloud", "Sphere", (j * s * 0.7 - s, s * 0.1 * (j % 2), 0),
                          (s * 1.4, s * 0.8, s * 1.2)) for j in range(4)
            ]))
        elif kind == "Spire":
            parts.append(env_piece(n, "EnvDistant", "Cylinder", (x * 1.1, y - 4, z), (s * 0.8, s * 3, s * 0.8),
                                   (0, yaw, 0)))
        elif kind == "Arch":
            parts.append(obj(n, "Environment", "Environment", (x, y, z), (0, 90 * side, 0), None, None, [
                env_piece("Leg_L", "EnvRock", "Cube", (-s, 0, 0), (s * 0.6, s * 3, s * 0.6)),
                env_piece("Leg_R", "EnvRock", "Cube", (s, 0, 0), (s * 0.6, s * 3, s * 0.6)),
                env_piece("Top", "EnvRock", "Cube", (0, s * 1.6, 0), (s * 2.8, s * 0.5, s * 0.7)),
            ]))
        else:  # Rocks: loose tumbling boulders
            parts.append(env_piece(n, "EnvRock", "Sphere", (x, y, z), (s, s * 0.8, s * 1.1), (20 * side, yaw, 10)))
    return parts


ENVIRONMENT = [("Islands_0-29", "Island", 11), ("CloudBank_0-29", "Cloud", 23), ("Rocks_0-14", "Rocks", 37),
               ("Spires_10-29", "Spire", 41), ("Arches_15-29", "Arch", 53), ("Skyline_0-9", "Island", 67)]


# ---- effects ----------------------------------------------------------------------


def particles(material, **f):
    c = {"type": "ParticleSystem", "material": "Materials/" + material}
    c.update(f)
    return c


def effects():
    gold = [1.0, 0.85, 0.35, 1]
    fx = {}
    fx["FX_OnLand"] = obj("FX_OnLand", children=[
        obj("Burst", rot=(-90, 0, 0), components=[particles(
            "FX_Gold", duration=0.6, looping=False, playOnAwake=False, startLifetime=0.55, startSpeed=6,
            startSize=0.45, endSize=0.05, startColor=gold, endColor=[1, 0.5, 0.1, 0], gravityModifier=0.6,
            emissionRate=0, shape="Cone", shapeAngle=70, shapeRadius=0.4, bursts=[{"time": 0, "count": 28}],
            maxParticles=64, seed=11)]),
        obj("Ring", rot=(-90, 0, 0), components=[particles(
            "FX_Sparkle", duration=0.4, looping=False, playOnAwake=False, startLifetime=0.35, startSpeed=9,
            startSize=0.25, endSize=0.02, startColor=[1, 1, 0.8, 1], endColor=[1, 0.8, 0.3, 0], emissionRate=0,
            shape="Cone", shapeAngle=88, shapeRadius=0.2, bursts=[{"time": 0, "count": 24}], maxParticles=32,
            seed=12)]),
    ])
    fx["FX_OnLand_fail"] = obj("FX_OnLand_fail", children=[
        obj("Puff", rot=(-90, 0, 0), components=[particles(
            "FX_Grey", duration=0.6, looping=False, playOnAwake=False, startLifetime=0.6, startSpeed=2.5,
            startSize=0.6, endSize=1.2, startColor=[0.7, 0.72, 0.75, 0.8], endColor=[0.5, 0.5, 0.55, 0],
            gravityModifier=-0.05, emissionRate=0, shape="Cone", shapeAngle=80, shapeRadius=0.5,
            bursts=[{"time": 0, "count": 14}], maxParticles=32, seed=21)]),
    ])
    fx["FX_avatar_change"] = obj("FX_avatar_change", children=[
        obj("Ring", rot=(-90, 0, 0), components=[particles(
            "FX_Sparkle", duration=1.0, looping=False, playOnAwake=False, startLifetime=0.8, startSpeed=3,
            startSize=0.3, endSize=0.02, startColor=[0.8, 0.9, 1, 1], endColor=[1, 0.6, 1, 0], emissionRate=0,
            gravityModifier=-0.1, shape="Cone", shapeAngle=89, shapeRadius=1.0,
            bursts=[{"time": 0, "count": 40}, {"time": 0.25, "count": 20}], maxParticles=80, seed=31)]),
        obj("Glow", pos=(0, 1, 0), components=[particles(
            "FX_Gold", duration=1.0, looping=False, playOnAwake=False, startLifetime=0.9, startSpeed=0.8,
            startSize=0.2, endSize=0.01, startColor=[1, 1, 0.9, 1], endColor=[1, 0.9, 0.4, 0], emissionRate=30,
            shape="Sphere", shapeRadius=0.8, maxParticles=48, seed=32)]),
    ])
    # The shop's unlock: a golden fountain around her, a bright ring and sparks that rise; played by the shop.
    fx["FX_avatar_unlock"] = obj("FX_avatar_unlock", children=[
        obj("Fountain", rot=(-90, 0, 0), components=[particles(
            "FX_Gold", duration=1.0, looping=False, playOnAwake=False, startLifetime=1.0, startSpeed=5,
            startSize=0.35, endSize=0.04, startColor=gold, endColor=[1, 0.6, 0.2, 0], gravityModifier=0.5,
            emissionRate=0, shape="Cone", shapeAngle=30, shapeRadius=0.5,
            bursts=[{"time": 0, "count": 50}, {"time": 0.2, "count": 30}], maxParticles=100, seed=33)]),
        obj("Ring", pos=(0, 0.2, 0), rot=(-90, 0, 0), components=[particles(
            "FX_Sparkle", duration=1.0, looping=False, playOnAwake=False, startLifetime=0.7, startSpeed=4,
            startSize=0.3, endSize=0.02, startColor=[1, 1, 0.85, 1], endColor=[1, 0.7, 1, 0], emissionRate=0,
            shape="Cone", shapeAngle=89, shapeRadius=0.8, bursts=[{"time": 0, "count": 48}], maxParticles=64,
            seed=34)]),
        obj("Rise", pos=(0, 0.8, 0), components=[particles(
            "FX_Sparkle", duration=1.0, looping=False, playOnAwake=False, startLifetime=1.0, startSpeed=0.6,
            startSize=0.18, endSize=0.02, startColor=[0.85, 0.95, 1, 1], endColor=[1, 0.85, 0.4, 0],
            gravityModifier=-0.3, emissionRate=40, shape="Sphere", shapeRadius=0.9, maxParticles=48, seed=35)]),
    ])
    fx["FX_Tail_01"] = obj("FX_Tail_01", children=[
        obj("Trail", rot=(0, 180, 0), components=[particles(
            "FX_Tail", duration=1.0, looping=True, playOnAwake=True, startLifetime=0.35, startSpeed=1.0,
            startSize=0.35, endSize=0.05, startColor=[0.6, 0.9, 1, 0.8], endColor=[0.3, 0.5, 1, 0],
            emissionRate=45, shape="Cone", shapeAngle=8, shapeRadius=0.15, maxParticles=40, seed=41)]),
    ])
    fx["FX_Tail_02"] = obj("FX_Tail_02", children=[
        obj("Trail", rot=(0, 180, 0), components=[particles(
            "FX_TailStrong", duration=1.0, looping=True, playOnAwake=True, startLifetime=0.5, startSpeed=1.5,
            startSize=0.55, endSize=0.05, startColor=[1, 0.8, 0.4, 1], endColor=[1, 0.3, 0.6, 0],
            emissionRate=90, shape="Cone", shapeAngle=12, shapeRadius=0.25, maxParticles=80, seed=51)]),
        obj("Sparks", rot=(0, 180, 0), components=[particles(
            "FX_Sparkle", duration=1.0, looping=True, playOnAwake=True, startLifetime=0.4, startSpeed=4,
            startSize=0.15, endSize=0.02, startColor=[1, 1, 0.8, 1], endColor=[1, 0.6, 0.2, 0],
            emissionRate=40, shape="Cone", shapeAngle=25, shapeRadius=0.2, maxParticles=32, seed=52)]),
    ])
    # Streaks: emitted ahead of the camera and flying back past it.
    fx["FX_SpeedLine"] = obj("FX_SpeedLine", pos=(0, 0, 7), rot=(0, 180, 0), components=[particles(
        "FX_SpeedLine", duration=1.0, looping=True, playOnAwake=True, startLifetime=0.3, startSpeed=25,
        startSize=0.06, endSize=0.02, startColor=[1, 1, 1, 0.5], endColor=[0.8, 0.9, 1, 0], emissionRate=40,
        shape="Cone", shapeAngle=30, shapeRadius=3.0, simulationSpace="Local", maxParticles=24, seed=61)])
    fx["FX_SpeedLine_02"] = obj("FX_SpeedLine_02", pos=(0, 0, 7), rot=(0, 180, 0), components=[particles(
        "FX_SpeedLine", duration=1.0, looping=True, playOnAwake=True, startLifetime=0.25, startSpeed=40,
        startSize=0.08, endSize=0.02, startColor=[1, 0.95, 0.8, 0.8], endColor=[1, 0.7, 0.4, 0], emissionRate=110,
        shape="Cone", shapeAngle=35, shapeRadius=3.5, simulationSpace="Local", maxParticles=48, seed=71)])
    shells = []
    colours = [[1, 0.4, 0.4, 1], [0.5, 0.8, 1, 1], [1, 0.9, 0.3, 1], [0.7, 1, 0.5, 1], [1, 0.5, 1, 1]]
    for i, (x, y, z) in enumerate([(-6, 12, 8), (6, 14, 10), (-3, 16, 14), (4, 11, 16), (0, 15, 11)]):
        shells.append(obj(f"Shell_{i}", pos=(x, y - 6, z), components=[particles(
            "FX_Fireworks", duration=4.0, looping=False, playOnAwake=True, startDelay=0.3 + 0.6 * i,
            startLifetime=1.1, startSpeed=7, startSize=0.35, endSize=0.05, startColor=colours[i],
            endColor=[1, 1, 1, 0], gravityModifier=0.35, emissionRate=0, shape="Sphere", shapeRadius=0.3,
            bursts=[{"time": 0, "count": 50}, {"time": 1.6, "count": 40}], maxParticles=100, seed=81 + i)]))
    # The bang comes with the first shells; muted by the game while sound effects are off.
    fx["Fx_Fireworks"] = obj("Fx_Fireworks", children=shells, components=[{
        "type": "AudioSource", "clip": "Sound/Effect/lumetta_Fireworks - Pow002", "playOnAwake": True,
        "volume": 0.5}])
    # A gem reaching her: a small golden burst and a bright glint, played by the code.
    fx["FX_gem_get"] = obj("FX_gem_get", children=[
        obj("Burst", components=[particles(
            "FX_Gold", duration=0.4, looping=False, playOnAwake=False, startLifetime=0.4, startSpeed=5,
            startSize=0.3, endSize=0.02, startColor=[1, 0.9, 0.4, 1], endColor=[1, 0.6, 0.1, 0],
            gravityModifier=0.2, emissionRate=0, shape="Sphere", shapeRadius=0.2,
            bursts=[{"time": 0, "count": 18}], maxParticles=24, seed=91)]),
        obj("Glint", components=[particles(
            "FX_Sparkle", duration=0.3, looping=False, playOnAwake=False, startLifetime=0.25, startSpeed=1.5,
            startSize=0.6, endSize=0.05, startColor=[1, 1, 0.85, 1], endColor=[1, 0.85, 0.4, 0],
            emissionRate=0, shape="Sphere", shapeRadius=0.05, bursts=[{"time": 0, "count": 4}], maxParticles=8,
            seed=92)]),
    ])
    return fx


# ---- materials and textures ------------------------------------------------------------


def material(colour, emission=None, tex=None, shader="Standard", tint=None):
    props = {}
    if shader == "Particles/Additive":
        props["_TintColor"] = tint
    else:
        props["_Color"] = colour
        if emission:
            props["_EmissionColor"] = emission
        if tex:
            props["_MainTex"] = "Textures/Blocks/" + tex
            props["_MainTex_ST"] = [1, 1, 0, 0]
    return {"shader": shader, "properties": props}


MATERIALS = {
    "BlockCenter": material([1.0, 0.8, 0.32, 1], [0.22, 0.14, 0.02, 1], "Center"),
    "BlockBase": material([0.9, 0.95, 1.0, 1], [0.03, 0.04, 0.06, 1], "Base"),
    "BlockOuter": material([0.98, 0.42, 0.38, 1], [0.06, 0.01, 0.01, 1], "Outer"),
    "BlockSlope": material([1.0, 0.62, 0.22, 1], [0.18, 0.08, 0.0, 1], "Slope"),
    "BlockStart": material([0.8, 0.88, 0.98, 1], [0.02, 0.03, 0.05, 1], "Base"),
    "BlockSpeedUp": material([0.35, 0.95, 1.0, 1], [0.2, 0.85, 1.0, 1], "Arrow"),
    "BlockPad": material([0.7, 0.4, 1.0, 1], [0.45, 0.15, 0.8, 1], "Star"),
    "CloudBonus": material([1.0, 1.0, 1.0, 1], [0.12, 0.12, 0.14, 1]),
    "CloudPuff": material([0.96, 0.97, 1.0, 1], [0.08, 0.08, 0.1, 1]),
    "BonusGold": material([1.0, 0.78, 0.2, 1], [0.35, 0.22, 0.02, 1], "Center"),
    "BonusRail": material([1.0, 0.95, 0.7, 1], [0.5, 0.4, 0.1, 1]),
    "CheckpointSign": material([1.0, 0.92, 0.3, 1], [0.6, 0.45, 0.05, 1], "Check"),
    "CheckpointStripe": material([1.0, 0.35, 0.45, 1], [0.5, 0.1, 0.15, 1]),
    "CheckpointPole": material([0.95, 0.95, 1.0, 1], [0.1, 0.1, 0.12, 1]),
    "EnvRock": material([0.55, 0.5, 0.62, 1]),
    "EnvGrass": material([0.55, 0.85, 0.55, 1], [0.02, 0.05, 0.02, 1]),
    "EnvCloud": material([1.0, 1.0, 1.0, 1], [0.15, 0.15, 0.18, 1]),
    "EnvDistant": material([0.62, 0.66, 0.82, 1]),
    "FX_Gold": material(None, shader="Particles/Additive", tint=[1.0, 0.85, 0.4, 1]),
    "FX_Grey": material(None, shader="Particles/Additive", tint=[0.55, 0.56, 0.6, 1]),
    "FX_Sparkle": material(None, shader="Particles/Additive", tint=[1.0, 0.95, 0.85, 1]),
    "FX_Tail": material(None, shader="Particles/Additive", tint=[0.55, 0.85, 1.0, 1]),
    "FX_TailStrong": material(None, shader="Particles/Additive", tint=[1.0, 0.75, 0.45, 1]),
    "FX_SpeedLine": material(None, shader="Particles/Additive", tint=[0.9, 0.95, 1.0, 1]),
    "FX_Fireworks": material(None, shader="Particles/Additive", tint=[1.0, 1.0, 1.0, 1]),
}


def texture(kind, size=64):
    """One tile per unit of the piece's length (the game tiles v by scale z)."""
    rows = []
    for y in range(size):
        row = []
        v = y / size
        for x in range(size):
            u = x / size
            n = 0.04 * (hash01(x, y, len(kind)) - 0.5)
            if kind == "Center":
                # A bright lane with soft borders and a seam each unit.
                edge = min(u, 1 - u)
                k = 0.82 + 0.18 * min(1.0, edge * 8)
                if v < 0.04:
                    k *= 0.85
                c = (k, k * 0.97, k * 0.9)
            elif kind == "Base":
                edge = min(u, 1 - u, v, 1 - v)
                k = 0.8 + 0.2 * min(1.0, edge * 14)
                c = (k * 0.97, k * 0.99, k)
            elif kind == "Outer":
                # Diagonal warning stripes.
                s = ((u + v) * 4) % 1.0
                k = 1.0 if s < 0.5 else 0.78
                c = (k, k * 0.95, k * 0.95)
            elif kind == "Slope":
                # Chevrons pointing up the ramp.
                s = (v * 2 + abs(u - 0.5)) % 1.0
                k = 1.0 if s < 0.5 else 0.72
                c = (k, k, k)
            elif kind == "Arrow":
                s = (v * 3 - abs(u - 0.5) * 1.5) % 1.0
                k = 1.0 if s < 0.45 else 0.45
                c = (k, k, k)
            elif kind == "Star":
                d = math.hypot(u - 0.5, v - 0.5)
                a = math.atan2(v - 0.5, u - 0.5)
                r = 0.22 + 0.12 * math.cos(5 * a)
                k = 1.0 if d < r else 0.6
                c = (k, k, k)
            else:  # Check: a chequered band
                k = 1.0 if (int(u * 16) + int(v * 4)) % 2 == 0 else 0.55
                c = (k, k, k)
            row.extend(max(0, min(255, int(round((ch + n) * 255)))) for ch in c)
        rows.append(row)
    return size, size, rows


def png_bytes(width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_pixels(data):
    """The raw scanlines of a PNG written by png_bytes (for a zlib-independent compare)."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    pos, idat, head = 8, b"", None
    while pos + 8 <= len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            head = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    try:
        return head, zlib.decompress(idat)
    except zlib.error:
        return None


# ---- checks on the generated geometry ------------------------------------------------------


def kicker_landing(speed, g=30.0):
    """Template-local z where a ball leaving the kicker at `speed` meets the line."""
    a = math.radians(KICK_PITCH)
    top = add(rot_x(THETA, (0, 0, KICK_DECK)), (0, KICK_LEN * math.sin(a), KICK_LEN * math.cos(a)))
    z, y = top[2] - 0.5 * math.sin(a), top[1] + 0.5 * math.cos(a)
    vz, vy = speed * math.cos(a), speed * math.sin(a)
    lift = 0.5 / math.cos(math.radians(THETA))
    t = 0.0
    while True:
        t += 0.0005
        zz, yy = z + vz * t, y + vy * t - 0.5 * g * t * t
        if yy < -(2.0 / 3.0) * zz + lift:
            return zz


def self_check(prefabs):
    problems = []
    for speed in (20.0, 24.0):
        z = kicker_landing(speed)
        row, local = int(z // 18), z % 18
        if not (1 <= row <= 3) or local > 18 - 0.832 * gap(29):
            problems.append(f"a kicker at {speed} lands at z {z:.1f} (row +{row}, local {local:.1f})")
    levels = {}
    for name in prefabs:
        if not name.startswith("Prefabs_Ingame/BlockInGame/"):
            continue
        short = name.rsplit("/", 1)[1]
        part = short.split("_")[1]
        lo, _, hi = part.partition("-")
        for lv in range(int(lo), int(hi or lo) + 1):
            levels.setdefault(lv, []).append(short)
    for lv in range(LEVELS):
        if len([n for n in levels.get(lv, []) if "_CP" not in n]) < 3:
            problems.append(f"level {lv} has fewer than 3 templates")
    return problems


# ---- output ------------------------------------------------------------------------------------


def generate():
    """Every output file: relative path -> bytes."""
    files = {}

    def put_json(path, data):
        files[path] = (json.dumps(data, indent=2, ensure_ascii=False) + "\n").encode("utf-8")

    prefabs = {}
    for a, b in BANDS:
        for name, t in band_templates(a, b).items():
            prefabs["Prefabs_Ingame/BlockInGame/" + name] = t
    for lv in CHECKPOINTS:
        name, t = checkpoint(lv)
        prefabs["Prefabs_Ingame/BlockInGame/" + name] = t
    prefabs["Prefabs_Ingame/BlockStart"] = start_block()
    prefabs["Prefabs_Ingame/CloudBlock"] = bonus_block("CloudBlock", "CloudBonus", "CloudPuff", True)
    prefabs["Prefabs_Ingame/BonusBlock"] = bonus_block("BonusBlock", "BonusGold", "BonusRail", False)
    for name, kind, seed in ENVIRONMENT:
        prefabs["Prefabs_Ingame/Environment/" + name] = obj(name, "Environment", "Environment",
                                                            children=environment(kind, seed))
    for name, t in effects().items():
        prefabs["effect/Prefab/" + name] = t
    problems = self_check(prefabs)
    for path, data in prefabs.items():
        put_json(path + ".json", data)
    for name, m in MATERIALS.items():
        put_json("Materials/" + name + ".json", m)
    for kind in ("Center", "Base", "Outer", "Slope", "Arrow", "Star", "Check"):
        files["Textures/Blocks/" + kind + ".png"] = png_bytes(*texture(kind))
    return files, problems


# Folders this tool owns entirely: a file there that it does not write is stale.
OWNED_DIRS = ["Prefabs_Ingame/BlockInGame", "Prefabs_Ingame/Environment", "effect/Prefab", "Textures/Blocks"]
# Files in those folders that another generator writes (gen_environment.py: the rain).
FOREIGN = {"effect/Prefab/FX_Rain.json"}


def same(path, want, have):
    if want == have:
        return True
    if path.endswith(".png"):
        a, b = png_pixels(want), png_pixels(have)
        return a is not None and a == b
    return False


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    ap.add_argument("--out", default=root, help="content root (default: the repository's content/)")
    args = ap.parse_args()

    files, problems = generate()
    for p in problems:
        print("gen_track: " + p, file=sys.stderr)
    if problems:
        return 2

    if args.check:
        bad = []
        for rel, data in sorted(files.items()):
            full = os.path.join(args.out, rel)
            try:
                with open(full, "rb") as f:
                    have = f.read()
            except OSError:
                bad.append("missing " + rel)
                continue
            if not same(rel, data, have):
                bad.append("differs " + rel)
        for d in OWNED_DIRS:
            full = os.path.join(args.out, d)
            if os.path.isdir(full):
                for n in sorted(os.listdir(full)):
                    if d + "/" + n not in files and d + "/" + n not in FOREIGN:
                        bad.append("not generated " + d + "/" + n)
        for b in bad:
            print("gen_track --check: " + b, file=sys.stderr)
        if bad:
            print("gen_track --check: run /usr/bin/python3 tools/gen_track.py", file=sys.stderr)
            return 1
        return 0

    for d in OWNED_DIRS:
        full = os.path.join(args.out, d)
        if os.path.isdir(full):
            for n in os.listdir(full):
                if d + "/" + n not in files and d + "/" + n not in FOREIGN:
                    os.remove(os.path.join(full, n))
    for rel, data in sorted(files.items()):
        full = os.path.join(args.out, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        try:
            with open(full, "rb") as f:
                if same(rel, data, f.read()):
                    continue
        except OSError:
            pass
        with open(full, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
