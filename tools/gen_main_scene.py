#!/usr/bin/env python3
"""Writes content/Scenes/Main.json, the game's one scene.

The block and environment template lists come from their folders, so a new
template only needs the generator run again. Deterministic; `--check` fails
when the committed scene is out of date.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_environment  # noqa: E402  (the environment presets)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.environ.get("SG_CONTENT", os.path.join(ROOT, "content"))

# Where the track starts and how rows follow each other (the block templates are built to this).
ROW_START = [0, -12, 26]
ROW_STEP = [0, -12, 18]


def templates(folder):
    path = os.path.join(CONTENT, folder)
    if not os.path.isdir(path):
        return []
    names = sorted(f[:-5] for f in os.listdir(path) if f.endswith(".json"))
    return [folder + "/" + n for n in names]


def ranged_templates(folder):
    # Only names with a digit range after the first "_" are layouts ("yellow_gem" is the gem itself).
    return [t for t in templates(folder) if any(c.isdigit() for c in (t.rsplit("/", 1)[1].split("_") + [""])[1])]


def camera_animator():
    def shot(name, pos, rot):
        return {"name": name, "motion": {"length": 1, "curves": [
            {"path": "", "property": "position", "keys": [[0] + pos]},
            {"path": "", "property": "rotation", "keys": [[0] + rot]}]}}
    return {
        "type": "Animator",
        "defaultState": "Title",
        "parameters": [{"name": "Shop", "type": "Bool"}],
        "states": [shot("Title", [0.5, 1.45, -5.0], [6, -6, 0]),
                   shot("Shop", [1.0, 1.8, -5.2], [14, -11, 0])],
        "transitions": [
            {"from": "Title", "to": "Shop", "duration": 0.5, "conditions": [{"parameter": "Shop", "mode": "If"}]},
            {"from": "Shop", "to": "Title", "duration": 0.5, "conditions": [{"parameter": "Shop", "mode": "IfNot"}]}],
    }


def scene():
    point = lambda name, pos: {"name": name, "transform": {"position": pos}}
    player = {
        "name": "player",
        "tag": "Player",
        "transform": {"position": [0, 1, 0]},
        "components": [
            {"type": "Rigidbody", "mass": 1, "constraints": ["FreezeRotationX", "FreezeRotationY", "FreezeRotationZ"]},
            {"type": "SphereCollider", "radius": 0.5, "friction": 0},
            {"type": "PlayerController", "movementBoundsExtendX": 6, "gravity": [0, -30, 0]},
        ],
        "children": [
            {"name": "root", "transform": {"rotation": [0, 180, 0]}, "children": [
                {"name": "Rotation", "components": [
                    {"type": "SphereCollider", "radius": 1.1, "center": [0, 0.6, 0], "isTrigger": True},
                    {"type": "ObjectRotationY"}]}]},
            # Where the bonus platforms appear after a special pad: just above the track ahead, and beside it.
            point("CloudPoint", [0, 1.0, 3]),
            point("BonusPoint", [7, 1.0, 4]),
            # High enough that, when she flies level, the camera stays above the deck behind her.
            point("camerapoint", [0, 5.5, -6.5]),
            point("cameralookat", [0, -3, 10]),
            point("FlyScorePivot", [0, 2.2, 0]),
            # The combo badge stands just over her head.
            point("ComboPivot", [0, 1.5, 0]),
        ],
    }
    camera = {
        "name": "main camera",
        "tag": "MainCamera",
        "transform": {"position": [0.5, 1.45, -5.0], "rotation": [6, -6, 0]},
        "components": [
            {"type": "Camera", "fieldOfView": 55, "nearClipPlane": 0.3, "farClipPlane": 400, "clearFlags": "Skybox"},
            camera_animator(),
            {"type": "CameraController", "ingameFov": 75, "rotationSmoothing": 4},
            {"type": "LandingShake"},
            {"type": "AudioListener"},
        ],
        "children": [
            {"name": "ShakeCamera", "active": False, "components": [
                {"type": "Camera", "fieldOfView": 75, "nearClipPlane": 0.3, "farClipPlane": 400,
                 "clearFlags": "Skybox", "depth": 1}]},
        ],
    }
    lighting = {
        "name": "Lighting",
        "components": [{
            "type": "RenderSettingsSource", "fog": True, "fogColor": [0.74, 0.82, 0.93, 1], "fogMode": "Linear",
            "fogStartDistance": 70, "fogEndDistance": 320, "ambientLight": [0.42, 0.46, 0.56, 1],
            "skybox": "Materials/SkyEnvironment"}],
    }
    # The scene's sky box: the environment blends its two cube maps.
    sky = {"name": "SkyBox", "components": [{"type": "SkyBoxController", "m_RotationSpeed": 0.5, "_RotationX": 0}]}
    # Behind the title, off to the left over the first islands; a new ship each time the title opens.
    # Far and small enough to fly in the free sky between the left column's badges and the
    # mission card, behind none of the title's labels (the right column's captions were in its way).
    ship = {"name": "BackShip", "components": [{"type": "BackgroundShipController", "root": {"ref": "/BackShip/root"}}],
            "children": [{"name": "root", "transform": {"position": [-42, 7.5, 130], "rotation": [0, -24, 0],
                                                        "scale": [0.68, 0.68, 0.68]}}]}
    sun = {"name": "Directional Light", "transform": {"rotation": [50, -30, 0]},
           "components": [{"type": "Light", "color": [1, 0.96, 0.88, 1], "intensity": 1.0,
                           "lightType": "Directional"}]}
    # References resolve from the scene root they are written in ("gamecontroller").
    spawner = lambda folder, root, extra: dict({
        "type": "ObjectScrollController", "target": {"ref": "/player"}, "installRoot": {"ref": root},
        "prefabList": templates(folder), "prefabDirectoryPath": folder}, **extra)
    controller = {
        "name": "gamecontroller",
        "components": [
            {"type": "GameController", "startBlock": {"ref": "/Block Start"}},
            {"type": "BonusBlockController", "cloudBlockGo": {"ref": "/CloudBlock"},
             "bonusBlockGo": {"ref": "/BonusBlock"}},
            {"type": "AutoPlayDriver"},
        ],
        "children": [
            {"name": "blockroot", "components": [
                {"type": "BlockController"},
                spawner("Prefabs_Ingame/BlockInGame", "blockroot", {
                    "startOffsetPosition": ROW_START, "distancePerObject": ROW_STEP, "preloadDistance": 150,
                    "maxDifficulty": 30})]},
            {"name": "environmentroot", "components": [
                {"type": "EnvironmentController", "rainEffectPrefab": "effect/Prefab/FX_Rain",
                 "blendDuration": 2.5, "blendEaseType": "InOutSine", "environmentLight": {"ref": "/Directional Light"},
                 "settings": gen_environment.scene_settings()},
                spawner("Prefabs_Ingame/Environment", "environmentroot", {
                    "startOffsetPosition": [0, -30, 0], "distancePerObject": [0, -24, 36], "preloadDistance": 300,
                    "maxDifficulty": 30})]},
        ],
    }
    # The sound controller starts the music itself and makes a source per looping key on first use.
    services = {
        "name": "Services",
        "components": [
            {"type": "AdsController"},
            {"type": "LogController"},
            {"type": "AttributionSdk"},
            {"type": "StoreReview"},
            {"type": "GameRemoteConfig"},
            {"type": "DevAdsSwitch"},
            {"type": "CrossPromotionController"},
            {"type": "SoundController", "listener": {"ref": "/main camera"},
             "bgmAudioSource": {"ref": "/Services/BGM"}, "soundEffectAudioSource": {"ref": "/Services/SoundEffect"}},
        ],
        "children": [
            # under the effects, which carry the play
            {"name": "BGM", "components": [{"type": "AudioSource", "loop": True, "playOnAwake": False, "volume": 0.6}]},
            {"name": "SoundEffect", "components": [{"type": "AudioSource", "playOnAwake": False}]},
        ],
    }
    return {
        "name": "Main",
        "roots": [
            lighting, sky, sun, player, camera, ship,
            {"name": "Block Start", "prefab": "Prefabs_Ingame/BlockStart"},
            {"name": "CloudBlock", "prefab": "Prefabs_Ingame/CloudBlock"},
            {"name": "BonusBlock", "prefab": "Prefabs_Ingame/BonusBlock"},
            {"name": "GameObjectManager", "components": [{"type": "GameObjectManager"}]},
            services,
            {"name": "Canvas_Ui", "prefab": "Prefabs_UI/Canvas_Ui"},
            # The house ads draw over every screen.
            {"name": "Canvas_Ads", "prefab": "Prefabs_UI/Canvas_Ads"},
            # The developer panel (typed D, E, V or five taps in the top-left corner). A shipped
            # build's scene moves it under the build marker, which removes both at start.
            {"name": "debugcanvas", "prefab": "Prefabs_UI/debugcanvas"},
            {"name": "BuildTag", "components": [{"type": "BuildTag"}]},
            controller,
            {"name": "GemController", "components": [
                {"type": "GemController", "prefabList": ranged_templates("Prefabs_Ingame/Jewelry")}]},
        ],
    }


def main():
    text = json.dumps(scene(), indent=2, ensure_ascii=False) + "\n"
    out = os.path.join(CONTENT, "Scenes", "Main.json")
    if "--check" in sys.argv:
        with open(out, encoding="utf-8") as f:
            if f.read() != text:
                print("content/Scenes/Main.json is out of date: run tools/gen_main_scene.py", file=sys.stderr)
                return 1
        return 0
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
