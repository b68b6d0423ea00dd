#!/usr/bin/env python3
"""Writes the gameplay scenes and the files they share:

  content/prefabs/cars/car0.json .. car4.json   the five player car models
  content/prefabs/level/ui.json                 every screen of a level (driving, clear, second
                                                chance, fail, pause, settings, checkpoint message,
                                                loading image), wired to the level controller "#ctrl"
  content/prefabs/level/camera.json             the chase camera
  content/scenes/GamePlay.json .. "GamePlay 10.json"
  content/scenes/Demo.json                      the demo level viewer

Each gameplay scene holds, at position n - 1 of the controller's AllLevels, the level object of
every level n it hosts; other positions are null. The controller's fuel rate is the lowest rate of
the levels the scene hosts, so no level runs on less fuel than its map was laid out for.

Usage: make_scenes.py [CONTENT_DIR]   (default: the repository's content/)
"""
import json
import os
import re
import sys

# The level-to-scene table, as game/state/GameState.cpp resolves it.
SCENE_LEVELS = {
    "GamePlay": [2, 25, 32, 35, 42, 43, 44, 45, 52, 54, 55, 56, 59],
    "GamePlay 2": [1, 11, 12, 13, 14, 15],
    "GamePlay 3": [6, 31, 33, 34],
    "GamePlay 4": [7, 36, 37, 38, 39, 40],
    "GamePlay 5": [8, 41],
    "GamePlay 6": [9, 46, 47, 48, 49, 50],
    "GamePlay 7": [3, 16, 17, 18, 19, 20],
    "GamePlay 8": [4, 21, 22, 23, 24],
    "GamePlay 9": [5, 26, 27, 28, 29, 30],
    "GamePlay 10": [10, 51, 53, 57, 58, 60],
}

# How each gameplay scene's lot looks: its light, weather, surfaces and surroundings (the looks are
# game/level/maps/LotLook.cpp's), so that no two scenes look alike.
SCENE_LOOKS = {
    "GamePlay": "noon",
    "GamePlay 2": "morning",
    "GamePlay 3": "desert",
    "GamePlay 4": "dusk",
    "GamePlay 5": "rain",
    "GamePlay 6": "snow",
    "GamePlay 7": "autumn",
    "GamePlay 8": "harbour",
    "GamePlay 9": "rooftop",
    "GamePlay 10": "night",
}

# What the car models need of each car: body box and the wheel placement the renderer's car meshes use.
CARS = [
    # length, width, height, wheelBase, wheelRadius, wheelWidth, colour
    (4.0, 1.75, 1.45, 2.55, 0.31, 0.22, "#dc2924"),
    (3.6, 1.60, 1.45, 2.35, 0.28, 0.20, "#ffc71f"),
    (4.4, 1.80, 1.40, 2.75, 0.32, 0.23, "#2966e0"),
    (4.8, 1.95, 1.70, 2.90, 0.38, 0.27, "#29804f"),
    (5.2, 2.00, 1.80, 3.20, 0.40, 0.28, "#f27a1f"),
]
CAR_MASS = [1150, 950, 1350, 1900, 2200]


def level_file(n):
    return "levels/level%02d.txt" % n


def scene_of(n):
    return next(scene for scene, levels in SCENE_LEVELS.items() if n in levels)


def level_object(n):
    return {"generate": "level", "args": {"file": level_file(n), "look": SCENE_LOOKS[scene_of(n)]}, "id": "level%d" % n}


def fuel_rate(content, n):
    with open(os.path.join(content, level_file(n)), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*fuel\s*:\s*([0-9.eE+-]+)", line)
            if m:
                return float(m.group(1))
    raise SystemExit("no fuel rate in " + level_file(n))


# ---- small builders -------------------------------------------------------------------------------


def rect(anchor_min, anchor_max=None, size=(100, 100), offset=(0, 0), pivot=None):
    fields = {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
              "size": list(size), "offset": list(offset)}
    if pivot is not None:
        fields["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": fields}


def full():
    return rect((0, 0), (1, 1), size=(0, 0))


def image(sprite, color=None, **extra):
    fields = {"sprite": sprite}
    if color:
        fields["color"] = color
    fields.update(extra)
    return {"type": "Image", "fields": fields}


def text(value, size=32, color="#ffffff", bold=False, align=None):
    fields = {"text": value, "fontSize": size, "color": color}
    if bold:
        fields["bold"] = True
    if align is not None:
        fields["align"] = align
    return {"type": "Text", "fields": fields}


def call(method, arg=None, target="#ctrl"):
    c = {"target": target, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, sprite, icon, calls, anchor, size, offset=(0, 0), pivot=None, hotkey=None, label=None, ident=None,
           extra=None):
    fields = {"onClick": calls}
    if hotkey:
        fields["hotkey"] = hotkey
    node = {"name": name, "components": [rect(anchor, size=size, offset=offset, pivot=pivot), image(sprite),
                                         {"type": "Button", "fields": fields}]}
    if ident:
        node["id"] = ident
    children = []
    if icon:
        side = min(size) * 0.6
        icon_offset = (-size[0] / 2 + size[1] / 2, 0) if label else (0, 0)
        children.append({"name": "Icon", "components": [rect((0.5, 0.5), size=(side, side), offset=icon_offset),
                                                         image(icon)]})
    if label:
        children.append({"name": "Label", "components": [rect((0.5, 0.5), size=(size[0] - size[1], size[1]),
                                                              offset=(size[1] / 2 - 10, 0)),
                                                         text(label, 30, bold=True)]})
    if children:
        node["children"] = children
    if extra:
        node["components"].extend(extra)
    return node


# Cards sit right of the bottom-left ad slot (300 x 250 at x 0..300), which the outcome, pause and
# settings screens ask for, with room to spare: no card is wider than this.
CARD_WIDTH = 660
RIBBON_HEIGHT = 84


def panel(name, title, card_size, children, active=False, ident=None, components=None, ribbon="#1f6f43",
          title_colour="#ffd54a", card_offset=(0, 0)):
    """A dimmed screen with a white card; the title sits on a coloured ribbon across the card's top,
    so light title text always has a dark ground under it."""
    ribbon_node = {"name": "Ribbon", "components": [rect((0, 1), (1, 1), size=(-24, RIBBON_HEIGHT),
                                                         offset=(0, -12 - RIBBON_HEIGHT / 2)),
                                                    image("rounded", ribbon)]}
    title_node = {"name": "Title", "components": [rect((0.5, 1), size=(card_size[0] - 60, 70), offset=(0, -24),
                                                       pivot=(0.5, 1)),
                                                  text(title, 50, title_colour, bold=True)]}
    card = {"name": "Card", "components": [rect((0.5, 0.5), size=card_size, offset=card_offset), image("panel")],
            "children": [ribbon_node, title_node] + children}
    node = {"name": name, "active": active,
            "components": [full()] + (components or []),
            "children": [{"name": "Dim", "components": [full(), image("square", "#0a1228b4")]}, card]}
    if ident:
        node["id"] = ident
    return node


def label(name, value, anchor, size, offset=(0, 0), font=30, colour="#2b3445", bold=False, ident=None, align=None,
          pivot=None):
    node = {"name": name, "components": [rect(anchor, size=size, offset=offset, pivot=pivot),
                                         text(value, font, colour, bold=bold, align=align)]}
    if ident:
        node["id"] = ident
    return node


def picture(name, sprite, anchor, size, offset=(0, 0), colour=None, ident=None):
    node = {"name": name, "components": [rect(anchor, size=size, offset=offset), image(sprite, colour)]}
    if ident:
        node["id"] = ident
    return node


def row_buttons(specs, y, width=180, height=110, gap=30):
    """Buttons side by side, centred, `y` below the card's middle."""
    total = len(specs) * width + (len(specs) - 1) * gap
    out = []
    for i, (name, sprite, icon, calls, hotkey, extra) in enumerate(specs):
        x = -total / 2 + width / 2 + i * (width + gap)
        out.append(button(name, sprite, icon, calls, (0.5, 0.5), (width, height), offset=(x, y), hotkey=hotkey,
                          ident=extra.get("id") if extra else None, extra=extra.get("components") if extra else None))
    return out


# ---- the level screens ----------------------------------------------------------------------------


def driving_interface():
    fuel = {"name": "FuelGauge",
            "components": [rect((0, 1), size=(360, 52), offset=(28, -28), pivot=(0, 1)), image("fuel_bar_bg")],
            "children": [
                {"name": "FuelIcon", "components": [rect((0, 0.5), size=(48, 48), offset=(30, 0)), image("icon_fuel")]},
                {"name": "FeulImgFill", "components": [rect((0, 0), (1, 1), size=(-76, -16), offset=(26, 0)),
                                                        image("fuel_bar", "#5fd35f", filled=True, fillAmount=1),
                                                        {"type": "FuelGaugeColour"}]},
            ]}
    coins = {"name": "CoinBadge",
             # Below the top banner's slot (320 x 50 at the top centre), which is up while driving.
             "components": [rect((0.5, 1), size=(220, 60), offset=(0, -64), pivot=(0.5, 1)), image("panel_dark")],
             "children": [
                 {"name": "Icon", "components": [rect((0, 0.5), size=(44, 44), offset=(36, 0)), image("icon_coin")]},
                 {"name": "CoinsText", "components": [rect((0.5, 0.5), size=(130, 50), offset=(24, 0)),
                                                      text("0", 38, "#ffe27a", bold=True)]},
             ]}
    top_right = [
        ("PauseButton", "button_round_blue", "icon_pause", "pause", "escape"),
        ("CameraButton", "button_round_purple", "icon_camera", "CameraChangeButton", "c"),
        ("SettingsButton", "button_round_grey", "icon_settings", "SettingOpen", None),
    ]
    buttons = [button(name, sprite, icon, [call(method)], (1, 1), (88, 88), offset=(-28 - i * 104, -28),
                      pivot=(1, 1), hotkey=hotkey)
               for i, (name, sprite, icon, method, hotkey) in enumerate(top_right)]
    # The on-screen driving controls follow the player's control scheme (layout -1); listed before the
    # buttons so the buttons draw, and take presses, on top.
    controls = {"name": "TouchControls", "components": [full(), {"type": "TouchControls", "fields": {"layout": -1}}]}
    return {"name": "MainCanvas", "components": [full()],
            "children": [fuel, coins, edge_arrow(), minimap(), level_intro(), controls, gear_indicator()] + buttons}


# ---- guidance -------------------------------------------------------------------------------------

MARKER_COLOUR = "#1fe0ff"


def edge_arrow():
    """Points the way to the bay from the screen's edge while the bay's marker is off the screen;
    BayMarker places, turns, shows and hides it."""
    return {"name": "BayArrow", "id": "bayArrow", "active": False,
            "components": [rect((0.5, 0.5), size=(84, 84)), image("icon_pointer", MARKER_COLOUR, raycastTarget=False)]}


def minimap():
    """The overview map, top left under the fuel gauge, with the button that folds it away."""
    dot = lambda name, sprite, size, colour, ident: {
        "name": name, "id": ident,
        "components": [rect((0.5, 0.5), size=(size, size)), image(sprite, colour, raycastTarget=False)]}
    frame = {"name": "Frame", "id": "mapFrame",
             "components": [rect((0, 1), size=(200, 200), offset=(68, 0), pivot=(0, 1)),
                            image("panel_dark", "#ffffffe6", raycastTarget=False)],
             "children": [{"name": "Map", "id": "mapImage",
                           "components": [rect((0.5, 0.5), size=(180, 180)), image("", raycastTarget=False)],
                           "children": [dot("Checkpoint", "ring", 20, "#ffd54a", "mapCheckpoint"),
                                        dot("Bay", "rounded", 16, MARKER_COLOUR, "mapBay"),
                                        dot("Car", "icon_arrow_up", 24, "#ffffff", "mapCar")]}]}
    toggle = button("Toggle", "button_round_grey", "icon_flag", [call("ToggleMap", target="#minimap")], (0, 1), (56, 56),
                    pivot=(0, 1), hotkey="tab", ident="minimapToggle")
    return {"name": "Minimap", "id": "minimap",
            "components": [rect((0, 1), size=(268, 200), offset=(28, -96), pivot=(0, 1)),
                           {"type": "Minimap", "fields": {
                               "Frame": "#mapFrame", "Map": "#mapImage", "Car": "#mapCar", "Bay": "#mapBay",
                               "Checkpoint": "#mapCheckpoint", "ToggleButton": "#minimapToggle"}}],
            "children": [toggle, frame]}


def level_intro():
    """The level's name and hint for its first seconds, at the bottom between the driving controls,
    below where the first view frames the car and the bay."""
    return {"name": "LevelIntro", "id": "levelIntro",
            "components": [rect((0.5, 0), size=(480, 112), offset=(0, 20), pivot=(0.5, 0)),
                           image("panel_dark", raycastTarget=False),
                           {"type": "LevelIntro", "fields": {"Card": "#levelIntro", "Title": "#introTitle",
                                                             "Hint": "#introHint"}}],
            "children": [
                {"name": "Title", "id": "introTitle",
                 "components": [rect((0.5, 1), size=(450, 44), offset=(0, -10), pivot=(0.5, 1)),
                                text("LEVEL", 30, "#ffd54a", bold=True)]},
                {"name": "Hint", "id": "introHint",
                 "components": [rect((0.5, 0), size=(450, 50), offset=(0, 8), pivot=(0.5, 0)),
                                text("", 22, "#eef2ff")]},
            ]}


GEAR_DIM = "#59627a"


def gear_indicator():
    """D and R above the pedals: the gear the player's car is in, the coming one blinking while
    the one pedal still brakes the car for it (game/level/GearIndicator.h)."""
    letters = [{"name": name, "id": ident,
                "components": [rect((0.5, 0.5), size=(56, 56), offset=(x, 0)), text(letter, 44, GEAR_DIM, bold=True)]}
               for name, ident, letter, x in (("Drive", "gearDrive", "D", -30), ("Reverse", "gearReverse", "R", 30))]
    return {"name": "GearIndicator",
            "components": [rect((1, 0), size=(140, 64), offset=(-210, 286), pivot=(0.5, 0)), image("panel_dark"),
                           {"type": "GearIndicator", "fields": {
                               "DriveLetter": "#gearDrive", "ReverseLetter": "#gearReverse",
                               "driveColor": "#7dff8a", "reverseColor": "#ffb347", "dimColor": GEAR_DIM}}],
            "children": letters}


def checkpoint_message():
    return {"name": "CheckPointSaved", "active": False,
            "components": [rect((0.5, 0.72), size=(560, 100)), image("checkpoint_banner", "#ffc93c")],
            "children": [{"name": "Label", "components": [rect((0.5, 0.5), size=(520, 70)),
                                                          text("CHECKPOINT SAVED", 40, "#3a2600", bold=True)]}]}


def clear_screen():
    buttons = row_buttons([
        ("Restart", "button_orange", "icon_restart", [call("Restart")], "r", None),
        ("MainMenu", "button_blue", "icon_home", [call("GoToMainMenu")], "m", None),
        ("NextLevel", "button_green", "icon_next", [call("nextlevel")], "n",
         {"id": "nextButton", "components": [{"type": "NextButton", "fields": {"NExtbtn": "#nextButton"}}]}),
    ], y=-140)
    stars = []
    for i in range(3):
        stars.append(picture("Star%d" % i, "icon_star", (0.5, 0.5), (96, 96), offset=((i - 1) * 110, 40),
                             ident="star%d" % i))
        stars.append(label("StarLabel%d" % i, "", (0.5, 0.5), (108, 24), offset=((i - 1) * 110, -22),
                           font=17, bold=True, ident="starLabel%d" % i))
    earned = {"name": "Earned", "components": [rect((0.5, 0.5), size=(560, 48), offset=(0, -58))],
              "children": [
                  picture("Coin", "icon_coin", (0.5, 0.5), (40, 40), offset=(-195, 0)),
                  label("Amount", "+0", (0.5, 0.5), (150, 48), offset=(-95, 0), font=38, colour="#9a6a00",
                        bold=True, ident="coinsEarned", align=0),
                  label("Detail", "", (0.5, 0.5), (290, 30), offset=(135, 0), font=20, colour="#4a5466",
                        ident="coinsDetail", align=0),
              ]}
    # The card's middle is 20 above the screen's: what is on it is placed from there.
    return panel("ClearCanvas", "LEVEL CLEARED", (CARD_WIDTH, 480), stars + [earned] + buttons, card_offset=(0, 20))


def second_chance():
    reason = label("Reason", "", (0.5, 1), (600, 34), offset=(0, -RIBBON_HEIGHT - 14), font=26, colour="#b3261e",
                   bold=True, ident="chanceReason", pivot=(0.5, 1))
    count = {"name": "Countdown",
             "components": [rect((0.5, 0.5), size=(150, 150), offset=(0, 40)), image("ring", "#e0a21a")],
             "children": [{"name": "Count", "id": "countText",
                           "components": [rect((0.5, 0.5), size=(140, 80)), text("0", 54, "#2b3445", bold=True)]}]}
    caption = {"name": "Caption", "components": [rect((0.5, 0.5), size=(600, 50), offset=(0, -70)),
                                                 text("Watch a video to carry on", 32, "#2b3445")]}
    buttons = row_buttons([
        ("WatchVideo", "button_green", "icon_video", [call("ShowRewardedVideo")], "v", None),
        ("NoThanks", "button_grey", "icon_close", [call("FailedCanvasShow")], None, None),
    ], y=-170, width=220, height=100)
    return panel("FailedBeforePanel", "SECOND CHANCE?", (CARD_WIDTH, 560), [reason, count, caption] + buttons,
                 components=[{"type": "LoadingTime", "fields": {"Speed": 0.5, "LoadingText": "#countText"}}],
                 ribbon="#8a4b0f")


def fail_screen():
    icon = {"name": "Icon", "id": "failBadge", "components": [rect((0.5, 0.5), size=(120, 120), offset=(0, 60)),
                                                              image("button_round_red")],
            "children": [picture("Glyph", "icon_close", (0.5, 0.5), (80, 80), ident="failIcon")]}
    reason = label("Reason", "", (0.5, 0.5), (580, 40), offset=(0, -30), font=30, colour="#b3261e", bold=True,
                   ident="failReason")
    buttons = row_buttons([
        ("Restart", "button_orange", "icon_restart", [call("Restart")], "r", None),
        ("MainMenu", "button_blue", "icon_home", [call("GoToMainMenu")], "m", None),
    ], y=-130)
    return panel("FailedCanvas", "LEVEL FAILED", (600, 500), [icon, reason] + buttons, ribbon="#8e1f1a",
                 title_colour="#ffffff")


def pause_screen():
    buttons = row_buttons([
        ("Resume", "button_green", "icon_play", [call("Resume")], "escape", None),
        ("Restart", "button_orange", "icon_restart", [call("Restart")], "r", None),
        ("MainMenu", "button_blue", "icon_home", [call("GoToMainMenu")], "m", None),
    ], y=-40)
    return panel("PauseCanvas", "PAUSED", (CARD_WIDTH, 400), buttons, ribbon="#24407a", title_colour="#ffffff")


def audio_row(name, y, label_text, icon, handler, image_id):
    return {"name": name, "components": [rect((0.5, 0.5), size=(600, 86), offset=(0, y)), image("panel_dark")],
            "children": [
                {"name": "Icon", "components": [rect((0, 0.5), size=(56, 56), offset=(50, 0)), image(icon)]},
                {"name": "Label", "components": [rect((0, 0.5), size=(240, 56), offset=(210, 0)),
                                                 text(label_text, 34, bold=True, align=0)]},
                {"name": "Toggle",
                 "components": [rect((1, 0.5), size=(130, 56), offset=(-190, 0)), image("button_grey"),
                                {"type": "Toggle", "fields": {"isOn": True, "graphic": "#%sOn" % name,
                                                              "onValueChanged": [call(handler)]}}],
                 "children": [
                     {"name": "Off", "components": [rect((0, 0), (1, 1), size=(0, 0)), text("OFF", 28, bold=True)]},
                     {"name": "On", "id": "%sOn" % name,
                      "components": [rect((0, 0), (1, 1), size=(0, 0)), image("button_green")],
                      "children": [{"name": "Label", "components": [rect((0, 0), (1, 1), size=(0, 0)),
                                                                     text("ON", 28, bold=True)]}]}]},
                {"name": "State", "id": image_id,
                 "components": [rect((1, 0.5), size=(56, 56), offset=(-60, 0)), image("icon_check")]},
            ]}


def scheme_tile(name, icon, arg, x):
    """A control-scheme tile: its picture and what it is called."""
    return {"name": name,
            "components": [rect((0.5, 0.5), size=(170, 130), offset=(x, -170)), image("button_blue"),
                           {"type": "Button", "fields": {"onClick": [call("ChangeControls", arg)]}}],
            "children": [
                {"name": "Icon", "components": [rect((0.5, 0.5), size=(70, 70), offset=(0, 16)), image(icon)]},
                {"name": "Label", "components": [rect((0.5, 0), size=(170, 30), offset=(0, 12), pivot=(0.5, 0)),
                                                 text(label_text_of(name), 24, bold=True)]},
            ]}


def label_text_of(name):
    return {"Tilt": "TILT", "Touch": "BUTTONS", "Steer": "WHEEL"}[name]


def settings_panel():
    scheme = [("Tilt", "icon_tilt", "tilt"), ("Touch", "icon_touch", "Button Touch"), ("Steer", "icon_steer", "Steering")]
    schemes = [scheme_tile(name, icon, arg, -190 + i * 190) for i, (name, icon, arg) in enumerate(scheme)]
    # Escape closes the panel, as it would any dialog; the pause button under it never sees the key.
    close = button("Close", "button_round_red", "icon_close", [call("SettingClose")], (1, 1), (72, 72),
                   offset=(-12, -12), pivot=(1, 1), hotkey="escape")
    controls = {"name": "ControlsTitle", "components": [rect((0.5, 0.5), size=(600, 44), offset=(0, -70)),
                                                        text("STEERING CONTROLS", 28, "#2b3445", bold=True)]}
    return panel("SettingPanel", "SETTINGS", (CARD_WIDTH, 600),
                 [close, audio_row("SoundRow", 112, "SOUND", "icon_sound_on", "SoundSpriteChecfFun", "soundImage"),
                  audio_row("MusicRow", 16, "MUSIC", "icon_music_on", "MusicSpriteChecfFun", "musicImage"),
                  controls] + schemes, ribbon="#24407a", title_colour="#ffffff")


def loading_image():
    return {"name": "LoadingImg", "active": False,
            "components": [full(), image("square", "#0b1429f0")],
            "children": [
                {"name": "Spinner", "components": [rect((0.5, 0.5), size=(120, 120), offset=(0, 30)),
                                                   image("spinner", "#ffc93c")]},
                {"name": "Caption", "components": [rect((0.5, 0.5), size=(600, 60), offset=(0, -70)),
                                                   text("LOADING...", 40, bold=True)]},
            ]}


def level_result():
    """The outcome screens' own words: stars and coins on the clear screen, why a level was lost."""
    ui = "#"
    return {"type": "LevelResult", "fields": {
        "Stars": ["#star0", "#star1", "#star2"], "StarOn": "icon_star", "StarOff": "icon_star_empty",
        "StarLabels": ["#starLabel0", "#starLabel1", "#starLabel2"],
        "CoinsEarned": "#coinsEarned", "CoinsDetail": "#coinsDetail",
        "FailReasonText": "#failReason", "FailIcon": "#failIcon", "ChanceReasonText": "#chanceReason",
        "CrashSprite": "icon_close", "EmptyTankSprite": "icon_fuel", "FailBadge": "#failBadge",
        "CrashBadgeSprite": "button_round_red", "EmptyTankBadgeSprite": "button_round"}}


def level_ui():
    return {"object": {
        "name": "LevelUI",
        "components": [{"type": "Canvas", "fields": {"referenceWidth": 1280, "referenceHeight": 720, "sortOrder": 5}},
                       full(), level_result(),
                       {"type": "BayMarker", "fields": {"Camera": "#camera", "EdgeArrow": "#bayArrow"}}],
        "children": [driving_interface(), checkpoint_message(), clear_screen(), second_chance(), fail_screen(),
                     pause_screen(), settings_panel(), loading_image()],
    }}


def chase_camera():
    # The starting view is none of the camera button's four: high enough behind the car to see over
    # its roof and down the road ahead. Heights count from the roof; every view looks at least at the
    # road 5 m ahead of the car; views change smoothly; the first view frames car and bay from above.
    # The bay's marker becomes the focus at the level's start (BayMarker).
    return {"object": {"name": "Main Camera", "position": [0, 4, -8],
                       "components": [{"type": "ChaseCamera", "fields": {
                           "distance": 8.5, "height": 3.2, "pitchAngle": 12, "fromRoof": True, "aimAhead": 5,
                           "viewDamping": 4, "maxFramingTilt": 12, "topDownMaxHeight": 60, "introSeconds": 2.5, "introBlendSeconds": 1.6,
                           "introPitch": 58}},
                                      {"type": "Camera", "fields": {"fov": 60}}]}}


def car_model(k):
    length, width, height, wheel_base, radius, wheel_width, colour = CARS[k]
    x = width / 2 - wheel_width / 2 + 0.04
    z = wheel_base / 2
    wheels = [("wheelFL", -x, z), ("wheelFR", x, z), ("wheelRL", -x, -z), ("wheelRR", x, -z)]
    children = [{"name": n, "position": [wx, radius, wz], "scale": [wheel_width, radius * 2, radius * 2],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "wheel", "color": "#ffffff"}}]}
                for n, wx, wz in wheels]
    # Copied to each pick-up, where the copy flashes and goes; the template itself is never drawn.
    children.append({"name": "EffectPArticle", "id": "effect", "position": [0, height / 2, 0],
                     "scale": [0.5, 0.5, 0.5],
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": "#ffe066",
                                                                        "castShadows": False}},
                                    {"type": "PickupEffect", "fields": {"lifetime": 0.6}}]})
    return {"object": {
        "name": "Car%d" % k, "active": False,
        "components": [
            {"type": "BoxCollider", "fields": {"size": [width, height, length], "center": [0, height / 2, 0]}},
            {"type": "Rigidbody", "fields": {"mass": CAR_MASS[k]}},
            {"type": "CarController", "fields": {"spec": k}},
            {"type": "PlayerVehicle"},
            {"type": "LoadRestart", "fields": {"EffectPArticle": "#effect"}},
            {"type": "MeshRenderer", "fields": {"mesh": "car%d" % k, "color": colour}},
        ],
        "children": children,
    }}


def ui_ref(path):
    return "#ui/" + path


def controller_fields(levels, rate):
    all_levels = [None] * max(levels)
    for n in levels:
        all_levels[n - 1] = "#level%d" % n
    settings = "SettingPanel/Card/"
    return {
        "TiltButton": ui_ref(settings + "Tilt/Icon"),
        "TouchButton": ui_ref(settings + "Touch/Icon"),
        "SteerButton": ui_ref(settings + "Steer/Icon"),
        "LoadingImg": ui_ref("LoadingImg"),
        "TiltYellowSprite": "icon_yellow_tilt", "TiltORignal": "icon_tilt",
        "SteerYellowSprite": "icon_yellow_steer", "SteerORignal": "icon_steer",
        "TouchYellowSprite": "icon_yellow_touch", "TouchORignal": "icon_touch",
        "MusicImage": ui_ref(settings + "MusicRow/State"),
        "SoundImage": ui_ref(settings + "SoundRow/State"),
        "FailedBeforePanel": ui_ref("FailedBeforePanel"),
        "OnSprite": "icon_check", "OffSprite": "icon_close",
        "CoinSOund": "coin",
        "SoundToggle": ui_ref(settings + "SoundRow/Toggle"),
        "MusicToggle": ui_ref(settings + "MusicRow/Toggle"),
        "chase_camera": "#camera",
        "FailedCanvas": ui_ref("FailedCanvas"),
        "MainCanvas": ui_ref("MainCanvas"),
        "ClearCanvas": ui_ref("ClearCanvas"),
        "SettingPanel": ui_ref("SettingPanel"),
        "UiSound": "click", "LevelClear": "level_clear", "LevelFail": "level_fail",
        "FeulImgFill": ui_ref("MainCanvas/FuelGauge/FeulImgFill"),
        "fuelDecreaseRate": rate,
        "AllLevels": all_levels,
        "CoinsText": ui_ref("MainCanvas/CoinBadge/CoinsText"),
        "AudioSrce": "#ctrl",
        "PauseCanvas": ui_ref("PauseCanvas"),
        "Cars": ["#car%d" % k for k in range(len(CARS))],
        "CheckPointSaved": ui_ref("CheckPointSaved"),
    }


def car_templates():
    return [{"include": "prefabs/cars/car%d.json" % k, "id": "car%d" % k} for k in range(len(CARS))]


def gameplay_scene(content, levels):
    rate = min(fuel_rate(content, n) for n in levels)
    return {"objects": [
        {"name": "LevelController", "id": "ctrl",
         "components": [{"type": "finishscript", "fields": controller_fields(levels, rate)},
                        {"type": "AudioSource", "fields": {"volume": 1}}]},
        {"include": "prefabs/level/camera.json", "id": "camera"},
        {"include": "prefabs/level/ui.json", "id": "ui"},
    ] + [level_object(n) for n in sorted(levels)]
      + car_templates()}


def demo_scene(content):
    levels = list(range(1, 61))
    templates = [None] * (max(levels) + 1)
    for n in levels:
        templates[n] = "#level%d" % n
    step = [("Minus", "button_round_blue", "icon_arrow_left", "LEvelMinus", "pagedown"),
            ("Plus", "button_round_blue", "icon_arrow_right", "LEvelPlus", "pageup")]
    ui = {"name": "DemoUI",
          "components": [{"type": "Canvas", "fields": {"referenceWidth": 1280, "referenceHeight": 720}}, full()],
          "children": [
              {"name": "LevelPanel", "components": [rect((0.5, 1), size=(420, 96), offset=(0, -24), pivot=(0.5, 1)),
                                                    image("panel_dark")],
               "children": [{"name": "Levelno", "id": "levelno",
                             "components": [rect((0.5, 0.5), size=(200, 70)), text("1", 52, "#ffc93c", bold=True)]}]
               + [button(name, sprite, icon, [call(method, target="#demo")], (0.5, 0.5), (76, 76),
                         offset=(-160 + 320 * i, 0), hotkey=hotkey)
                  for i, (name, sprite, icon, method, hotkey) in enumerate(step)]},
              button("Restart", "button_round_orange", "icon_restart", [call("Restart", target="#demo")], (1, 1),
                     (88, 88), offset=(-28, -28), pivot=(1, 1), hotkey="r"),
              button("Menu", "button_round_blue", "icon_home", [call("GoToMenu", target="#demo")], (1, 1), (88, 88),
                     offset=(-132, -28), pivot=(1, 1), hotkey="escape"),
          ]}
    return {"objects": [
        {"name": "DemoLevel", "id": "demo",
         "components": [{"type": "DemoLevel", "fields": {
             "Levelno": "#levelno", "AllLevels": templates, "Cars": ["#car%d" % k for k in range(len(CARS))]}}]},
        {"include": "prefabs/level/camera.json", "id": "camera"},
        ui,
    ] + [level_object(n) for n in levels]
      + car_templates()}


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    args = sys.argv[1:]
    content = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    content = os.path.normpath(content)
    for k in range(len(CARS)):
        write(os.path.join(content, "prefabs/cars/car%d.json" % k), car_model(k))
    write(os.path.join(content, "prefabs/level/ui.json"), level_ui())
    write(os.path.join(content, "prefabs/level/camera.json"), chase_camera())
    for scene, levels in SCENE_LEVELS.items():
        write(os.path.join(content, "scenes", scene + ".json"), gameplay_scene(content, levels))
    write(os.path.join(content, "scenes/Demo.json"), demo_scene(content))


if __name__ == "__main__":
    main()
