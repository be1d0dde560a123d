#!/usr/bin/env python3
"""Writes the shop's avatar icons, content/UI/Sprites/Icons/<IconFileName>.png,
by rendering the avatar models themselves with the game's renderer in a
window under Xvfb, so that an icon always shows its model.

Each character's eight models stand in a 2 x 4 grid in a studio scene (no
fog, no sky, a telephoto camera so the grid has almost no perspective). The
scene is rendered twice, on black and on white; the difference of the two
gives each pixel's coverage, so the icon has clean soft edges on any slot
colour. The models stand in their rest pose (animator left out) so the
picture does not depend on the frame clock.

GL drivers differ in their last bits, so the pictures are not compared byte
for byte. Instead manifest.json records a hash of everything an icon is made
from (the model, material and mesh files and this script); `--check` fails
when that hash is stale or an icon of the avatar-unlock table is missing.

  /usr/bin/python3 tools/gen_avatar_icons.py BINARY      (BINARY: build/desktop-release/skyglide)
  python3 tools/gen_avatar_icons.py --check
"""
import csv
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(CONTENT, "UI", "Sprites", "Icons")
MANIFEST = os.path.join(OUT, "manifest.json")
SOURCES = [os.path.join("Character", "Cha"), os.path.join("Materials", "Avatar"), os.path.join("Meshes", "Avatar")]
WINDOW = (540, 960)
COLS, ROWS = 2, 4
CELL_W = 2.3            # metres per grid cell across
ICON = 128
DISTANCE = 80.0
# The part of a cell an icon shows: head to knees, the wings' tips included.
CROP_TOP, CROP_BOTTOM = 0.1, 0.74


def table_rows():
    with open(os.path.join(CONTENT, "DataTable", "LT_AvatarUnlockTable.csv"), encoding="utf-8") as f:
        rows = list(csv.reader(f))[4:]
    with open(os.path.join(CONTENT, "DataTable", "LT_UpgradeTable.csv"), encoding="utf-8") as f:
        models = {int(r[0]): r[14] for r in list(csv.reader(f))[4:] if r and r[0].isdigit()}
    return [(int(r[0]), r[13], models.get(int(r[0]))) for r in rows if r and r[0].isdigit()]


def source_hash():
    h = hashlib.sha256()
    for folder in SOURCES:
        base = os.path.join(CONTENT, folder)
        for name in sorted(os.listdir(base)):
            h.update(name.encode())
            with open(os.path.join(base, name), "rb") as f:
                h.update(f.read())
    with open(os.path.abspath(__file__), "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def check():
    problems = []
    for tid, icon, _ in table_rows():
        if not os.path.exists(os.path.join(OUT, icon + ".png")):
            problems.append("missing icon %s.png (avatar %d)" % (icon, tid))
    try:
        with open(MANIFEST, encoding="utf-8") as f:
            if json.load(f).get("sources") != source_hash():
                problems.append("the avatar models changed since the icons were made")
    except OSError:
        problems.append("no manifest.json")
    for p in problems:
        print("avatar icons: " + p + ": run tools/gen_avatar_icons.py", file=sys.stderr)
    return 1 if problems else 0


# ---- PNG in and out (stdlib only) ----------------------------------------------------------

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), "8-bit RGB(A) expected"
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ftype, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1: line[i] = (line[i] + a) & 255
            elif ftype == 2: line[i] = (line[i] + b) & 255
            elif ftype == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def write_png(path, size, pixels):
    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- the studio ----------------------------------------------------------------------------

def studio_scene(models, background):
    w, h = WINDOW
    frame_w = CELL_W * COLS
    frame_h = frame_w * h / w
    cell_h = frame_h / ROWS
    import math
    fov = 2 * math.degrees(math.atan(frame_h / 2 / DISTANCE))
    roots = [
        {"name": "Lighting", "components": [{"type": "RenderSettingsSource", "fog": False,
                                             "ambientLight": [0.55, 0.58, 0.66, 1]}]},
        {"name": "Sun", "transform": {"rotation": [35, 160, 0]},
         "components": [{"type": "Light", "color": [1, 0.97, 0.92, 1], "intensity": 1.0, "lightType": "Directional"}]},
        {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, DISTANCE], "rotation": [0, 180, 0]},
         "components": [{"type": "Camera", "fieldOfView": fov, "nearClipPlane": DISTANCE - 10,
                         "farClipPlane": DISTANCE + 10, "clearFlags": "SolidColor", "backgroundColor": background}]},
    ]
    for i, prefab in enumerate(models):
        col, row = i % COLS, i // COLS
        x = (col + 0.5) * CELL_W - frame_w / 2
        top = frame_h / 2 - row * cell_h
        # Feet near the cell's bottom; camera looks along -z, so +x is to the left on screen.
        y = top - cell_h * 0.97
        roots.append({"name": "Stand%d" % i, "transform": {"position": [-x, y + 0.5, 0], "rotation": [0, 25, 0]},
                      "children": [{"name": "Model", "prefab": "Studio/" + prefab}]})
    return {"name": "IconStudio", "roots": roots}


def render(binary, work, scene_name, shot):
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    data = tempfile.mkdtemp(prefix="sg-icons-data-")
    try:
        # An X display of the caller's (DISPLAY) when there is one, else a private Xvfb.
        prefix = [] if os.environ.get("DISPLAY") else ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % WINDOW]
        run = subprocess.run(prefix + [binary, "--frames", "20",
                              "--data-dir", data, "--content", work, "--scene", "Scenes/" + scene_name,
                              "--screenshot", shot], env=env, capture_output=True, text=True, timeout=120)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    if run.returncode != 0 or not os.path.exists(shot):
        sys.exit("render failed:\n" + run.stdout + run.stderr)


def icon_from(black, white, col, row):
    w, h, bpp, b_rows = black
    _, _, _, w_rows = white
    cw, ch = w // COLS, h // ROWS
    top = row * ch + int(ch * CROP_TOP)
    side = int(ch * (CROP_BOTTOM - CROP_TOP))
    left = col * cw + (cw - side) // 2
    out = bytearray(ICON * ICON * 4)
    step = side / ICON
    for oy in range(ICON):
        for ox in range(ICON):
            acc = [0.0, 0.0, 0.0, 0.0]
            n = 0
            y0, x0 = top + int(oy * step), left + int(ox * step)
            for y in range(y0, top + int((oy + 1) * step)):
                br, wr = b_rows[y], w_rows[y]
                for x in range(x0, left + int((ox + 1) * step)):
                    i = x * bpp
                    # On black a pixel is a*c, on white a*c + (1 - a): the difference is 1 - a.
                    a = 1 - sum(wr[i + k] - br[i + k] for k in range(3)) / (3 * 255)
                    a = min(1.0, max(0.0, a))
                    for k in range(3):
                        acc[k] += br[i + k]
                    acc[3] += a
                    n += 1
            a = acc[3] / n
            px = (oy * ICON + ox) * 4
            for k in range(3):
                out[px + k] = min(255, int(round(acc[k] / n / a))) if a > 0.004 else 0
            out[px + 3] = int(round(a * 255))
    return out


def generate(binary):
    rows = table_rows()
    work = tempfile.mkdtemp(prefix="sg-icons-")
    try:
        for d in os.listdir(CONTENT):
            if d not in ("Scenes",):
                os.symlink(os.path.join(CONTENT, d), os.path.join(work, d))
        os.makedirs(os.path.join(work, "Scenes"))
        # Copies of the models without their animator: the rest pose, the same on every frame clock.
        studio = os.path.join(work, "Studio")
        os.makedirs(studio)
        for _, _, prefab in rows:
            with open(os.path.join(CONTENT, "Character", "Cha", prefab + ".json"), encoding="utf-8") as f:
                model = json.load(f)
            model["components"] = [c for c in model.get("components", []) if c["type"] != "Animator"]
            with open(os.path.join(studio, prefab + ".json"), "w", encoding="utf-8") as f:
                json.dump(model, f)
        os.makedirs(OUT, exist_ok=True)
        per = COLS * ROWS
        for start in range(0, len(rows), per):
            group = rows[start:start + per]
            shots = []
            for bg_name, bg in (("black", [0, 0, 0, 1]), ("white", [1, 1, 1, 1])):
                name = "IconStudio_%d_%s" % (start // per, bg_name)
                with open(os.path.join(work, "Scenes", name + ".json"), "w", encoding="utf-8") as f:
                    json.dump(studio_scene([p for _, _, p in group], bg), f)
                shot = os.path.join(work, name + ".png")
                render(binary, work, name, shot)
                shots.append(read_png(shot))
            for i, (tid, icon, _) in enumerate(group):
                write_png(os.path.join(OUT, icon + ".png"), ICON, icon_from(shots[0], shots[1], i % COLS, i // COLS))
                print("wrote", icon, "(avatar %d)" % tid)
        with open(MANIFEST, "w", encoding="utf-8") as f:
            json.dump({"sources": source_hash(), "size": ICON}, f, indent=1)
            f.write("\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if "--check" in sys.argv:
        return check()
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    generate(os.path.abspath(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
