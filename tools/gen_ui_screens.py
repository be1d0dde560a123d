#!/usr/bin/env python3
"""Writes the screen designs of the run and its surroundings, in the look of docs/ui-style.md:

  content/Prefabs_UI/Canvas_Ui.json   title, in-run display, score, continue, busy indicator, intro
  content/Prefabs_UI/Pause.json       the pause popup
  content/Prefabs_UI/Result.json      the result screen
  content/Prefabs_UI/Option.json      the options screen

Object names that the code finds by path are fixed here (the presenters list them). Deterministic;
`--check` fails when a committed design is out of date.

  python3 tools/gen_ui_screens.py [--check]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_kit import *  # noqa: E402,F403

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.environ.get("SG_CONTENT", os.path.join(ROOT, "content"))

# Places shared by the title and the run: the best chip stands in the same spot on both, so
# that the two (shown together right after start-up) read as one.
GEM_CHIP = dict(w=330, h=110, x=40, y=-60)
BEST_CHIP = dict(w=500, h=120, y=-370)


def gem_chip(name, group):
    c = GEM_CHIP
    return node(name, box(c["w"], c["h"], x=c["x"], y=c["y"], anchor=TOP_LEFT),
                [pill(GLASS, c["h"]), pop(group, 0.05), {"type": "RtlMirror"},
                 {"type": "GemPresenter", "currentGemText": {"ref": None}}], [
        icon("Gem", box(74, 74, x=24, anchor=LEFT, pivot=(0, 0.5)), GEM),
        label("GemLabel", span(0, 0, 1, 1, dx=50), None, 60, WHITE, "MiddleLeft", text="0") | {
            "rect": {"anchors": [0, 0, 1, 1], "anchoredPosition": [54, 0], "sizeDelta": [-148, -10]}},
    ])


def best_chip(name, group, presenter=True, animated=True):
    c = BEST_CHIP
    # Start-up switches the score panel on without playing it, so its chip has no "from" pop
    # (it would stay shrunk); a fade that ends where it starts gives its group a duration.
    motion = pop(group, 0.1) if animated else fade(group, 1.0, 0.2)
    comps = [pill(PANEL, c["h"]), motion, {"type": "RtlMirror"}]
    if presenter:
        comps.append({"type": "GameScorePresenter", "bestScore": {"ref": None}})
    return node(name, box(c["w"], c["h"], y=c["y"], anchor=TOP), comps, [
        label("Caption", {"anchors": [0, 0, 0.5, 1], "anchoredPosition": [5, 0], "sizeDelta": [-70, -30]},
              "UI_Ingame_Best", 44, SKY, "MiddleRight"),
        label("BestLabel", {"anchors": [0.5, 0, 1, 1], "anchoredPosition": [-15, 0], "sizeDelta": [-70, -24]},
              None, 64, INK, "MiddleLeft", text="0"),
    ])


def set_ref(n, type_name, field, path):
    for c in n["components"]:
        if c["type"] == type_name:
            c[field] = {"ref": path}


# ---- title ------------------------------------------------------------------------
def round_button(name, x, y, icon_name, key, group, delay):
    """A round icon button with its caption under it (none for a key of None)."""
    btn = button(name, box(150, 150, x=x, y=y, anchor=BOTTOM, pivot=(0.5, 0)), "icon", icon_name=icon_name,
                 shape="circle", anim=[pop(group, delay, 0.5, 0.35)])
    if key is None:
        return btn
    caption = label(name + "Caption", box(200, 92, x=x, y=y - 96, anchor=BOTTOM, pivot=(0.5, 0)), key, 38, INK,
                    wrap=True,
                    extra=[pop(group, delay, 0.5, 0.35)])
    return btn + [caption]


def shop_button(g):
    """The row's shop button shows the avatar that the running mission unlocks, and a notice when
    one waits in the shop (CurrentMissionPresenter sets both)."""
    parts = round_button("Shop1 (2)", -390, 455, "Shop", "UI_Title_Shop", g, 0.22)
    btn = parts[1]
    btn["children"] = [
        # White on the white disc until the avatar's picture arrives; small enough to stay inside it.
        node("Icon", box(104, 104), [image(WHITE)]),
        node("Notice", box(176, 56, x=40, y=14, anchor=TOP_RIGHT, pivot=(1, 1)), [pill(CORAL, 56)], [
            label("Label", fill(14, 4, 14, 4), "UI_Shop_Notice", 34, WHITE, min_ratio=0.82)], active=False),
    ]
    return parts


def current_mission(g):
    """The running avatar mission in short, between the best chip and the avatar."""
    def texts(prefix, caption_key, caption_color):
        return [
            label(prefix + "Caption" if prefix else "Caption", {"anchors": [0, 1, 1, 1], "anchoredPosition": [0, -18],
                                                                 "sizeDelta": [0, 50], "pivot": [0.5, 1]},
                  caption_key, 38, caption_color, "MiddleLeft", min_ratio=0.75),
            # Between the caption's foot (68 from the top) and the detail's head (128): a title
            # that fills its box (a long one wraps) never runs into either.
            node(prefix + "Title" if prefix else "Title", {"anchors": [0, 0, 1, 1], "anchoredPosition": [0, 2],
                                                            "sizeDelta": [0, -140]},
                 [text_component(46, INK, "MiddleLeft", wrap=True, min_ratio=0.6)]),
            node(prefix + "Detail" if prefix else "Detail", {"anchors": [0, 0, 1, 0], "anchoredPosition": [0, 16],
                                                              "sizeDelta": [0, 56], "pivot": [0.5, 0]},
                 [text_component(46, SKY, "MiddleLeft", min_ratio=0.6)]),
        ]
    running = node("MissionRoot", fill(30, 0, 30, 0), [{"type": "RtlMirror"}], texts("", "UI_Mission_Title", SKY),
                   active=False)
    done = node("MissionCompleteRoot", fill(30, 0, 30, 0), [{"type": "RtlMirror"}],
                texts("Complete", "UI_Mission_Complete", CORAL), active=False)
    buy = button("ShortcutButton", box(200, 132, x=-24, anchor=RIGHT, pivot=(1, 0.5)), "primary", "UI_Shop_Buy", 44,
                 shadow=False)
    # The shortcut lives on the card (not the running texts), so it keeps its place in every language.
    # Between the game service's columns on both edges, under the best chip.
    card = node("CurrentMission", box(520, 200, y=-500, anchor=TOP), [
        rounded(PANEL, 48), pop(g, 0.12, 0.85), {"type": "RtlMirror"},
        {"type": "CurrentMissionPresenter",
         "shopNotice": {"ref": "Main_Ui/UnderUi/Root/Shop1 (2)/Notice"},
         "missionRoot": {"ref": "Main_Ui/CurrentMission/MissionRoot"},
         "missionCompleteRoot": {"ref": "Main_Ui/CurrentMission/MissionCompleteRoot"},
         "shopShotcutButton": {"ref": "Main_Ui/CurrentMission/MissionRoot/ShortcutButton"},
         "missionTitleText": {"ref": "Main_Ui/CurrentMission/MissionRoot/Title"},
         "missionDetailText": {"ref": "Main_Ui/CurrentMission/MissionRoot/Detail"},
         "missionCompleteTitleText": {"ref": "Main_Ui/CurrentMission/MissionCompleteRoot/CompleteTitle"},
         "missionCompleteDetailText": {"ref": "Main_Ui/CurrentMission/MissionCompleteRoot/CompleteDetail"},
         "missionIcon": {"ref": "Main_Ui/UnderUi/Root/Shop1 (2)/Icon"}},
    ], [running, done])
    # Over the detail line's right end: shown only for a mission that is paid in gems.
    running["children"].append(buy[0] | {"rect": box(200, 132, x=6, y=-8, anchor=BOTTOM_RIGHT, pivot=(1, 0))})
    return card


def booster():
    g = "main"
    W, H = 300, 270
    buy = node("btn_SetBooster", box(W, H, anchor=TOP_LEFT, pivot=(0, 1)),
               [rounded(PANEL, 44, raycast=True), {"type": "Button"}, {"type": "ButtonPlaySound", "id": "booster_equip"}], [
        node("Badge", box(84, 84, x=-58, y=-18, anchor=TOP), [circle(SUN)], [icon("Booster", box(50, 50), INK)]),
        node("grp_Booster", box(130, 84, x=54, y=-18, anchor=TOP), [], [
            label("txt_Level", fill(), None, 50, INK, text="Lv.1")]),
        label("Desc", box(284, 64, y=-104, anchor=TOP), "UI_Booster_Buy", 36, SKY, min_ratio=0.78, wrap=True),
        node("grp_Coin", box(240, 84, y=18, anchor=BOTTOM, pivot=(0.5, 0)), [pill(SUN, 84), {"type": "RtlMirror"}], [
            icon("Gem", box(54, 54, x=24, anchor=LEFT, pivot=(0, 0.5)), GEM),
            node("txt_Coin", {"anchors": [0, 0, 1, 1], "anchoredPosition": [34, 0], "sizeDelta": [-108, -10]},
                 [text_component(50, INK, "MiddleCenter", "0")]),
        ]),
    ])
    on = node("pnl_BoosterOn", box(W, H, anchor=TOP_LEFT, pivot=(0, 1)),
              [rounded(MINT, 44, raycast=True), {"type": "Button"}, {"type": "ButtonPlaySound", "id": "uibutton"}], [
        node("Badge", box(84, 84, x=-58, y=-18, anchor=TOP), [circle(WHITE)], [icon("Booster", box(50, 50), MINT)]),
        node("grp_Booster", box(130, 84, x=54, y=-18, anchor=TOP), [], [
            label("txt_level", fill(), None, 50, WHITE, text="Lv.1")]),
        label("Ready", box(270, 52, y=-106, anchor=TOP), "UI_Booster_On", 40, WHITE, min_ratio=0.75),
        label("GiveBack", box(270, 96, y=14, anchor=BOTTOM, pivot=(0.5, 0)), "UI_Booster_Cancel", 32, WHITE,
              wrap=True, min_ratio=0.9),
    ], active=False)
    card_shadow = node("Shadow", fill() | {"anchoredPosition": [0, -10]}, [rounded(SHADOW, 44)])
    # On the right, under the game service's column and above the bottom row.
    return [node("Booster", box(W, H, x=-24, y=625, anchor=BOTTOM_RIGHT, pivot=(1, 0)),
                 [pop(g, 0.2, 0.5, 0.35)], [card_shadow, buy, on])]


def nested_title_panels():
    """Other screens' parts of the title, each its own prefab, placed by their own designs."""
    out = []
    # The game service's buttons: a column down the right edge, from under the best chip.
    if os.path.exists(os.path.join(CONTENT, "Prefabs_UI", "TitleServices.json")):
        out.append({"name": "TitleServices", "prefab": "Prefabs_UI/TitleServices"})
    # The advertisement offers (a video every few runs, the community reward).
    if os.path.exists(os.path.join(CONTENT, "Prefabs_UI", "RewardOffers.json")):
        out.append({"name": "RewardOffers", "prefab": "Prefabs_UI/RewardOffers"})
    # The cross-promotion badges.
    for name, prefab in (("CrossPromotion2", "CrossPromotion2Badge"), ("CrossPromotionButton", "CrossPromotionBadge")):
        if os.path.exists(os.path.join(CONTENT, "Prefabs_UI", prefab + ".json")):
            out.append({"name": name, "prefab": "Prefabs_UI/" + prefab})
    return out


def title_panel():
    g = "main"
    logo = node("Title", box(1000, 190, y=-165, anchor=TOP), [pop(g, 0, 0.6, 0.45)], [
        label("Shadow", fill() | {"anchoredPosition": [6, -10]}, None, 150, "#0B254555", text="Skyglide"),
        label("TitleText", fill(), None, 150, WHITE, text="Skyglide"),
    ])
    gems = gem_chip("GemChip", g)
    set_ref(gems, "GemPresenter", "currentGemText", "Main_Ui/GemChip/GemLabel")
    best = best_chip("BestPanel", g)
    set_ref(best, "GameScorePresenter", "bestScore", "Main_Ui/BestPanel/BestLabel")
    # The row sits 110 higher while a banner is shown (LobbyUnderUiPresenter moves Root).
    row = node("Root", {"anchors": [0, 0, 1, 0], "anchoredPosition": [0, -110], "sizeDelta": [0, 600],
                        "pivot": [0.5, 0]}, [], [
        *button("Start (1)", box(620, 180, y=170, anchor=BOTTOM, pivot=(0.5, 0)), "primary", "UI_Title_Start", 84,
                anim=[pop(g, 0.15, 0.5, 0.4)], sound="gamestart"),
        *shop_button(g),
        *button("Share (5)", box(420, 160, x=60, y=455, anchor=BOTTOM, pivot=(0.5, 0)), "secondary", None,
                anim=[pop(g, 0.26, 0.5, 0.35)], children=[
                    icon("Video", box(74, 74, x=34, anchor=LEFT, pivot=(0, 0.5)), WHITE),
                    node("Reward", {"anchors": [0, 0.55, 1, 1], "anchoredPosition": [40, -4], "sizeDelta": [-170, -8]},
                         [text_component(52, WHITE, "MiddleCenter", "+200")]),
                    icon("Gem", box(44, 44, x=-64, y=20, anchor=RIGHT, pivot=(1, 0.5)), GEM),
                    # Between the video icon and the plate's round right end.
                    label("Caption", {"anchors": [0, 0, 1, 0.55], "anchoredPosition": [50, 3], "sizeDelta": [-140, -6]},
                          "UI_Title_FreeGem", 36, WHITE, min_ratio=0.78, wrap=True),
                ], extra=[{"type": "RtlMirror"}]),
        # The gear says what it is: no caption, so the row keeps clear of the services' column.
        *round_button("Option", -215, 455, "Gear", None, g, 0.3),
    ])
    under = node("UnderUi", {"anchors": [0, 0, 1, 0], "anchoredPosition": [0, 0], "sizeDelta": [0, 600],
                             "pivot": [0.5, 0]},
                 [{"type": "LobbyUnderUiPresenter", "root": {"ref": "Main_Ui/UnderUi/Root"}}], [row])
    return node("Main_Ui", fill(), [{"type": "SafeArea"}, group(g), {"type": "TitlePresenter"}],
                [gems, logo, best, current_mission(g), *booster(), under, *nested_title_panels()])


# ---- run --------------------------------------------------------------------------
def combo_badge():
    g = "combo"
    # Pops at every combo step, holds, then fades out by itself (the presenter only restarts it).
    fades = lambda: [fade(g, 0, 0.45, 1.6)]
    return node("ComboLabel", box(320, 270, anchor=CENTER, pivot=(0.5, 0)), [
        group(g), pop(g, 0, 0.4, 0.3),
    ], [
        node("Disc", box(180, 180, y=0, anchor=TOP), [circle(SUN), *fades()], [
            node("Count", box(150, 120, x=8, y=2), [text_component(92, INK, "MiddleCenter", "0"), *fades()]),
            node("Times", box(50, 50, x=-56, y=30, anchor=CENTER), [text_component(40, INK, "MiddleCenter", "x"),
                                                                     *fades()]),
        ]),
        node("Caption", box(320, 80, anchor=BOTTOM, pivot=(0.5, 0)), [pill(PANEL, 80), *fades(),
                                                                      {"type": "RtlMirror"}], [
            node("Text", {"anchors": [0, 0, 0.64, 1], "anchoredPosition": [12, 0], "sizeDelta": [-44, -18]},
                 [text_component(34, SKY, "MiddleCenter"), {"type": "LocalizedText", "stringId": "UI_Ingame_ComboBonus"},
                  *fades()]),
            node("Score", {"anchors": [0.64, 0, 0.86, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, -18]},
                 [text_component(42, INK, "MiddleRight", "0"), *fades()]),
            node("Percent", {"anchors": [0.86, 0, 1, 1], "anchoredPosition": [-12, 0], "sizeDelta": [-16, -18]},
                 [text_component(36, INK, "MiddleLeft", "%"), *fades()]),
        ]),
    ])


def fly_badge():
    g = "fly"
    return node("FlyLabel", box(380, 110, anchor=CENTER, pivot=(0.5, 0)),
                [group(g), pill(SKY_LIGHT, 110), pop(g, 0, 0.3, 0.3), {"type": "RtlMirror"}], [
        icon("Star", box(60, 60, x=24, anchor=LEFT, pivot=(0, 0.5)), WHITE),
        node("Text", {"anchors": [0, 0, 0.64, 1], "anchoredPosition": [50, 0], "sizeDelta": [-100, -26]},
             [text_component(36, WHITE, "MiddleCenter"), {"type": "LocalizedText", "stringId": "UI_Ingame_FlyBonus"}]),
        # Kept clear of the label: a three-digit bonus shrinks to fit instead of touching it.
        node("Score", {"anchors": [0.64, 0, 0.86, 1], "anchoredPosition": [6, 0], "sizeDelta": [-12, -26]},
             [text_component(48, WHITE, "MiddleRight", "0")]),
        node("Percent", {"anchors": [0.86, 0, 1, 1], "anchoredPosition": [-14, 0], "sizeDelta": [-20, -26]},
             [text_component(40, WHITE, "MiddleLeft", "%")]),
    ], active=False)


def tutorial():
    g = "tutorial"
    fades = lambda: [fade(g, 0, 0.5, 3.5)]
    # Low on the screen, under her, where the thumb steers.
    return node("Tutorial", box(880, 230, y=150, anchor=BOTTOM, pivot=(0.5, 0)),
                [group(g), pill(GLASS, 230), pop(g, 0, 0.7, 0.35), *fades()], [
        with_components(icon("Back", box(70, 70, x=40, anchor=LEFT, pivot=(0, 0.5)), WHITE), *fades()),
        with_components(icon("Forward", box(70, 70, x=-40, anchor=RIGHT, pivot=(1, 0.5)), WHITE), *fades()),
        node("Steer", {"anchors": [0, 0.5, 1, 1], "anchoredPosition": [0, -6], "sizeDelta": [-260, -20]},
             [text_component(52, WHITE, "MiddleCenter"), {"type": "LocalizedText", "stringId": "UI_Tutorial_Steer"},
              *fades()]),
        node("Land", {"anchors": [0, 0, 1, 0.5], "anchoredPosition": [0, 8], "sizeDelta": [-260, -20]},
             [text_component(40, SKY_PALE, "MiddleCenter", wrap=True), {"type": "LocalizedText",
                                                                       "stringId": "UI_Tutorial_Land"}, *fades()]),
    ], active=False)


def ingame_panel():
    g = "ingame"
    gems = gem_chip("GemChip", g)
    set_ref(gems, "GemPresenter", "currentGemText", "Ingame/GemChip/GemLabel")
    distance = node("DistanceChip", box(460, 170, y=-190, anchor=TOP), [pill(GLASS, 170), pop(g, 0, 0.6)], [
        node("DistanceLabel", fill(40, 10, 110, 10), [text_component(120, WHITE, "MiddleRight", "0")]),
        node("Unit", {"anchors": [1, 0, 1, 1], "anchoredPosition": [-40, 0], "sizeDelta": [70, -40],
                      "pivot": [1, 0.5]}, [text_component(60, "#FFFFFFCC", "MiddleLeft", "m")]),
    ])
    stop = button("stop", box(140, 140, x=-40, y=-45, anchor=TOP_RIGHT), "glass", icon_name="Pause", shape="circle",
                  anim=[pop(g, 0.1, 0.5)], shadow=False)
    badges = node("Badges", fill(), [], [combo_badge(), fly_badge()])
    comps = [{"type": "SafeArea"}, group(g), {"type": "IngamePresenter"},
             {"type": "GameComboBonusPresenter", "playerComboPivot": {"ref": "/player/ComboPivot"},
              "comboRoot": {"ref": "Ingame/Badges/ComboLabel"},
              "comboCountText": {"ref": "Ingame/Badges/ComboLabel/Disc/Count"},
              "comboScoreText": {"ref": "Ingame/Badges/ComboLabel/Caption/Score"}},
             {"type": "GameFlyBonusPresenter", "playerFlyScorePivot": {"ref": "/player/FlyScorePivot"},
              "flyScoreRoot": {"ref": "Ingame/Badges/FlyLabel"}, "flyScoreText": {"ref": "Ingame/Badges/FlyLabel/Score"}},
             {"type": "ComboSoundPresenter"}]
    return node("Ingame", fill(), comps, [badges, gems, distance, *stop, tutorial()], active=False)


def score_panel():
    g = "score"
    best = best_chip("BestChip", g, presenter=False, animated=False)
    return node("score", fill(), [{"type": "SafeArea"}, group(g),
                                  {"type": "GameScorePresenter",
                                   "currentScoreText": {"ref": "Ingame/DistanceChip/DistanceLabel"},
                                   "bestScore": {"ref": "score/BestChip/BestLabel"}}], [best], active=False)


def continue_panel():
    g = "continue"
    halo = node("Halo", box(640, 640), [circle("#FFFFFF40"), pulse(g, 1.08, 0.6, 0.3)])
    btn = node("ContinueButton", box(520, 520), [circle(SUN, raycast=True), {"type": "Button"}, pulse(g),
                                                 {"type": "ButtonPlaySound", "id": "gamestart"}], [
        icon("Play", box(150, 150, y=80), INK),
        label("Label", box(420, 180, y=-90), "UI_Continue_Tap", 64, INK, wrap=True),
    ])
    return node("GameContinue", fill(), [image("#0B163000", raycast=True), fade(g, 0.55, 0.25), group(g),
                                         {"type": "GameContinuePresenter",
                                          "continueButton": {"ref": "GameContinue/ContinueButton"}}],
                [halo, btn], active=False)


def indicator():
    dots = []
    for i, x in enumerate((-110, 0, 110)):
        dots.append(node("Dot%d" % (i + 1), box(56, 56, x=x), [circle(WHITE), {
            "type": "TweenAnimation", "animationType": "Scale", "duration": 0.45, "easeType": "InOutSine",
            "autoPlay": True, "isIndependentUpdate": True, "id": "busy", "endValueV3": [1.4, 1.4, 1],
            "delay": 0.15 * i, "loops": -1, "loopType": "Yoyo"}]))
    return node("Indicator", fill(), [image(SCRIM + "80", raycast=True)], [
        node("Dots", box(300, 100), [], dots),
        label("Label", box(800, 80, y=-110), "UI_Loading", 48, WHITE),
    ], active=False)


def intro():
    screen = node("Screen", fill(), [image("#8EC5F2", raycast=True)], [
        node("Glow", box(900, 900, y=180), [circle("#FFFFFF40")]),
        label("Title", box(1000, 260, y=260), None, 150, WHITE, text="Skyglide"),
        node("Bar", box(700, 56, y=420, anchor=BOTTOM), [pill("#FFFFFF66", 56)], [
            node("Fill", fill(8, 8, 8, 8), [image("#FFC83C", "Textures/UI/Pill", imageType="Filled",
                                                  fillMethod="Horizontal", fillAmount=0)])]),
        label("Loading", box(700, 80, y=320, anchor=BOTTOM), "UI_Loading", 44, WHITE),
    ])
    return node("Intro", fill(), [{"type": "IntroPresenter", "root": {"ref": "Intro/Screen"},
                                   "progressImage": {"ref": "Intro/Screen/Bar/Fill"}}], [screen])


def canvas():
    return {"name": "Canvas_Ui", "rect": {}, "components": [
        {"type": "Canvas", "sortingOrder": 0},
        {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
        {"type": "TutorialPresenter", "root": {"ref": "Ingame/Tutorial"}},
    ], "children": [title_panel(), ingame_panel(), score_panel(), continue_panel(), indicator(), intro()]}


# ---- pause ------------------------------------------------------------------------
def pause():
    g = "pause"
    panel = node("Panel", box(820, 1000), [panel_image(), {"type": "PressBlocker"}, pop(g, 0, 0.85, 0.3)], [
        label("Title", box(740, 120, y=-60, anchor=TOP), "UI_Pause_Title", 80, SKY),
        *button("Button_CONTINUE", box(620, 190, y=-240, anchor=TOP), "primary", "UI_Pause_Continue", 68, "Play"),
        *button("Button_RESTART", box(620, 190, y=-480, anchor=TOP), "secondary", "UI_Pause_Restart", 68, "Restart"),
        *button("Button_MAIN MANU", box(620, 190, y=-720, anchor=TOP), "tertiary", "UI_Pause_MainMenu", 68, "Home"),
    ])
    back = node("minipopup_back", fill(), [image("#00000000", raycast=True), {"type": "Button"},
                                           {"type": "ButtonPlaySound", "id": "uibutton"}])
    return {"name": "Pause", "rect": fill(), "components": [
        image("#0B163000", raycast=True), fade(g, 0.5, 0.2), group(g, destroy=True, enable_on_play=True),
        {"type": "GamePausePresenter"}], "children": [back, panel]}


# ---- result -----------------------------------------------------------------------
def result():
    g = "result"
    rows = []
    specs = [("Gem", "Gem", GEM, "UI_Result_Gem", "ingameGemText", "", SKY_PALE, INK),
             ("Bonus", "Star", SKY_LIGHT, "UI_Result_Bonus", "ingameGemBonusText", "%", SKY_PALE, INK),
             ("BonusGem", "Gift", CORAL, "UI_Result_BonusGem", "ingameGemBonusCountText", "+", SKY_PALE, INK),
             ("Total", "Gem", GEM, "UI_Result_Total", "ingameGemTotalCountText", "", SUN, INK)]
    fields = {}
    for i, (name, ic, ic_color, key, field, sign, fill_color, ink) in enumerate(specs):
        y = -200 - i * 170
        kids = [
            node("IconDisc", box(100, 100, x=24, anchor=LEFT, pivot=(0, 0.5)), [circle(WHITE)],
                 [icon(ic, box(62, 62), ic_color)]),
            label("Caption", {"anchors": [0, 0, 0.7, 1], "anchoredPosition": [70, 0], "sizeDelta": [-160, -30]},
                  key, 44, SKY, "MiddleLeft", min_ratio=0.75),
            node("Value", {"anchors": [0.7, 0, 1, 1], "anchoredPosition": [-40 if sign == "%" else -30, 0],
                           "sizeDelta": [-80 if sign == "%" else -60, -24]},
                 [text_component(72 if name == "Total" else 64, ink, "MiddleRight", "0")]),
        ]
        if sign == "%":
            kids.append(node("Percent", {"anchors": [1, 0, 1, 1], "anchoredPosition": [-24, 0], "sizeDelta": [50, -24],
                                         "pivot": [1, 0.5]}, [text_component(48, ink, "MiddleLeft", "%")]))
        if sign == "+":
            kids[2]["components"][0]["text"] = "0"
        comps = [rounded(fill_color, 40), pop(g, 0.1 + 0.06 * i, 0.7, 0.3), {"type": "RtlMirror"}]
        if name == "Total":
            # A gem chime while the figures count up.
            comps.append({"type": "PlaySound", "id": "get_gem", "delay": 0.15, "loop": 3, "loopInterval": 0.14})
        rows.append(node(name, box(760, 150, y=y, anchor=TOP), comps, kids))
        fields[field] = {"ref": "Safe/Panel/" + name + "/Value"}
    # Below the best chip, which stays on screen behind the scrim.
    panel = node("Panel", box(860, 1180, y=-120), [panel_image(), {"type": "PressBlocker"}, pop(g, 0, 0.85, 0.3)], [
        label("Title", box(760, 120, y=-50, anchor=TOP), "UI_Result_Title", 84, SKY),
        *rows,
        *button("GotoTitle", box(620, 190, y=60, anchor=BOTTOM, pivot=(0.5, 0)), "primary", "UI_Result_GotoTitle",
                64, "Home", anim=[pop(g, 0.4, 0.5, 0.35)]),
    ])
    presenter = {"type": "GameResultPresenter", "gotoTitleButton": {"ref": "Safe/Panel/GotoTitle"}}
    presenter.update(fields)
    return {"name": "Result", "rect": fill(), "components": [
        image("#0B163000", raycast=True), fade(g, 0.5, 0.25), group(g, destroy=True, enable_on_play=True), presenter],
        "children": [node("Safe", fill(), [{"type": "SafeArea"}], [panel])]}


# ---- options ----------------------------------------------------------------------
def option():
    g = "option"
    W = 880
    cols, bw, bh, gap = 3, 256, 132, 16
    langs = []
    for n in range(1, 17):
        r, c = divmod(n - 1, cols)
        x = -(bw + gap) + c * (bw + gap) if n < 16 else 0
        y = -r * (bh + 14)
        langs.append(node("language (%d)" % n, box(bw, bh, x=x, y=y, anchor=TOP, pivot=(0.5, 1)),
                          [rounded(SKY_PALE, 36, raycast=True), {"type": "Button"},
                           {"type": "ButtonPlaySound", "id": "uibutton"},
                           {"type": "GameLanguageButtonPresenter", "language": n - 1}], [
            node("button_on", fill(), [rounded(SKY_LIGHT, 36)], [
                icon("Check", box(40, 40, x=-14, y=-14, anchor=TOP_RIGHT), WHITE)], active=False),
            node("language", fill(24, 10, 24, 10), [text_component(40, INK, "MiddleCenter", wrap=True, min_ratio=0.8)]),
        ]))
    grid_h = 6 * bh + 5 * 14
    top = -40
    title = label("Title", box(W - 200, 110, y=top, anchor=TOP), "UI_Title_Option", 80, SKY)
    header = lambda name, y, ic, key: node(name, box(W - 80, 70, y=y, anchor=TOP), [{"type": "RtlMirror"}], [
        icon(ic, box(56, 56, anchor=LEFT, pivot=(0, 0.5)), SKY),
        label("Label", {"anchors": [0, 0, 1, 1], "anchoredPosition": [40, 0], "sizeDelta": [-80, 0]}, key, 48, SKY,
              "MiddleLeft")])
    y_lang = top - 130
    lang = node("pnl_Language", box(W, 70 + grid_h, y=y_lang, anchor=TOP), [], [
        header("Header", 0, "Globe", "UI_Option_Language"),
        node("grp_Languages", box(W, grid_h, y=-84, anchor=TOP), [], langs),
    ])
    y_opt = y_lang - (70 + grid_h) - 40
    rows = []
    for i, (name, ic, key) in enumerate((("sound", "Sound", "UI_Option_Sound"), ("music", "Music", "UI_Option_Music"))):
        y = -i * (bh + 14)
        rows.append(node(name.capitalize() + "Row", box(W - 80, bh, y=y, anchor=TOP), [rounded(SKY_PALE, 36),
                                                                                        {"type": "RtlMirror"}], [
            icon(ic, box(64, 64, x=30, anchor=LEFT, pivot=(0, 0.5)), SKY),
            label("Label", {"anchors": [0, 0, 1, 1], "anchoredPosition": [-40, 0], "sizeDelta": [-360, -20]}, key,
                  48, INK, "MiddleLeft"),
        ]))
        rows.append(switch(name, box(200, bh, x=W / 2 - 40 - 30 - 100, y=y, anchor=TOP)))
    # Rows mirror their icon and label, the panel its switches, for Arabic.
    opt = node("pnl_Option", box(W, 2 * bh + 14, y=y_opt, anchor=TOP), [{"type": "RtlMirror"}], rows)
    y_save = y_opt - (2 * bh + 14) - 40
    save = node("pnl_Save", box(W, 70 + 20 + bh, y=y_save, anchor=TOP), [], [
        header("Header", 0, "CloudUp", "UI_Option_SaveData"),
        # Short words under the "save data" header; a wrapped long one would break Thai mid-word.
        *button("CloudLoad", box(390, bh, x=-205, y=-90, anchor=TOP), "secondary", "UI_Cloud_Button_Load", 52,
                "CloudDown"),
        *button("CloudSave", box(390, bh, x=205, y=-90, anchor=TOP), "secondary", "UI_Cloud_Button_Save", 52,
                "CloudUp"),
    ])
    height = -(y_save - (70 + 20 + bh)) + 40
    # The panel's parts are the root's own children (the presenter finds them there), laid over
    # the panel's card; the card takes the presses between them so only the backdrop closes.
    top_y = height / 2
    card = node("Panel", box(W, height), [panel_image(), {"type": "PressBlocker"}, pop(g, 0, 0.9, 0.3)])
    parts = []
    for part in (title, lang, opt, save):
        r = part["rect"]
        r["anchors"] = [0.5, 0.5, 0.5, 0.5]
        r["pivot"] = [0.5, 1]
        r["anchoredPosition"] = [r["anchoredPosition"][0], top_y + r["anchoredPosition"][1]]
        part.setdefault("components", []).append(pop(g, 0, 0.9, 0.3))
        parts.append(part)
    # The round close mark has no button of its own: a press on it reaches the backdrop's.
    close = node("Close", box(132, 132, x=W / 2 - 84, y=height / 2 - 84), [circle(SKY_PALE, raycast=True),
                                                                           pop(g, 0.1, 0.5, 0.3)],
                 [icon("Close", box(56, 56), SKY)])
    # The scrim reaches past the safe area, under notches and rounded corners.
    scrim = node("Scrim", fill(-400, -400, -400, -400), [image("#0B163000", raycast=True), fade(g, 0.5, 0.2)])
    return fix_refs({"name": "Option", "rect": fill(), "components": [
        {"type": "SafeArea"}, {"type": "Button"}, {"type": "ButtonPlaySound", "id": "uibutton"},
        group(g, destroy=True, enable_on_play=True),
        {"type": "OptionPresenter", "cloudLoadButtton": {"ref": "pnl_Save/CloudLoad"},
         "cloudSaveButtton": {"ref": "pnl_Save/CloudSave"}}],
        "children": [scrim, card, *parts, close]})


SCREENS = {"Canvas_Ui": canvas, "Pause": pause, "Result": result, "Option": option}


def clean(n):
    """Drops helper-only keys."""
    n.pop("transform_scale_x", None)
    for k in n.get("children", []):
        clean(k)
    return n


def main():
    check = "--check" in sys.argv
    stale = []
    for name, make in SCREENS.items():
        text = json.dumps(clean(fix_refs(make())), indent=1, ensure_ascii=False) + "\n"
        path = os.path.join(CONTENT, "Prefabs_UI", name + ".json")
        if check:
            old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            if old != text:
                stale.append(name)
            continue
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    if stale:
        print("content/Prefabs_UI/%s out of date: run tools/gen_ui_screens.py" % ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
