#!/usr/bin/env python3
"""Writes content/Prefabs_UI/Shop.json, the avatar shop screen.

The top bar (close, title, wallet, the character's name and page), the page
arrows beside the avatar, and a bottom sheet with the eight slots of a page
and the message area (choose, the running mission, the gem purchase, the
note for avatars beyond the mission). The object names are the paths that
ShopPresenter looks up. Colours and shapes follow the other screens: navy
#0B2545 text, blue #0277BD captions, yellow #FFC61A actions, white panels,
the rounded sprites of tools/gen_ui_sprites.py.

Deterministic; `--check` fails when the committed file is out of date.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_kit import node  # noqa: E402  (the prefab node every screen generator builds on)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "Prefabs_UI", "Shop.json")

NAVY, BLUE, YELLOW, WHITE, GEM = "#0B2545", "#0277BD", "#FFC61A", "#FFFFFF", "#FF5FA2"
UI = "Textures/UI/"
SLOT = 200          # slot box (canvas units)
SLOT_PITCH_X = 240  # four columns fit the narrowest canvas (979 wide on a 390x844 phone)
SLOT_PITCH_Y = 280
SHEET_H = 960


def rect(anchors, pos=(0, 0), size=(0, 0), pivot=None):
    r = {"anchors": list(anchors), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def image(color, sprite=None, raycast=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = UI + sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(size, color, align="MiddleCenter", min_size=None, wrap=True, value=""):
    c = {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False,
         "bestFit": True, "minFontSize": min_size or max(18, size * 6 // 10)}
    if not wrap:
        c["wrap"] = False
    return c


def localized(key):
    return {"type": "LocalizedText", "stringId": key}


def tween(kind, delay=0.0, **extra):
    t = {"type": "TweenAnimation", "animationType": kind, "duration": 0.3, "easeType": "OutBack", "autoPlay": False,
         "isIndependentUpdate": True, "id": "shop", "isFrom": True}
    if delay:
        t["delay"] = delay
    t.update(extra)
    return t


def pop(delay=0.0):
    return tween("Scale", delay, endValueV3=[0.6, 0.6, 1])


def centre(pos, size):
    return rect((0.5, 0.5, 0.5, 0.5), pos, size)


def round_button(name, pos, anchors, icon, delay=0.0):
    glyph = node("Icon", centre((0, 0), (76, 76)), [image(NAVY, icon)])
    return node(name, rect(anchors, pos, (140, 140)), [image("#FFFFFFE6", "Circle", raycast=True), {"type": "Button"},
                                                       pop(delay)], [glyph])


def top_bar():
    left = round_button("button_left", (80, 330), (0, 0.5, 0, 0.5), "IconChevronLeft", delay=0.1)
    right = round_button("button_right", (-80, 330), (1, 0.5, 1, 0.5), "IconChevron", delay=0.1)
    gem = node("grp_Gem", rect((1, 1, 1, 1), (-30, -70), (270, 110), (1, 1)), [image("#0B254566", "Pill"), pop(0.05)], [
        node("Icon", rect((0, 0.5, 0, 0.5), (20, 0), (70, 70), (0, 0.5)), [image(GEM, "IconGem")], [
            node("Facet", rect((0, 0, 1, 1)), [image("#FFFFFF66", "IconGemFacet")])]),
        node("txt_Gem", rect((0, 0, 1, 1), (45, 0), (-120, -20)), [text(54, WHITE, "MiddleCenter", 28, False)]),
    ])
    # Left of the wallet, right of the close button: room on the narrowest canvas (979 wide).
    title = node("txt_Title", rect((0, 1, 0, 1), (205, -70), (430, 110), (0, 1)), [], [
        node("Shadow", rect((0, 0, 1, 1), (4, -6)), [text(66, "#0B254555", "MiddleLeft", 30, False),
                                                     localized("UI_Shop_Title")]),
        node("Label", rect((0, 0, 1, 1)), [text(66, WHITE, "MiddleLeft", 30, False), localized("UI_Shop_Title")]),
    ])
    name = node("pnl_Name", rect((0.5, 1, 0.5, 1), (0, -215), (700, 120), (0.5, 1)),
                [image("#FFFFFFE6", "Pill"), pop(0.1)], [
        node("txt_CharacterName", rect((0, 0, 1, 1), (-50, 0), (-200, -24)), [text(58, NAVY, min_size=28, wrap=False)]),
        node("txt_Page", rect((1, 0.5, 1, 0.5), (-40, 0), (120, 70), (1, 0.5)), [text(40, BLUE, min_size=24)]),
    ])
    close = round_button("btn_closeshop", (110, -125), (0, 1, 0, 1), "IconClose")
    return node("layout_top", rect((0, 0, 1, 1)), [], [close, title, gem, name, left, right])


def slot(s):
    col, row = s % 4, s // 4
    x = (col - 1.5) * SLOT_PITCH_X
    y = -150 - row * SLOT_PITCH_Y
    fill = rect((0, 0, 1, 1))
    inset = rect((0, 0, 1, 1), (0, 0), (-24, -24))
    sign = lambda name, sprite, color, size, active=True: node(name, centre((0, 0), (size, size)),
                                                               [image(color, sprite)], active=active)
    return node(f"btn_Slot{s}", rect((0.5, 1, 0.5, 1), (x, y), (SLOT, SLOT)),
                [image("#DCEBF7", "Rounded", raycast=True), {"type": "Button"}, pop(0.12 + 0.03 * s)], [
        node("img_Current", fill, [image(YELLOW, "Rounded")], active=False),
        node("img_Active", inset, [image(WHITE)], [
            node("img_Active1", fill, [image("#FFFFFF70", "Rounded")]),
        ]),
        node("img_Inactive", inset, [image("#0B2545A0", "Rounded")], [
            sign("img_Inactive", "IconLock", WHITE, 80),
            sign("img_Booster", "IconBolt", YELLOW, 96, False),
            node("img_Magnet", centre((0, 0), (96, 96)), [image("#FF5A6E", "IconMagnet")], [
                node("Tips", fill, [image(WHITE, "IconMagnetTips")])], active=False),
        ], active=False),
        node("txt_Description", rect((0.5, 0, 0.5, 0), (0, -8), (SLOT_PITCH_X - 28, 58), (0.5, 1)),
             [text(38, NAVY, min_size=22, wrap=False)]),
    ])


def message_area():
    select = node("btn_select", rect((0.5, 0, 0.5, 0), (0, 70), (640, 170), (0.5, 0)),
                  [image(YELLOW, "Pill", raycast=True), {"type": "Button"}, pop(0.2)], [
        node("Label", rect((0, 0, 1, 1), (0, 0), (-60, -30)), [text(76, NAVY, min_size=40, wrap=False),
                                                               localized("UI_Shop_Select")]),
    ])
    note = node("txt_Message", rect((0, 0, 1, 0), (0, 70), (-100, 230), (0.5, 0)),
                [text(48, NAVY, min_size=26), localized("UI_Shop_Locked_Message")], active=False)
    header = node("txt_Header", rect((0, 1, 1, 1), (0, -14), (-60, 60), (0.5, 1)),
                  [text(38, BLUE, min_size=22, wrap=False), localized("UI_Shop_Mission")])
    game = node("grp_GameMission", rect((0, 0, 1, 1)), [], [
        node("txt_GameMission0", rect((0, 0, 1, 1), (0, 10), (-60, -120)), [text(54, NAVY, min_size=26)]),
        node("txt_GameMission1", rect((0, 0, 1, 0), (0, 18), (-60, 80), (0.5, 0)),
             [text(60, BLUE, min_size=30, wrap=False)]),
    ])
    buy = node("btn_PurchaseMission1", rect((0.5, 0, 0.5, 0), (0, 26), (560, 150), (0.5, 0)),
               [image(YELLOW, "Pill", raycast=True), {"type": "Button"}], [
        node("Icon", rect((0, 0.5, 0, 0.5), (70, 0), (84, 84), (0, 0.5)), [image(GEM, "IconGem")], [
            node("Facet", rect((0, 0, 1, 1)), [image("#FFFFFF66", "IconGemFacet")])]),
        node("txt_GemValue", rect((0, 0, 1, 1), (50, 0), (-240, -24)), [text(72, NAVY, min_size=36, wrap=False)]),
    ])
    purchase = node("grp_PurchaseMission", rect((0, 0, 1, 1)), [], [
        node("txt_Buy", rect((0, 1, 1, 1), (0, -76), (-60, 64), (0.5, 1)),
             [text(48, NAVY, min_size=26, wrap=False), localized("TextForm_Title_Buy")]),
        buy,
    ], active=False)
    mission = node("pnl_Mission", rect((0, 0, 1, 0), (0, 40), (-80, 330), (0.5, 0)),
                   [image("#E6F1FA", "Card")], [header, game, purchase], active=False)
    return node("pnl_Message", rect((0, 0, 1, 0), (0, 0), (0, 420), (0.5, 0)), [], [select, note, mission])


def sheet():
    grid = node("pnl_IconGrid", rect((0, 1, 1, 1), (0, 0), (0, 2 * SLOT_PITCH_Y + 40), (0.5, 1)), [], [
        node("grp_MissionIcons", rect((0, 0, 1, 1)), [], [slot(s) for s in range(8)]),
    ])
    return node("layout_Middle", rect((0, 0, 1, 0), (0, 0), (0, SHEET_H), (0.5, 0)),
                [image("#FFFFFFF2", "Sheet", raycast=True), tween("Scale", 0, endValueV3=[1, 0.85, 1], easeType="OutQuad")],
                [grid, message_area()])


def shop():
    # Swipes on the sheet reach the presenter; above it a drag on the avatar turns her.
    root = node("Shop", rect((0, 0, 1, 1)), [
        {"type": "SafeArea"},
        {"type": "TweenPlay", "id": "shop", "enableOnPlay": True, "isCompleteThenDestroy": True},
        {"type": "ShopPresenter", "characterNameText": {"ref": "layout_top/pnl_Name/txt_CharacterName"}},
    ], [top_bar(), sheet()])
    return root


def main():
    data = json.dumps(shop(), indent=1, ensure_ascii=False) + "\n"
    if "--check" in sys.argv:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != data:
                print("content/Prefabs_UI/Shop.json is out of date: run tools/gen_shop_ui.py", file=sys.stderr)
                return 1
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(data)
    print("wrote", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
