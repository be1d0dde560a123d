#!/usr/bin/env python3
"""Writes the avatar models content/Character/Cha/Cha_<c>_<m>.json and their
materials under content/Materials/Avatar/.

Seven characters, eight models each. Every model is built from primitives:
a body, a head with hair, arms, a skirt and a pair of wings; later models of a
character get longer wings and a brighter glow. Deterministic; `--check`
fails when the committed files differ.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")

# outfit, hair, wing colours per character
CHARACTERS = [
    ([0.96, 0.55, 0.62], [0.35, 0.22, 0.16], [1.00, 0.95, 0.98]),
    ([0.45, 0.75, 0.98], [0.95, 0.85, 0.45], [0.80, 0.95, 1.00]),
    ([0.62, 0.45, 0.92], [0.20, 0.18, 0.30], [0.90, 0.85, 1.00]),
    ([0.30, 0.80, 0.62], [0.55, 0.30, 0.15], [0.85, 1.00, 0.92]),
    ([1.00, 0.72, 0.30], [0.75, 0.25, 0.15], [1.00, 0.92, 0.70]),
    ([0.35, 0.40, 0.75], [0.85, 0.88, 0.95], [0.75, 0.80, 1.00]),
    ([0.95, 0.40, 0.80], [0.30, 0.80, 0.85], [0.95, 0.80, 1.00]),
]
SKIN = [1.0, 0.86, 0.76]
PARAMETERS = [
    {"name": "Respawn", "type": "Trigger"}, {"name": "Run", "type": "Trigger"},
    {"name": "Landing", "type": "Trigger"}, {"name": "Flying", "type": "Trigger"},
    {"name": "ContinueStandBy", "type": "Trigger"}, {"name": "GameState", "type": "Int"},
    {"name": "VelocityY", "type": "Float"}, {"name": "VelocityZ", "type": "Float"},
    {"name": "IsGround", "type": "Bool"}, {"name": "PositionX", "type": "Float"},
]


def r3(v):
    return [round(x, 4) for x in v]


def material(name, shader, color, emission=None):
    props = {"_Color": r3(color) + [1]}
    if emission is not None:
        props["_EmissionColor"] = r3(emission) + [1]
    return name, {"shader": shader, "properties": props}


def part(name, mesh, mat, pos, scale, rot=(0, 0, 0)):
    return {"name": name, "transform": {"position": r3(pos), "rotation": r3(rot), "scale": r3(scale)},
            "components": [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "material": mat}]}


def bob(path, base_y, amp, length):
    keys = [[0, 0, base_y, 0], [length / 2, 0, base_y + amp, 0], [length, 0, base_y, 0]]
    return {"path": path, "property": "position", "keys": keys}


def flap(path, side, spread, amp, length):
    keys = [[0, 0, side * spread, 0], [length / 2, 0, side * (spread + amp), 0], [length, 0, side * spread, 0]]
    return {"path": path, "property": "rotation", "keys": keys}


def animator(spread):
    def state(name, length, bob_amp, flap_amp, loop=True):
        return {"name": name, "motion": {"length": length, "loop": loop, "curves": [
            bob("Body", 0.0, bob_amp, length),
            flap("Body/WingL", 1, spread, flap_amp, length),
            flap("Body/WingR", -1, spread, flap_amp, length)]}}
    trig = lambda frm, to, p: {"from": frm, "to": to, "duration": 0.15,
                               "conditions": [{"parameter": p, "mode": "If"}]}
    return {
        "type": "Animator", "defaultState": "Idle", "parameters": PARAMETERS,
        "states": [state("Idle", 2.0, 0.06, 6), state("Run", 0.6, 0.05, 4), state("Fly", 0.5, 0.12, 22),
                   state("Land", 0.3, -0.12, 2, loop=False)],
        "transitions": [trig("Any", "Idle", "Respawn"), trig("Any", "Idle", "ContinueStandBy"),
                        trig("Any", "Run", "Run"), trig("Any", "Fly", "Flying"), trig("Any", "Land", "Landing"),
                        {"from": "Land", "to": "Run", "duration": 0.1, "hasExitTime": True, "exitTime": 1.0}],
    }


def model(c, m):
    outfit, hair, wing = CHARACTERS[c]
    grow = m / 7.0
    mats = {}

    def mat(key, shader, color, emission=None):
        name, data = material(f"Cha_{c + 1:02d}_{m + 1:02d}_{key}", shader, color, emission)
        mats[name] = data
        return "Materials/Avatar/" + name

    glow = [x * (0.05 + 0.35 * grow) for x in outfit]
    outfit_m = mat("Outfit", "Standard", outfit, glow)
    skin_m = mat("Skin", "Standard", SKIN)
    hair_m = mat("Hair", "Standard", hair)
    eye_m = mat("Eye", "Standard", [0.12, 0.10, 0.16])
    wing_m = mat("wing", "Standard", wing, [x * (0.2 + 0.6 * grow) for x in wing])
    trim_m = mat("Trim", "Standard", [1.0, 0.9, 0.5], [0.3 * grow, 0.25 * grow, 0.05 * grow])
    wing_len = 0.5 + 0.5 * grow
    spread = 25 + 10 * grow
    body = {
        "name": "Body",
        "children": [
            part("Torso", "Capsule", outfit_m, (0, 0.75, 0), (0.34, 0.32, 0.26)),
            part("Skirt", "Cylinder", outfit_m, (0, 0.5, 0), (0.5 + 0.06 * grow, 0.12, 0.42)),
            part("Head", "Sphere", skin_m, (0, 1.2, 0), (0.36, 0.38, 0.36)),
            part("Hair", "Sphere", hair_m, (0, 1.27, -0.05), (0.4, 0.36, 0.4)),
            part("Ponytail", "Capsule", hair_m, (0, 1.1, -0.22), (0.12, 0.22, 0.12), (-30, 0, 0)),
            part("EyeL", "Sphere", eye_m, (-0.075, 1.22, 0.16), (0.05, 0.07, 0.04)),
            part("EyeR", "Sphere", eye_m, (0.075, 1.22, 0.16), (0.05, 0.07, 0.04)),
            part("ArmL", "Capsule", skin_m, (-0.24, 0.78, 0), (0.09, 0.22, 0.09), (0, 0, -20)),
            part("ArmR", "Capsule", skin_m, (0.24, 0.78, 0), (0.09, 0.22, 0.09), (0, 0, 20)),
            part("LegL", "Capsule", skin_m, (-0.09, 0.25, 0), (0.1, 0.22, 0.1)),
            part("LegR", "Capsule", skin_m, (0.09, 0.25, 0), (0.1, 0.22, 0.1)),
            {"name": "WingL", "transform": {"position": [-0.08, 0.85, -0.16], "rotation": [0, spread, 0]},
             "children": [part("Blade", "Cube", wing_m, (-wing_len / 2, 0.05, 0.02), (wing_len, 0.32 + 0.2 * grow, 0.03),
                               (0, 0, 12))]},
            {"name": "WingR", "transform": {"position": [0.08, 0.85, -0.16], "rotation": [0, -spread, 0]},
             "children": [part("Blade", "Cube", wing_m, (wing_len / 2, 0.05, 0.02), (wing_len, 0.32 + 0.2 * grow, 0.03),
                               (0, 0, -12))]},
        ],
    }
    if m >= 3:
        body["children"].append(part("Tiara", "Cylinder", trim_m, (0, 1.45, 0), (0.2, 0.03, 0.2)))
    if m >= 5:
        body["children"].append(part("Halo", "Cylinder", trim_m, (0, 1.62, 0), (0.34, 0.01, 0.34)))
    prefab = {"name": f"Cha_{c + 1:02d}_{m + 1:02d}", "transform": {"position": [0, -0.5, 0]},
              "components": [animator(spread)], "children": [body]}
    return prefab, mats


def outputs():
    files = {}
    for c in range(len(CHARACTERS)):
        for m in range(8):
            prefab, mats = model(c, m)
            files[os.path.join("Character", "Cha", prefab["name"] + ".json")] = prefab
            for name, data in mats.items():
                files[os.path.join("Materials", "Avatar", name + ".json")] = data
    return {k: json.dumps(v, indent=2) + "\n" for k, v in files.items()}


def main():
    check = "--check" in sys.argv
    stale = []
    for rel, text in sorted(outputs().items()):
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
    if stale:
        print("out of date (run tools/gen_avatars.py): " + ", ".join(stale[:5]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
