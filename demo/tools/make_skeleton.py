#!/usr/bin/env python3
"""Writes the demo's skeleton: a small character (root, hip, torso, head, two legs and an arm), an atlas of
flat-coloured parts, and the animations idle, walk and action (the action fires the event "hit").

There is no skeleton editor, so the character is made here; its output under
content/1.0.0/ui/spine/ is committed. Run from anywhere: python3 demo/tools/make_skeleton.py
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_assets import png  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "1.0.0" / "ui" / "spine"

# Atlas parts: name -> (x, y, width, height, colour) on a 64 x 64 page, rows from the bottom.
PARTS = {
    "head": (0, 32, 24, 24, (250, 210, 170)),
    "torso": (24, 32, 20, 32, (60, 120, 200)),
    "leg": (44, 32, 8, 28, (50, 50, 70)),
    "arm": (52, 32, 8, 24, (240, 190, 150)),
    "fist": (0, 0, 12, 12, (220, 60, 40)),
}


def pixel(x, y):
    for (px, py, w, h, colour) in PARTS.values():
        # the PNG rows run from the top; the atlas counts from the bottom
        if px <= x < px + w and py <= 63 - y < py + h:
            return colour + (255,)
    return (0, 0, 0, 0)


def skeleton():
    bones = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": 30},
        {"name": "torso", "parent": "hip", "rotation": 90, "length": 30},
        {"name": "head", "parent": "torso", "x": 30, "rotation": -90},
        {"name": "legL", "parent": "hip", "x": -5, "rotation": -90, "length": 28},
        {"name": "legR", "parent": "hip", "x": 5, "rotation": -90, "length": 28},
        {"name": "arm", "parent": "torso", "x": 26, "y": -10, "rotation": 180, "length": 22},
    ]
    slots = [
        {"name": "legL", "bone": "legL", "attachment": "leg"},
        {"name": "legR", "bone": "legR", "attachment": "leg"},
        {"name": "torso", "bone": "torso", "attachment": "torso"},
        {"name": "head", "bone": "head", "attachment": "head"},
        {"name": "arm", "bone": "arm", "attachment": "arm"},
    ]
    skins = {"default": {
        "legL": {"leg": {"x": 14, "width": 8, "height": 28, "rotation": 90}},
        "legR": {"leg": {"x": 14, "width": 8, "height": 28, "rotation": 90}},
        "torso": {"torso": {"x": 15, "width": 32, "height": 20, "rotation": -90}},
        "head": {"head": {"y": 12, "width": 24, "height": 24}},
        "arm": {"arm": {"x": 11, "width": 8, "height": 24, "rotation": 90},
                "fist": {"x": 20, "width": 12, "height": 12}},
    }}
    swing = lambda a, t: [{"time": 0, "angle": a}, {"time": t / 2, "angle": -a}, {"time": t, "angle": a}]
    animations = {
        "idle": {"bones": {"torso": {"rotate": [{"time": 0, "angle": 0, "curve": [0.33, 0, 0.67, 1]},
                                                {"time": 1, "angle": 3, "curve": [0.33, 0, 0.67, 1]},
                                                {"time": 2, "angle": 0}]},
                           "hip": {"translate": [{"time": 0, "y": 0}, {"time": 1, "y": -1}, {"time": 2, "y": 0}]}}},
        "walk": {"bones": {"legL": {"rotate": swing(25, 0.8)},
                           "legR": {"rotate": swing(-25, 0.8)},
                           "arm": {"rotate": swing(-20, 0.8)},
                           "hip": {"translate": [{"time": 0, "y": 0}, {"time": 0.2, "y": 2}, {"time": 0.4, "y": 0},
                                                 {"time": 0.6, "y": 2}, {"time": 0.8, "y": 0}]}},
                 "events": [{"time": 0, "name": "step", "string": "left"},
                            {"time": 0.4, "name": "step", "string": "right"}]},
        "action": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.25, "angle": 100, "curve": "stepped"},
                                                {"time": 0.5, "angle": 100}, {"time": 0.7, "angle": 0}]},
                             "torso": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.25, "x": 1.1, "y": 1},
                                                 {"time": 0.7, "x": 1, "y": 1}]}},
                   "slots": {"arm": {"attachment": [{"time": 0.25, "name": "fist"}, {"time": 0.5, "name": "arm"}],
                                     "color": [{"time": 0.25, "color": "ff8080ff"}, {"time": 0.5, "color": "ffffffff"}]}},
                   "drawOrder": [{"time": 0.25, "order": ["legL", "legR", "arm", "torso", "head"]}, {"time": 0.6}],
                   "events": [{"time": 0.25, "name": "hit", "string": "punch"}]},
    }
    return {
        "skeleton": {"name": "hero", "atlas": "hero.spriteatlas.json"},
        "bones": bones, "slots": slots, "skins": skins,
        "events": {"step": {"string": ""}, "hit": {"string": "", "int": 1}},
        "animations": animations,
    }


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    png(OUT / "hero.png", 64, 64, pixel)
    sheet = {"page": "hero.png", "pixelsPerUnit": 100,
             "sprites": [{"name": n, "x": x, "y": y, "width": w, "height": h} for n, (x, y, w, h, _) in PARTS.items()]}
    (OUT / "hero.spriteatlas.json").write_text(json.dumps(sheet, indent=1) + "\n")
    (OUT / "hero.skel.json").write_text(json.dumps(skeleton(), indent=1) + "\n")


if __name__ == "__main__":
    main()
