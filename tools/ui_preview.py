#!/usr/bin/env python3
"""Screenshots of the run's screens, to look at a design without the game flow.

Builds a preview content folder (the real one linked in, the Prefabs_UI designs copied
with their texts filled in English, every show group playing when shown) with one scene
per screen state, then renders each in a window under Xvfb.

  /usr/bin/python3 tools/ui_preview.py BINARY OUT_DIR      (BINARY: build/desktop-release/skyglide)
"""
import csv, json, os, shutil, subprocess, sys, tempfile
ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
SRC = os.path.join(ROOT, "content")
BIN = os.path.abspath(sys.argv[1]); SHOTS = os.path.abspath(sys.argv[2])
OUT = tempfile.mkdtemp(prefix="sg-ui-preview-")
for d in os.listdir(SRC):
    if d not in ("Prefabs_UI", "Scenes"):
        os.symlink(os.path.join(SRC, d), os.path.join(OUT, d))
texts = {}
with open(os.path.join(SRC, "DataTable/LT_GameText.csv"), encoding="utf-8") as f:
    rows = list(csv.reader(f))
head = rows[0]; eng = head.index("Eng") if "Eng" in head else 3
for r in rows[1:]:
    if len(r) > eng: texts[r[0]] = r[eng]

def walk(n, fn):
    fn(n)
    for k in n.get("children", []): walk(k, fn)

def fill(n):
    comps = n.get("components", [])
    keys = [c["stringId"] for c in comps if c["type"] == "LocalizedText"]
    if keys:
        for c in comps:
            if c["type"] == "Text": c["text"] = texts.get(keys[0], "??" + keys[0])
        n["components"] = [c for c in comps if c["type"] != "LocalizedText"]
    for c in n.get("components", []):
        if c["type"] == "TweenPlay": c["enableOnPlay"] = True

def load(name):
    with open(os.path.join(SRC, "Prefabs_UI", name + ".json"), encoding="utf-8") as f:
        t = json.load(f)
    walk(t, fill)
    return t

def find(n, path):
    for part in path.split("/"):
        n = next(k for k in n["children"] if k["name"] == part)
    return n

def set_text(n, path, value):
    for c in find(n, path)["components"]:
        if c["type"] == "Text": c["text"] = value

os.makedirs(os.path.join(OUT, "Prefabs_UI")); os.makedirs(os.path.join(OUT, "Scenes"))
def scene(name, active, extra=(), tweak=None):
    canvas = load("Canvas_Ui")
    for k in canvas["children"]:
        k["active"] = k["name"] in active
    canvas["children"].insert(0, {"name": "Sky", "rect": {"anchors": [0, 0, 1, 1], "sizeDelta": [0, 0]},
                                  "components": [{"type": "Image", "color": "#FFFFFF", "sprite": "Textures/Sky/Day", "raycastTarget": False}]})
    for e in extra:
        canvas["children"].append(e)
    if tweak: tweak(canvas)
    with open(os.path.join(OUT, "Prefabs_UI", "Preview_" + name + ".json"), "w") as f:
        json.dump(canvas, f, ensure_ascii=False)
    with open(os.path.join(OUT, "Scenes", "Preview_" + name + ".json"), "w") as f:
        json.dump({"name": name, "roots": [{"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 3, -8]}},
                                           {"name": "Canvas_Ui", "prefab": "Prefabs_UI/Preview_" + name}]}, f)

def ingame_numbers(c):
    set_text(c, "Ingame/DistanceChip/DistanceLabel", "12,345"); set_text(c, "Ingame/GemChip/GemLabel", "1,280")
    set_text(c, "score/BestChip/BestLabel", "20,480")
    combo = find(c, "Ingame/Badges/ComboLabel"); combo["active"] = True
    set_text(c, "Ingame/Badges/ComboLabel/Disc/Count", "12"); set_text(c, "Ingame/Badges/ComboLabel/Caption/Score", "120")

def title_numbers(c): set_text(c, "Main_Ui/BestPanel/BestLabel", "20,480")

scene("title", {"Main_Ui"}, tweak=title_numbers)
scene("ingame", {"Ingame", "score"}, tweak=ingame_numbers)
scene("continue", {"Ingame", "GameContinue"}, tweak=ingame_numbers)
scene("indicator", {"Main_Ui", "Indicator"}, tweak=title_numbers)
pause = load("Pause")
scene("pause", {"Ingame", "score"}, [pause], tweak=ingame_numbers)
for name, body, title in (("GamePopup_TwoButton", texts["TextForm_Title_WatchAD"], "Continue?"),
                          ("GamePopup_OneButton", texts["NotEnoughGem"], "")):
    p = load(name)
    # What code does on open: show the ad marker (two-button) or the countdown (one-button).
    for c in p["components"]:
        if c["type"] == "GamePopup": p["components"].remove(c); break
    p["components"].append({"type": "TweenPlay", "enableOnPlay": True})
    set_text(p, "Panel/Title", title); set_text(p, "Panel/Text", body)
    if name.endswith("One"):
        pass
    if "Two" in name: find(p, "Panel/OkButton/NoAdIcon")["active"] = True
    else:
        find(p, "Panel/OkButton/NoAdIcon")["active"] = False
        find(p, "Panel/DelayClose")["active"] = True; set_text(p, "Panel/DelayClose/Time", "3")
    scene(name, {"Main_Ui"}, [p], tweak=title_numbers)
os.makedirs(SHOTS, exist_ok=True)
env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
failed = False
for scene_file in sorted(os.listdir(os.path.join(OUT, "Scenes"))):
    name = scene_file[len("Preview_"):-len(".json")]
    data = tempfile.mkdtemp(prefix="sg-ui-preview-data-")
    shot = os.path.join(SHOTS, name + ".png")
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 540x960x24", BIN, "--frames", "300", "--data-dir", data,
                          "--content", OUT, "--scene", "Scenes/Preview_" + name, "--lang", "en", "--screenshot", shot],
                         env=env, capture_output=True, text=True)
    shutil.rmtree(data, ignore_errors=True)
    problems = [l for l in (run.stdout + run.stderr).splitlines() if l.startswith(("[W]", "[E]"))]
    failed |= run.returncode != 0 or bool(problems)
    print(name, "ok" if run.returncode == 0 else "exit %d" % run.returncode, shot, *problems, sep="\n  ")
shutil.rmtree(OUT, ignore_errors=True)
sys.exit(1 if failed else 0)
