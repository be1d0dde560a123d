#!/usr/bin/env python3
"""Writes the environment content: the sky presets' cube maps, the rain effect
and the six background ships (standard library only; the rain's sound goes
through oggenc with a fixed stream serial). Deterministic.

    python3 tools/gen_environment.py            # write under content/
    python3 tools/gen_environment.py --check    # exit 1 when content/ differs
    python3 tools/gen_environment.py --out DIR  # write under DIR instead

PRESETS is the look of the run by difficulty level, read by gen_main_scene.py
into the scene. The first preset's sky sits in Textures/Sky/ and ships with the
web page's first download; the later ones are in Textures/Sky/Presets/, which
the page fetches after its first frame.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import json
import struct
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_files  # noqa: E402
from gen_sky import face_direction, fbm, lattice  # noqa: E402

SIZE = 128
SEED = 11
OGG_SERIAL = 20261225

# name, difficulty levels, main light, ambient, fog, sky tint, and the sky's look:
# zenith, horizon, ground, sun colour, sun direction, sun size, cloud colour, cloud cover,
# stars, aurora, storm.
PRESETS = [
    ("Morning", "1-2", (1.0, 0.93, 0.82), (0.50, 0.54, 0.63), (0.80, 0.86, 0.95), (1, 1, 1),
     dict(zenith=(0.30, 0.52, 0.86), horizon=(0.93, 0.88, 0.84), ground=(0.78, 0.83, 0.92), sun=(1.0, 0.88, 0.70),
          sun_dir=(0.45, 0.20, 0.87), cloud=(1.0, 0.96, 0.94), cover=0.45)),
    ("Noon", "3-4", (1.0, 0.99, 0.95), (0.55, 0.60, 0.70), (0.64, 0.79, 0.98), (1, 1, 1),
     dict(zenith=(0.10, 0.34, 0.85), horizon=(0.62, 0.80, 0.98), ground=(0.62, 0.76, 0.94), sun=(1.0, 1.0, 0.92),
          sun_dir=(0.15, 0.85, 0.50), cloud=(1.0, 1.0, 1.0), cover=0.60)),
    ("Afternoon", "5-6", (1.0, 0.86, 0.62), (0.56, 0.52, 0.48), (0.96, 0.84, 0.64), (1, 1, 1),
     dict(zenith=(0.22, 0.40, 0.72), horizon=(1.0, 0.84, 0.58), ground=(0.86, 0.72, 0.56), sun=(1.0, 0.82, 0.45),
          sun_dir=(-0.35, 0.30, 0.89), cloud=(1.0, 0.90, 0.74), cover=0.50)),
    ("Sunset", "7-9", (1.0, 0.60, 0.38), (0.56, 0.40, 0.42), (0.98, 0.58, 0.44), (1, 1, 1),
     dict(zenith=(0.26, 0.18, 0.46), horizon=(1.0, 0.52, 0.28), ground=(0.42, 0.24, 0.30), sun=(1.0, 0.55, 0.22),
          sun_dir=(0.10, 0.05, 0.99), cloud=(0.98, 0.50, 0.52), cover=0.55)),
    ("Dusk", "10-12", (0.78, 0.56, 0.86), (0.36, 0.31, 0.50), (0.46, 0.36, 0.62), (1, 1, 1),
     dict(zenith=(0.10, 0.08, 0.28), horizon=(0.70, 0.42, 0.62), ground=(0.22, 0.15, 0.28), sun=(0.95, 0.45, 0.55),
          sun_dir=(-0.20, -0.02, 0.98), cloud=(0.55, 0.38, 0.62), cover=0.45, stars=0.35)),
    ("Night", "13-16", (0.50, 0.60, 0.90), (0.20, 0.24, 0.40), (0.10, 0.13, 0.27), (1, 1, 1),
     dict(zenith=(0.02, 0.03, 0.10), horizon=(0.12, 0.17, 0.34), ground=(0.05, 0.06, 0.14), sun=(0.90, 0.93, 1.0),
          sun_dir=(0.35, 0.45, 0.82), sun_size=0.9995, cloud=(0.20, 0.24, 0.38), cover=0.30, stars=1.0)),
    ("DarkStorm", "17-20", (0.58, 0.62, 0.68), (0.30, 0.33, 0.37), (0.32, 0.35, 0.39), (0.92, 0.95, 1.0),
     dict(zenith=(0.16, 0.18, 0.21), horizon=(0.42, 0.45, 0.48), ground=(0.22, 0.24, 0.27), sun=(0.55, 0.58, 0.62),
          sun_dir=(0.0, 0.6, 0.8), sun_size=0.0, cloud=(0.26, 0.28, 0.31), cover=0.95, storm=1.0)),
    ("Aurora", "21-999", (0.52, 0.88, 0.78), (0.20, 0.30, 0.36), (0.08, 0.17, 0.21), (1, 1, 1),
     dict(zenith=(0.01, 0.04, 0.08), horizon=(0.06, 0.20, 0.24), ground=(0.03, 0.08, 0.10), sun=(0.85, 1.0, 0.95),
          sun_dir=(-0.5, 0.35, 0.79), sun_size=0.9996, cloud=(0.10, 0.20, 0.22), cover=0.15, stars=0.8, aurora=1.0)),
]

FIRST_FRAME_SKY = PRESETS[0][0]


def look_of(preset):
    # The ground below the horizon is the fog's colour, so fogged islands sink into it.
    name, levels, light, ambient, fog, tint, look = preset
    look = dict(look)
    look["ground"] = tuple(fog[i] * 0.8 + look["horizon"][i] * 0.2 for i in range(3))
    return look


def sky_path(name):
    # Resource path (no extension) of a preset's cube map.
    return "Textures/Sky/" + name if name == FIRST_FRAME_SKY else "Textures/Sky/Presets/" + name


def png(width, height, rows, alpha=False):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def sky_colour(d, look, seed):
    n = math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)
    x, y, z = d[0] / n, d[1] / n, d[2] / n
    zen, hor, gnd = look["zenith"], look["horizon"], look["ground"]
    if y >= 0:
        t = y ** 0.55
        col = [hor[i] + (zen[i] - hor[i]) * t for i in range(3)]
    else:
        # Below the horizon a sea of cloud in the ground colour, lit from the sun's side.
        t = min(1.0, -y * 4)
        col = [hor[i] + (gnd[i] - hor[i]) * t for i in range(3)]
        px, pz = x / min(y, -0.05) * 0.9, z / min(y, -0.05) * 0.9
        c = fbm(px + 3.0, pz * 0.7, 8.1, seed + 7)
        puff = max(0.0, min(1.0, (c - 0.35) * 2.2)) * min(1.0, -y * 5.0)
        light = [gnd[i] * 0.55 + look["cloud"][i] * 0.45 for i in range(3)]
        col = [col[i] + (light[i] - col[i]) * puff * 0.6 for i in range(3)]
    stars = look.get("stars", 0.0)
    if stars and y > 0.0:
        # One star per lattice cell at most; brighter higher up, fading toward the haze.
        sx, sy, sz = x * 90.0, y * 90.0, z * 90.0
        h = lattice(int(math.floor(sx)), int(math.floor(sy)), int(math.floor(sz)), seed + 99)
        if h > 1.0 - 0.02 * stars:
            twinkle = (h - (1.0 - 0.02 * stars)) / (0.02 * stars)
            b = (0.45 + 0.55 * twinkle) * min(1.0, y * 3.0)
            col = [col[i] + b * (0.9, 0.93, 1.0)[i] for i in range(3)]
    if look.get("aurora"):
        # Curtains of green light low over the horizon, drifting bands of fbm.
        if y > 0.02:
            band = math.exp(-((y - 0.32) / 0.16) ** 2)
            wave_ = 0.5 + 0.5 * math.sin(math.atan2(x, z) * 5.0 + fbm(x * 3.0, y * 2.0, z * 3.0, seed + 5) * 6.0)
            a = band * wave_ ** 2 * 0.75
            col = [col[i] + a * (0.25, 0.95, 0.65)[i] + a * a * (0.4, 0.1, 0.5)[i] * 0.3 for i in range(3)]
    sd = look["sun_dir"]
    sl = math.sqrt(sum(c * c for c in sd))
    cos_sun = (x * sd[0] + y * sd[1] + z * sd[2]) / sl
    sun = look["sun"]
    size = look.get("sun_size", 0.9990)
    if size > 0:
        glow = max(0.0, cos_sun) ** 16 * 0.45 + max(0.0, cos_sun) ** 300 * 0.9
        if cos_sun > size:
            glow += 2.0
        col = [col[i] + sun[i] * glow for i in range(3)]
    cover = look.get("cover", 0.0)
    storm = look.get("storm", 0.0)
    if y > 0.01 and cover > 0:
        px, pz = x / max(y, 0.05) * 1.2, z / max(y, 0.05) * 1.2
        c = fbm(px + 10.0, pz * 0.6, 3.7, seed)
        amount = max(0.0, min(1.0, (c - (1.0 - cover)) * 3.0)) * min(1.0, y * 6.0)
        cloud = look["cloud"]
        if storm:
            # Heavy layered cloud: darker bellies, a faint lit rim.
            shade = 0.65 + 0.5 * fbm(px * 2.0, pz * 2.0, 1.3, seed + 3)
            cloud = [cloud[i] * shade for i in range(3)]
        lit = max(0.0, cos_sun) ** 8 * 0.3
        cloud = [cloud[i] + sun[i] * lit for i in range(3)]
        col = [col[i] + (cloud[i] - col[i]) * amount * 0.88 for i in range(3)]
    return [max(0, min(255, int(round(c * 255)))) for c in col]


def sky_png(look, size, seed):
    rows = [[] for _ in range(size)]
    for face in range(6):
        for j in range(size):
            v = (j + 0.5) / size * 2 - 1
            row = rows[j]
            for i in range(size):
                u = (i + 0.5) / size * 2 - 1
                row.extend(sky_colour(face_direction(face, u, v), look, seed))
    return png(size * 6, size, rows)


def rain_streak_png():
    # A thin soft vertical streak on black (the particle shader adds it).
    # Square, as the particles are: a line a tenth of the width, fading at both ends.
    w, h = 32, 32
    rows = []
    for j in range(h):
        row = []
        along = math.sin(math.pi * (j + 0.5) / h) ** 0.7
        for i in range(w):
            across = math.exp(-(((i + 0.5) - w / 2) / 0.9) ** 2)
            a = along * across
            row.extend([int(round(255 * a * c)) for c in (0.80, 0.86, 0.95)] + [255])
        rows.append(row)
    return png(w, h, rows, alpha=True)


def rain_wav(seconds=3.0, rate=22050):
    # Filtered noise with soft random drops; the loop's two ends meet.
    state = 12345
    samples = []
    lp = 0.0
    n = int(seconds * rate)
    for k in range(n):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        white = (state / 0x7FFFFFFF) * 2 - 1
        lp += (white - lp) * 0.35
        samples.append(lp)
    fade = int(0.25 * rate)
    out = []
    for k in range(n):
        s = samples[k]
        if k < fade:  # cross-fade the start with the tail so the loop has no seam
            t = k / fade
            s = s * t + samples[n - fade + k] * (1 - t)
        out.append(s)
    out = out[:n - fade]
    frames = b"".join(struct.pack("<h", int(max(-1, min(1, s * 0.55)) * 32767)) for s in out)
    path = tempfile.mktemp(suffix=".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    return path


def rain_ogg():
    src = rain_wav()
    dst = src[:-4] + ".ogg"
    try:
        subprocess.run(["oggenc", "-Q", "-q", "0", "-s", str(OGG_SERIAL), "-o", dst, src], check=True)
        with open(dst, "rb") as f:
            return f.read()
    finally:
        for p in (src, dst):
            if os.path.exists(p):
                os.remove(p)


def dumps(obj):
    return (json.dumps(obj, indent=2) + "\n").encode()


def rain_effect():
    return {
        "name": "FX_Rain",
        "transform": {"position": [0, 0, 0]},
        "children": [
            {"name": "Drops", "transform": {"position": [0, 9, 9], "rotation": [90, 0, 0]},
             "components": [{
                 "type": "ParticleSystem", "material": "Materials/FX_Rain", "looping": True, "playOnAwake": True,
                 "duration": 5, "startLifetime": 0.75, "startSpeed": 24, "startSize": 1.1, "endSize": 1.1,
                 "startColor": [0.75, 0.82, 0.95, 0.55], "endColor": [0.7, 0.78, 0.92, 0.25],
                 "gravityModifier": 0, "emissionRate": 420, "shape": "Cone", "shapeAngle": 4, "shapeRadius": 14,
                 "simulationSpace": "Local", "maxParticles": 420, "seed": 5}]},
            {"name": "Near", "transform": {"position": [0, 4, 3.5], "rotation": [90, 0, 0]},
             "components": [{
                 "type": "ParticleSystem", "material": "Materials/FX_Rain", "looping": True, "playOnAwake": True,
                 "duration": 5, "startLifetime": 0.4, "startSpeed": 20, "startSize": 0.5, "endSize": 0.5,
                 "startColor": [0.8, 0.86, 0.96, 0.5], "endColor": [0.8, 0.86, 0.96, 0.2],
                 "gravityModifier": 0, "emissionRate": 160, "shape": "Cone", "shapeAngle": 3, "shapeRadius": 5,
                 "simulationSpace": "Local", "maxParticles": 120, "seed": 9}]},
            {"name": "Sound", "components": [{
                "type": "AudioSource", "clip": "Sound/Effect/rain_loop", "loop": True, "playOnAwake": True,
                "volume": 0.45}]},
        ],
    }


# ---- background ships ------------------------------------------------------------------
# Each ship is built from primitives: an envelope (the gas bag), a gondola, fins,
# propellers and trim, seen side-on behind the title. Scale and colours differ.

def part(name, mesh, pos, scale, material, rot=(0, 0, 0)):
    return {"name": name, "transform": {"position": list(pos), "rotation": list(rot), "scale": list(scale)},
            "components": [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "material": material}]}


def material(color, emission=None):
    props = {"_Color": list(color) + [1]}
    if emission:
        props["_EmissionColor"] = list(emission) + [1]
    return {"shader": "Standard", "properties": props}


SHIPS = [
    # name, envelope colour, trim, gondola, length, girth, kind
    ("Cloudwhale", (0.96, 0.93, 0.88), (0.86, 0.36, 0.30), (0.50, 0.34, 0.24), 16, 4.2, "classic"),
    ("Lanternbarge", (0.98, 0.76, 0.38), (0.55, 0.30, 0.60), (0.36, 0.24, 0.20), 13, 4.6, "twin"),
    ("Skyferry", (0.52, 0.74, 0.92), (0.98, 0.98, 0.98), (0.30, 0.38, 0.52), 18, 3.6, "long"),
    ("Seedpod", (0.62, 0.86, 0.58), (0.98, 0.82, 0.36), (0.42, 0.30, 0.22), 10, 5.0, "round"),
    ("Stormcutter", (0.42, 0.44, 0.52), (0.95, 0.72, 0.20), (0.22, 0.24, 0.30), 17, 3.2, "sail"),
    ("Petalclipper", (0.98, 0.70, 0.78), (0.40, 0.60, 0.86), (0.56, 0.36, 0.30), 14, 3.8, "sail"),
]


def ship_prefab(index, ship):
    name, env, trim, gon, length, girth, kind = ship
    mat = "Materials/BackShip/"
    m_env, m_trim, m_gon = mat + name + "Envelope", mat + name + "Trim", mat + name + "Gondola"
    parts = []
    if kind == "twin":
        for side, zoff in (("L", -2.6), ("R", 2.6)):
            parts.append(part("Envelope" + side, "Sphere", (0, 3.0, zoff), (length, girth, girth), m_env))
            parts.append(part("Band" + side, "Cylinder", (0, 3.0, zoff), (girth * 1.04, 0.5, girth * 1.04), m_trim,
                              (0, 0, 90)))
        parts.append(part("Deck", "Cube", (0, 0.2, 0), (length * 0.6, 0.4, 6.0), m_gon))
    else:
        g = girth * (1.25 if kind == "round" else 1.0)
        parts.append(part("Envelope", "Sphere", (0, 3.2, 0), (length, g, g), m_env))
        for k, x in enumerate((-length * 0.22, length * 0.22)):
            parts.append(part("Band%d" % k, "Cylinder", (x, 3.2, 0), (g * 0.96, 0.35, g * 0.96), m_trim, (0, 0, 90)))
        parts.append(part("Gondola", "Capsule", (0, 0.4, 0), (1.4, length * 0.22, 1.4), m_gon, (0, 0, 90)))
    tail = -length * 0.5
    parts.append(part("FinUp", "Cube", (tail + 0.8, 3.2 + girth * 0.55, 0), (2.2, 1.8, 0.2), m_trim, (0, 0, -20)))
    parts.append(part("FinDown", "Cube", (tail + 0.8, 3.2 - girth * 0.55, 0), (2.2, 1.8, 0.2), m_trim, (0, 0, 20)))
    parts.append(part("FinSide", "Cube", (tail + 0.8, 3.2, 0), (2.2, 0.2, girth * 1.3), m_trim))
    for k, z in enumerate((-1.2, 1.2)):
        parts.append(part("Prop%d" % k, "Cylinder", (tail * 0.55, 0.4, z), (1.6, 0.06, 1.6), m_trim, (0, 0, 90)))
    if kind == "sail":
        parts.append(part("Mast", "Cylinder", (0, 5.0 + girth * 0.3, 0), (0.2, 2.2, 0.2), m_gon))
        parts.append(part("Sail", "Cube", (0.6, 5.6 + girth * 0.3, 0), (2.6, 3.0, 0.08), m_trim, (0, 0, -8)))
    if kind == "long":
        for k in range(5):
            parts.append(part("Window%d" % k, "Sphere", (-2.0 + k * 1.0, 0.45, 0.72), (0.38, 0.38, 0.1), m_trim))
    # Warm lamps under every hull so the ship reads at night too.
    parts.append(part("Lamp", "Sphere", (length * 0.3, 0.0, 0), (0.45, 0.45, 0.45), mat + "Lamp"))
    return {"name": "BackShip%d" % (index + 1), "transform": {"position": [0, 0, 0], "scale": [1, 1, 1]},
            "children": [{"name": name, "transform": {"rotation": [0, 0, 4]}, "components": [
                {"type": "TweenAnimation", "id": "bob", "animationType": "LocalMove", "endValueV3": [0, 0.8, 0],
                 "isRelative": True, "duration": 3.2, "loopType": "Yoyo", "loops": -1, "easeType": "InOutSine",
                 "autoPlay": True}], "children": parts}]}


def build(with_sound=True):
    files = {}
    for preset in PRESETS:
        files[sky_path(preset[0]) + ".png"] = sky_png(look_of(preset), SIZE, SEED)
    files["Materials/SkyEnvironment.json"] = dumps({"shader": "Skybox/CubeBlend", "properties": {
        "_Cube": sky_path(FIRST_FRAME_SKY), "_CubeNext": sky_path(FIRST_FRAME_SKY), "_Blend": 0,
        "_Color": [1, 1, 1, 1]}})
    files["Textures/FX/RainStreak.png"] = rain_streak_png()
    files["Materials/FX_Rain.json"] = dumps({"shader": "Particles/Additive", "properties": {
        "_MainTex": "Textures/FX/RainStreak", "_TintColor": [1, 1, 1, 1]}})
    files["effect/Prefab/FX_Rain.json"] = dumps(rain_effect())
    if with_sound:
        files["Sound/Effect/rain_loop.ogg"] = rain_ogg()
    files["Materials/BackShip/Lamp.json"] = dumps(material((1.0, 0.85, 0.5), (1.0, 0.75, 0.35)))
    for i, ship in enumerate(SHIPS):
        name, env, trim, gon = ship[:4]
        files["Materials/BackShip/%sEnvelope.json" % name] = dumps(material(env))
        files["Materials/BackShip/%sTrim.json" % name] = dumps(material(trim))
        files["Materials/BackShip/%sGondola.json" % name] = dumps(material(gon))
        files["BackShip/BackShip%d.json" % (i + 1)] = dumps(ship_prefab(i, ship))
    return files


def scene_settings():
    """The presets as the scene's EnvironmentController lists them."""
    out = []
    for name, levels, light, ambient, fog, tint, look in PRESETS:
        out.append({"difficultyNumbers": levels, "lightColor": list(light) + [1], "ambientColor": list(ambient) + [1],
                    "fogColor": list(fog) + [1], "skyColor": list(tint) + [1], "skyCube": sky_path(name)})
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    ap.add_argument("--out", default=os.path.join(root, "content"))
    args = ap.parse_args()
    have_oggenc = shutil.which("oggenc") is not None
    if not have_oggenc and not args.check:
        print("gen_environment: oggenc (vorbis-tools) is needed to write the rain sound", file=sys.stderr)
        return 1
    files = build(with_sound=have_oggenc)
    return gen_files.write_or_check("gen_environment", files, args.out, args.check)


if __name__ == "__main__":
    sys.exit(main())
