#!/usr/bin/env python3
"""Writes content/Prefabs_UI/debugcanvas.json, the developer panel's canvas:
the panel (a dimmed full-screen button that closes it), the scrolling list
with its template button and toggle, and the overlay text at the lower left.
Also writes content/Config/debug_labels.txt, the panel's labels, so the font
subsets carry their characters. Deterministic; `--check` fails when stale.
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_cross_promotion import FILL, box, image, node, text  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INK, GOLD, MIST = "#0B2545", "#FFC61A", "#E3ECF5"


def canvas():
    button = node("button", box([0, 1, 1, 1], [0, -18], [-48, 120], [0.5, 1]),
                  [image(GOLD, "Textures/UI/Pill", raycast=True), {"type": "Button"}],
                  [node("Label", box([0, 0, 1, 1], [0, 0], [-60, -16]), text("", 46, INK, min_size=26))])
    toggle = node("toggle", box([0, 1, 1, 1], [0, -18], [-48, 120], [0.5, 1]),
                  [image(MIST, "Textures/UI/Pill", raycast=True), {"type": "Toggle"}],
                  [node("Box", box([0, 0.5, 0, 0.5], [30, 0], [76, 76], [0, 0.5]), [image("#FFFFFF", "Textures/UI/Circle")],
                        [node("Check", box([0.5, 0.5, 0.5, 0.5], [0, 0], [48, 48]), [image("#2EC4B6", "Textures/UI/Circle")])]),
                   node("Label", box([0, 0, 1, 1], [60, 0], [-200, -16]), text("", 46, INK, min_size=26))])
    content = node("content", box([0, 1, 1, 1], [0, 0], [0, 2000], [0.5, 1]), [], [button, toggle])
    view = node("scroll view", box([0.5, 0.5, 0.5, 0.5], [0, -40], [900, 1500]),
                [image("#FFFFFF", "Textures/UI/PanelTall", raycast=True),
                 {"type": "ScrollRect", "content": {"ref": "debugpanel/panel/scroll view/viewport/content"},
                  "viewport": {"ref": "debugpanel/panel/scroll view/viewport"}, "horizontal": False, "vertical": True}],
                [node("viewport", box([0, 0, 1, 1], [0, 0], [-24, -40]), [{"type": "RectMask2D"}], [content])])
    tag = node("Build", box([0.5, 0.5, 0.5, 0.5], [0, 770], [900, 80]), text("Skyglide · Live 6", 40, "#FFFFFF"))
    panel = node("panel", FILL, [image("#0B1630CC", raycast=True), {"type": "Button"}], [tag, view], active=False)
    # A dark card under the figures, so they read on a white deck and a night sky alike.
    overlay = node("text", box([0, 0, 0, 0], [24, 24], [640, 500], [0, 0]), [image("#0B1630B3", "Textures/UI/Rounded")],
                   [node("label", box([0, 0, 1, 1], [0, 0], [-40, -32]),
                         [{"type": "Text", "text": "", "fontSize": 34, "alignment": "LowerLeft", "color": "#FFFFFF",
                           "raycastTarget": False, "wrap": True}])], active=False)
    return node("debugcanvas", {}, [{"type": "Canvas", "sortingOrder": 90},
                                    {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
                                    {"type": "DebugPresenter"}],
                [node("debugpanel", FILL, [{"type": "SafeArea"}], [panel, overlay])])


def labels():
    # Every quoted Korean text of the panel's code: entry labels and overlay lines.
    src = open(os.path.join(ROOT, "src/game/dev/DebugPresenter.cpp"), encoding="utf-8").read()
    out = sorted(set(s for s in re.findall(r'"([^"\\]*)"', src) if re.search("[\uac00-\ud7a3]", s)))
    return "\n".join(out) + "\n"


def main():
    files = {
        os.path.join(ROOT, "content/Prefabs_UI/debugcanvas.json"): json.dumps(canvas(), indent=1, ensure_ascii=False) + "\n",
        os.path.join(ROOT, "content/Config/debug_labels.txt"): labels(),
    }
    if "--check" in sys.argv:
        bad = [p for p, t in files.items() if not os.path.isfile(p) or open(p, encoding="utf-8").read() != t]
        for p in bad:
            print("gen_debug_canvas --check: " + os.path.relpath(p, ROOT), file=sys.stderr)
        return 1 if bad else 0
    for p, t in files.items():
        with open(p, "w", encoding="utf-8") as f:
            f.write(t)
    return 0


if __name__ == "__main__":
    sys.exit(main())
