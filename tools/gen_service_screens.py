#!/usr/bin/env python3
"""Writes the screen designs of the game service:

  content/Prefabs_UI/GameService/Overlay.json       the service's own canvas, above the game's
  content/Prefabs_UI/GameService/Achievements.json  the achievement list (the platform's look)
  content/Prefabs_UI/GameService/Leaderboard.json   the leaderboard (the platform's look)
  content/Prefabs_UI/GameService/Banner.json        the small banner of an unlock or a sign-in
  content/Prefabs_UI/Cloud.json                     the game's cloud save/load panel
  content/Prefabs_UI/TitleServices.json             the title's column of service buttons

The service screens are dark sheets that slide up from the bottom edge, so they read
as the platform's rather than the game's; the cloud panel and the title buttons follow
the game's own white, rounded look. Deterministic; `--check` fails when a committed
design is out of date.

  python3 tools/gen_service_screens.py [--check]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_kit import node  # noqa: E402  (the prefab node every screen generator builds on)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
TEX = "Textures/GameService/"

# The service's palette.
SHEET = "#1C2733"
ROW = "#273544"
ROW_ME = "#245A45"
TEXT = "#F2F6FA"
MUTED = "#9DB1C6"
ACCENT = "#3DD68C"
GOLD = "#F5C542"
SILVER = "#C9D3DD"
BRONZE = "#D9915A"
LOCKED = "#3A4959"
# The game's palette (the popups and the title).
G_PANEL = "#FFFFFF"
G_TITLE = "#0277BD"
G_TEXT = "#0B2545"
G_YELLOW = "#FFC61A"
G_PALE = "#E1F5FE"
G_SHADOW = "#0B254533"


def rect(anchors=(0.5, 0.5, 0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None):
    r = {"anchors": list(anchors), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def image(color, sprite=None, raycast=None):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if raycast is not None:
        c["raycastTarget"] = raycast
    return c


def text(size, color, align="MiddleCenter", min_size=None, wrap=None):
    c = {"type": "Text", "text": "", "fontSize": size, "alignment": align, "color": color, "raycastTarget": False,
         "bestFit": True, "minFontSize": min_size or max(18, int(size * 0.6))}
    if wrap is not None:
        c["wrap"] = wrap
    return c


def key(string_id):
    return {"type": "LocalizedText", "stringId": string_id}


FULL = (0, 0, 1, 1)


def close_button():
    return node("CloseButton", rect((1, 1, 1, 1), (-36, -44), (124, 124), (1, 1)),
                [image(ROW, "Textures/UI/Circle"), {"type": "Button"}, {"type": "ButtonEscape"}],
                [node("Icon", rect(size=(64, 64)), [image(TEXT, TEX + "Close", False)])])


def sheet(kind, title_key, body):
    """A dark sheet over a dimmed game, inside the safe area."""
    return node(kind, rect(FULL, size=(0, 0)), [image("#00000088"), {"type": "GameServiceScreen", "kind": kind}], [
        node("Safe", rect(FULL, size=(0, 0)), [{"type": "SafeArea"}], [
            node("Sheet", rect((0, 0, 1, 0.9), (0, 0), (0, 0), (0.5, 0)), [image(SHEET, TEX + "Sheet")], [
                node("Handle", rect((0.5, 1, 0.5, 1), (0, -22), (120, 12), (0.5, 1)),
                     [image("#4A5B6D", "Textures/UI/Pill", False)]),
                node("Title", rect((0, 1, 1, 1), (60, -52), (-260, 90), (0, 1)),
                     [text(64, TEXT, "MiddleLeft", 40), key(title_key)]),
                node("Subtitle", rect((0, 1, 1, 1), (60, -146), (-260, 56), (0, 1)),
                     [text(36, MUTED, "MiddleLeft", 24)]),
                close_button(),
            ] + body)])])


def list_view(top, template):
    return node("List", rect(FULL, (0, -(top) / 2 + 20), (-60, -(top) - 40)),
                [{"type": "ScrollRect", "content": {"ref": "Safe/Sheet/List/Content"}, "horizontal": False}, {"type": "RectMask2D"},
                 image("#00000000")],
                [node("Content", rect((0, 1, 1, 1), (0, 0), (0, 0), (0.5, 1)), [], [template])])


def status_label():
    return node("Status", rect(FULL, (0, -60), (-160, -400)), [text(40, MUTED, "MiddleCenter", 26, True)])


def achievements():
    row = node("Row", rect((0, 1, 1, 1), (0, 0), (0, 164), (0.5, 1)), [image(ROW, TEX + "Row")], [
        node("IconBack", rect((0, 0.5, 0, 0.5), (28, 0), (112, 112), (0, 0.5)),
             [image(LOCKED, "Textures/UI/Circle")],
             [node("Icon", rect(size=(70, 70)), [image(TEXT, TEX + "Lock", False)])]),
        node("Name", rect((0, 1, 1, 1), (166, -16), (-500, 60), (0, 1)), [text(42, TEXT, "MiddleLeft", 26)]),
        node("State", rect((1, 1, 1, 1), (-28, -16), (300, 60), (1, 1)), [text(30, MUTED, "MiddleRight", 20)]),
        node("Description", rect((0, 1, 1, 1), (166, -80), (-200, 70), (0, 1)),
             [text(31, MUTED, "UpperLeft", 20, True)]),
    ], active=False)
    return sheet("Achievements", "UI_Achievement", [list_view(220, row), status_label()])


def leaderboard():
    header = node("Columns", rect((0, 1, 1, 1), (0, -226), (-60, 84), (0.5, 1)), [image(ROW, TEX + "Header")], [
        node("Rank", rect((0, 0, 0, 1), (24, 0), (130, 0), (0, 0.5)),
             [text(30, MUTED, "MiddleCenter", 20), key("GameService_Column_Rank")]),
        node("Player", rect((0, 0, 1, 1), (180, 0), (-520, 0), (0, 0.5)),
             [text(30, MUTED, "MiddleLeft", 20), key("GameService_Column_Player")]),
        node("Distance", rect((1, 0, 1, 1), (-40, 0), (300, 0), (1, 0.5)),
             [text(30, MUTED, "MiddleRight", 20), key("GameService_Column_Distance")]),
    ])
    row = node("Row", rect((0, 1, 1, 1), (0, 0), (0, 132), (0.5, 1)), [image(ROW, TEX + "Row")], [
        node("Medal", rect((0, 0.5, 0, 0.5), (40, 0), (96, 96), (0, 0.5)), [image(LOCKED, "Textures/UI/Circle")],
             [node("Rank", rect(FULL, size=(-8, -8)), [text(40, TEXT, "MiddleCenter", 22)])]),
        node("Name", rect((0, 0, 1, 1), (180, 0), (-720, -20), (0, 0.5)), [text(42, TEXT, "MiddleLeft", 24)]),
        node("You", rect((1, 0.5, 1, 0.5), (-366, 0), (150, 56), (1, 0.5)), [image(ACCENT, TEX + "Tag")],
             [node("Label", rect(FULL, size=(-16, -8)), [text(30, "#0E2A1E", "MiddleCenter", 18), key("GameService_You")])],
             active=False),
        node("Score", rect((1, 0, 1, 1), (-40, 0), (300, 0), (1, 0.5)), [text(42, TEXT, "MiddleRight", 24)]),
    ], active=False)
    return sheet("Leaderboard", "UI_Leaderboard", [header, list_view(330, row), status_label()])


def banner():
    # On the title the top edge holds the gems, the logo and the sign-in button, so there
    # the banner slides in from the left into the free band above the bottom row: clear of
    # the left column's badges above it and of the booster card on the right (300 wide, 24
    # from the edge, its foot 615 up).
    # 588 up: midway between the row (505) and the lowest badge of the left column (850 at 16:9).
    title_spot = node("TitleSpot", rect((0, 0, 1, 0), ((24 - 348) / 2, 588), (-(24 + 348), 180), (0.5, 0)))
    return node("Banner", rect(FULL, size=(0, 0)), [{"type": "GameServiceBanner"}], [
        node("Safe", rect(FULL, size=(0, 0)), [{"type": "SafeArea"}], [
            title_spot,
            # Right-to-left languages read it from the right: the icon there, the texts after it.
            node("Body", rect((0.5, 1, 0.5, 1), (0, -36), (940, 180), (0.5, 1)),
                 [image(SHEET + "F5", TEX + "Banner", False), {"type": "RtlMirror"}], [
                     node("IconBack", rect((0, 0.5, 0, 0.5), (26, 0), (128, 128), (0, 0.5)),
                          [image(GOLD, "Textures/UI/Circle", False)],
                          [node("Icon", rect(size=(84, 84)), [image("#5A3B00", TEX + "Trophy", False)])]),
                     node("Caption", rect((0, 1, 1, 1), (180, -28), (-220, 48), (0, 1)),
                          [text(30, MUTED, "MiddleLeft", 20)]),
                     node("Name", rect((0, 1, 1, 1), (180, -78), (-220, 72), (0, 1)),
                          [text(44, TEXT, "MiddleLeft", 26)]),
                 ])])])


def overlay():
    return {"name": "GameServiceCanvas", "rect": {},
            "components": [{"type": "Canvas", "sortingOrder": 100},
                           {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}]}


def pill_button(name, pos, size, color, label_key, label_color, field_ref=None, escape=False):
    comps = [image(color, "Textures/UI/PillShort"), {"type": "Button"}]
    if escape:
        comps.append({"type": "ButtonEscape"})
    return [node(name.replace("Button", "Shadow"), rect((0.5, 0, 0.5, 0), (pos[0], pos[1] - 10), size, (0.5, 0)),
                 [image(G_SHADOW, "Textures/UI/PillShort")]),
            node(name, rect((0.5, 0, 0.5, 0), pos, size, (0.5, 0)), comps,
                 [node("Label", rect(FULL, size=(-40, -20)), [text(54, label_color, "MiddleCenter", 30)] +
                       ([key(label_key)] if label_key else []))])]


def cloud():
    column = lambda name, x, icon: node(name, rect((0.5, 1, 0.5, 1), (x, -300), (400, 420), (0.5, 1)),
                                        [image(G_PALE, TEX + "Column")], [
        node("Icon", rect((0.5, 1, 0.5, 1), (0, -20), (110, 110), (0.5, 1)), [image(G_TITLE, TEX + icon, False)]),
        node("Heading", rect((0, 1, 1, 1), (0, -134), (-30, 60), (0.5, 1)), [text(40, G_TITLE, "MiddleCenter", 24)]),
        # Under the heading's foot (194 from the column's top) down to 50 above its bottom.
        node("Data", rect((0, 0, 1, 1), (0, -72), (-30, -244)), [text(32, G_TEXT, "MiddleCenter", 18, True)]),
    ])
    return node("Cloud", rect(FULL, size=(0, 0)),
                [image("#0B163000"),
                 {"type": "TweenAnimation", "animationType": "Fade", "duration": 0.25, "easeType": "OutQuad",
                  "autoPlay": False, "isIndependentUpdate": True, "endValueFloat": 0.55},
                 {"type": "TweenPlay", "enableOnPlay": True, "isCompleteThenDestroy": True},
                 {"type": "CloudPresenter",
                  "titleText": {"ref": "Panel/Title"}, "messageText": {"ref": "Panel/Message"},
                  "cloudTitleText": {"ref": "Panel/CloudColumn/Heading"},
                  "cloudDataText": {"ref": "Panel/CloudColumn/Data"},
                  "localTitleText": {"ref": "Panel/DeviceColumn/Heading"},
                  "localDataText": {"ref": "Panel/DeviceColumn/Data"},
                  "confirmButtonText": {"ref": "Panel/ConfirmButton/Label"},
                  "confirmButton": {"ref": "Panel/ConfirmButton"}, "cancelButton": {"ref": "Panel/CancelButton"}}],
                [node("Panel", rect(size=(960, 980)), [
                    image(G_PANEL, TEX + "PanelSquare"),
                    {"type": "TweenAnimation", "animationType": "Scale", "duration": 0.3, "easeType": "OutBack",
                     "autoPlay": False, "isIndependentUpdate": True, "endValueV3": [0.85, 0.85, 1], "isFrom": True}], [
                    node("Title", rect((0.5, 1, 0.5, 1), (0, -40), (860, 100), (0.5, 1)),
                         [text(60, G_TITLE, "MiddleCenter", 36)]),
                    node("Message", rect((0.5, 1, 0.5, 1), (0, -150), (860, 140), (0.5, 1)),
                         [text(36, G_TEXT, "MiddleCenter", 22, True)]),
                    column("CloudColumn", -225, "CloudUp"),
                    node("Arrow", rect((0.5, 1, 0.5, 1), (0, -510), (72, 72), (0.5, 0.5)),
                         [image(G_TITLE, TEX + "ArrowLeft", False)]),
                    column("DeviceColumn", 225, "Person"),
                ] + pill_button("CancelButton", (-215, 60), (400, 150), G_PALE, "UI_Button_Cancel", G_TITLE, escape=True)
                  + pill_button("ConfirmButton", (215, 60), (400, 150), G_YELLOW, None, G_TEXT))])


def title_services():
    """The title's service buttons: sign-in, achievements and the leaderboard down the right
    edge (the cloud's two are on the options screen)."""
    def round_button(name, y, icon, label_key=None, x=16, w=200, b=132):
        return node(name, rect((1, 1, 1, 1), (-x, y), (w, b + 56), (1, 1)), [], [
            node("Shadow", rect((0.5, 1, 0.5, 1), (0, -8), (b, b), (0.5, 1)),
                 [image(G_SHADOW, "Textures/UI/Circle", False)]),
            node("Button", rect((0.5, 1, 0.5, 1), (0, 0), (b, b), (0.5, 1)),
                 [image(G_PANEL, "Textures/UI/Circle"), {"type": "Button"}],
                 [node("Icon", rect(size=(b * 0.6, b * 0.6)), [image(G_TITLE, TEX + icon, False)])]),
            # One line that keeps clear of the plate's round ends (its radius on each side):
            # long words shrink to fit rather than run into them or wrap out of the plate.
            node("Caption", rect((0.5, 0, 0.5, 0), (0, 0), (w, 50), (0.5, 0)),
                 [image("#0B2545B8", "Textures/UI/Pill", False)],
                 [node("Label", rect(FULL, size=(-50, -6)),
                       [text(27, "#FFFFFF", "MiddleCenter", 15, False)] +
                       ([key(label_key)] if label_key else []))]),
        ])
    # The right edge's top corner is free beside the logo; the title's other side items
    # (offers, promotion badges) take the rest of both edges below.
    # The right edge's captions get a wider plate than the circle (same centre), so the
    # longer names ("لوحة المتصدرين", "Papan peringkat") keep a readable size.
    right = dict(x=8, w=216)
    login = round_button("Login", -40, "Person", **right)
    return node("TitleServices", rect(FULL, size=(0, 0)), [
        {"type": "SocialLoginPresenter", "loginButton": {"ref": "Login/Button"},
         "loginStateText": {"ref": "Login/Caption/Label"}},
        {"type": "AchievementPresenter", "showButton": {"ref": "Achievements/Button"}},
        {"type": "LeaderboardPresenter", "button": {"ref": "Leaderboard/Button"}}], [
        login,
        round_button("Achievements", -240, "Trophy", "UI_Achievement", **right),
        round_button("Leaderboard", -440, "Podium", "UI_Leaderboard", **right),
    ])


def designs():
    return {
        "Prefabs_UI/GameService/Overlay.json": overlay(),
        "Prefabs_UI/GameService/Achievements.json": achievements(),
        "Prefabs_UI/GameService/Leaderboard.json": leaderboard(),
        "Prefabs_UI/GameService/Banner.json": banner(),
        "Prefabs_UI/Cloud.json": cloud(),
        "Prefabs_UI/TitleServices.json": title_services(),
    }


def main():
    check = "--check" in sys.argv
    stale = []
    for path, tree in designs().items():
        out = os.path.join(CONTENT, path)
        text_out = json.dumps(tree, indent=1, ensure_ascii=False) + "\n"
        if check:
            try:
                with open(out, encoding="utf-8") as f:
                    if f.read() != text_out:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
            continue
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            f.write(text_out)
    if stale:
        print("out of date: " + ", ".join(stale) + ": run tools/gen_service_screens.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
