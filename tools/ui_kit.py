"""Building blocks for the screen generators, following docs/ui-style.md.

Each helper returns plain prefab JSON (dicts and lists) in canvas units of the
1080x1920 reference canvas. Screens compose them:

    from ui_kit import *
    panel = node("Panel", box(880, 900), [panel_image()], [
        label("Title", box(800, 110, y=-60, anchor=TOP), "UI_Pause_Title", 80, SKY),
        *button("Button_CONTINUE", box(640, 200, y=-260, anchor=TOP), "primary", key="UI_Pause_Continue"),
    ])
"""

# ---- palette ----------------------------------------------------------------------
INK = "#0B2545"
SKY = "#0277BD"
SKY_LIGHT = "#29B6F6"
SKY_PALE = "#E1F5FE"
SUN = "#FFC61A"
GEM = "#FF5FA2"
CORAL = "#FF7A59"
MINT = "#3DD68C"
WHITE = "#FFFFFF"
PANEL = "#FFFFFFF0"
SHADOW = "#0B254533"
SCRIM = "#0B1630"
GLASS = "#0B254559"

# Button kinds: fill, label colour.
KINDS = {
    "primary": (SUN, INK),
    "secondary": (SKY_LIGHT, WHITE),
    "tertiary": (SKY_PALE, SKY),
    "danger": (CORAL, WHITE),
    "success": (MINT, WHITE),
    "icon": ("#FFFFFFE6", INK),
    "glass": (GLASS, WHITE),
}

# Anchor points (x, y) of the parent box.
CENTER = (0.5, 0.5)
TOP = (0.5, 1)
BOTTOM = (0.5, 0)
TOP_LEFT = (0, 1)
TOP_RIGHT = (1, 1)
BOTTOM_LEFT = (0, 0)
BOTTOM_RIGHT = (1, 0)
LEFT = (0, 0.5)
RIGHT = (1, 0.5)


# ---- rects ------------------------------------------------------------------------
def box(w, h, x=0, y=0, anchor=CENTER, pivot=None):
    """A w x h box at (x, y) from an anchor point; the pivot defaults to the anchor."""
    p = list(pivot if pivot is not None else anchor)
    return {"anchors": [anchor[0], anchor[1], anchor[0], anchor[1]], "anchoredPosition": [x, y],
            "sizeDelta": [w, h], "pivot": p}


def fill(left=0, bottom=0, right=0, top=0):
    """The parent's box, inset by the given amounts."""
    return {"anchors": [0, 0, 1, 1], "anchoredPosition": [(left - right) / 2, (bottom - top) / 2],
            "sizeDelta": [-(left + right), -(bottom + top)]}


def span(x0, y0, x1, y1, inset_x=0, inset_y=0, dx=0, dy=0):
    """Between anchor fractions, inset on each side."""
    return {"anchors": [x0, y0, x1, y1], "anchoredPosition": [dx, dy], "sizeDelta": [-2 * inset_x, -2 * inset_y]}


def node(name, rect, components=(), children=(), active=True):
    n = {"name": name, "rect": rect}
    if not active:
        n["active"] = False
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


# ---- images -----------------------------------------------------------------------
# Sprite sizes of tools/gen_ui_sprites.py: (sprite, border in sprite pixels).
PILL = ("Textures/UI/Pill", 50)
PANEL_SHAPE = ("Textures/UI/Panel", 36)
ROUNDED = ("Textures/UI/Rounded", 28)


def image(color, sprite=None, raycast=False, **extra):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    c["raycastTarget"] = raycast
    c.update(extra)
    return c


def sliced(shape, color, corner, raycast=False):
    """A sliced shape whose corners are `corner` units round."""
    sprite, border = shape
    return image(color, sprite, raycast, imageType="Sliced", border=border, borderScale=round(corner / border, 4))


def pill(color, height, raycast=False):
    return sliced(PILL, color, height / 2, raycast)


def panel_image(color=PANEL, raycast=True, corner=72):
    return sliced(PANEL_SHAPE, color, corner, raycast)


def rounded(color, corner=36, raycast=False):
    return sliced(ROUNDED, color, corner, raycast)


def circle(color, raycast=False):
    return image(color, "Textures/UI/Circle", raycast)


def icon(name, rect, color=INK):
    return node("Icon" + name if not name.startswith("Icon") else name, rect,
                [image(color, "Textures/UI/Icons/" + name)])


def with_components(n, *extra):
    n.setdefault("components", []).extend(extra)
    return n


# ---- text -------------------------------------------------------------------------
def text_component(size, color, align="MiddleCenter", text="", wrap=False, min_ratio=0.6, raycast=False):
    return {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": color,
            "raycastTarget": raycast, "bestFit": True, "minFontSize": max(28, int(size * min_ratio)), "wrap": wrap}


def label(name, rect, key, size, color, align="MiddleCenter", wrap=False, text="", min_ratio=0.6, extra=()):
    comps = [text_component(size, color, align, text, wrap, min_ratio)]
    if key:
        comps.append({"type": "LocalizedText", "stringId": key})
    comps += list(extra)
    return node(name, rect, comps)


# ---- motion -----------------------------------------------------------------------
def pop(group, delay=0.0, scale=0.85, duration=0.3):
    """Grows in from `scale` when the group plays forward (and shrinks back when it hides)."""
    return {"type": "TweenAnimation", "animationType": "Scale", "duration": duration, "easeType": "OutBack",
            "autoPlay": False, "isIndependentUpdate": True, "id": group, "endValueV3": [scale, scale, 1],
            "delay": delay, "isFrom": True}


def fade(group, to, duration=0.2, delay=0.0, ease="OutQuad"):
    return {"type": "TweenAnimation", "animationType": "Fade", "duration": duration, "easeType": ease,
            "autoPlay": False, "isIndependentUpdate": True, "id": group, "endValueFloat": to, "delay": delay}


def pulse(group, scale=1.08, duration=0.6, delay=0.0):
    return {"type": "TweenAnimation", "animationType": "Scale", "duration": duration, "easeType": "InOutSine",
            "autoPlay": False, "isIndependentUpdate": True, "id": group, "endValueV3": [scale, scale, 1],
            "delay": delay, "loops": -1, "loopType": "Yoyo"}


def group(gid, destroy=False, enable_on_play=False):
    g = {"type": "TweenPlay", "id": gid}
    if destroy:
        g["isCompleteThenDestroy"] = True
    if enable_on_play:
        g["enableOnPlay"] = True
    return g


# ---- controls ---------------------------------------------------------------------
def shadow_of(name, rect, height, shape="pill", corner=None):
    r = dict(rect)
    r["anchoredPosition"] = [rect["anchoredPosition"][0], rect["anchoredPosition"][1] - 10]
    img = pill(SHADOW, height) if shape == "pill" else (
        circle(SHADOW) if shape == "circle" else rounded(SHADOW, corner or 36))
    return node(name + "Shadow", r, [img])


def button(name, rect, kind="primary", key=None, size=68, icon_name=None, anim=(), shape="pill", corner=None,
           children=(), text="", extra=(), shadow=True, wrap=False, sound="uibutton"):
    """A button and its drop shadow (two siblings, shadow first).

    With an icon the label takes the rest of the box after it (the icon leads; RtlMirror puts it
    on the right in Arabic). shape: "pill", "circle" or "rounded"."""
    fill_color, ink = KINDS[kind]
    w, h = rect["sizeDelta"]
    if shape == "pill":
        img = pill(fill_color, h, raycast=True)
    elif shape == "circle":
        img = circle(fill_color, raycast=True)
    else:
        img = rounded(fill_color, corner or 36, raycast=True)
    kids = []
    comps = [img, {"type": "Button"}] + list(anim) + list(extra)
    if sound:
        comps.append({"type": "ButtonPlaySound", "id": sound})
    if icon_name and (key or text):
        ic = int(h * 0.5)
        kids.append(icon(icon_name, box(ic, ic, x=h * 0.35, anchor=LEFT, pivot=(0, 0.5)), ink))
        lead = h * 0.35 + ic
        if w >= 560:
            # Wide buttons keep the label near the middle: clear of the icon, and half as far from the far end.
            kids.append(label("Label", fill(lead + 10, 10, lead // 2 + 10, 10), key, size, ink, text=text, wrap=wrap))
        else:
            kids.append(label("Label", span(0, 0, 1, 1, dx=lead / 2), key, size, ink, text=text, wrap=wrap))
            kids[-1]["rect"]["sizeDelta"] = [-lead - 50, -20]
        comps.append({"type": "RtlMirror"})
    elif icon_name:
        ic = int(h * 0.52)
        kids.append(icon(icon_name, box(ic, ic), ink))
    elif key or text:
        kids.append(label("Label", fill(40, 10, 40, 10), key, size, ink, text=text, wrap=wrap))
    kids += list(children)
    if not shadow:
        return [node(name, rect, comps, kids)]
    sh = shadow_of(name, rect, h, shape, corner)
    sh_comps = sh.setdefault("components", [])
    # The shadow pops with its button.
    sh_comps += [dict(a) for a in anim if a.get("animationType") == "Scale"]
    return [sh, node(name, rect, comps, kids)]


def switch(name, rect, anim=(), face_height=100):
    """A toggle drawn as a switch: a skyLight track with the knob right when on, pale with the knob left
    when off (ToggleObject swaps the two). The box takes the touches; the track is drawn face_height high
    in its middle."""
    w, h = rect["sizeDelta"]
    knob = face_height - 20

    def face(fname, color, knob_x, active):
        return node(fname, box(w, face_height), [pill(color, face_height)], [
            node("Knob", box(knob, knob, x=knob_x, anchor=LEFT, pivot=(0, 0.5)), [circle(WHITE)])], active=active)
    on = face("On", SKY_LIGHT, w - knob - 10, True)
    off = face("Off", "#B0C4D4", 10, False)
    comps = [image("#00000000", raycast=True), {"type": "Toggle", "isOn": True},
             {"type": "ToggleObject", "on": {"ref": None}, "off": {"ref": None}},
             {"type": "TogglePlaySound", "id": "uibutton"}] + list(anim)
    return node(name, rect, comps, [off, on])


def fix_refs(root):
    """Fills the ToggleObject refs of switches with their paths from the prefab root."""
    def walk(n, path):
        for c in n.get("components", []):
            if c.get("type") == "ToggleObject" and c["on"].get("ref") is None:
                c["on"] = {"ref": path + "/On"}
                c["off"] = {"ref": path + "/Off"}
        for k in n.get("children", []):
            walk(k, (path + "/" + k["name"]) if path else k["name"])
    walk(root, "")
    return root
