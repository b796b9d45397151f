#!/usr/bin/env python3
"""Draws the restaurant stage's pictures: a floor tile (coloured per mark by the scene's tile palette),
tables, the counter, a guest, the cook, a fish and the joystick. Its output under
content/1.0.0/ui/restaurant/ is committed. Run from anywhere: python3 demo/tools/make_restaurant.py
"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_assets import png  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "1.0.0" / "ui" / "restaurant"


def tile(x, y):
    # white, with a soft edge so the grid shows under the palette colours
    edge = min(x, y, 99 - x, 99 - y)
    v = 255 if edge >= 4 else 200
    return (v, v, v, 255)


def table(x, y):
    cx, cy = x - 99.5, y - 99.5
    if cx * cx + cy * cy > 92 * 92:
        return (0, 0, 0, 0)
    if cx * cx + cy * cy > 80 * 80:
        return (120, 70, 35, 255)
    return (190, 130, 70, 255) if (x // 20 + y // 20) % 2 else (200, 140, 80, 255)


def counter(x, y):
    if y < 20:
        return (230, 225, 215, 255)
    if x < 4 or x > 395 or y > 95:
        return (80, 50, 30, 255)
    return (140, 90, 50, 255)


def person(shirt, hat):
    def pixel(x, y):
        hx, hy = x - 30, y - 24
        if hat and 10 <= x < 50 and 0 <= y < 12:
            return (250, 250, 250, 255)
        if hx * hx + hy * hy <= 14 * 14:
            return (250, 205, 165, 255)
        if 14 <= x < 46 and 38 <= y < 74:
            return shirt + (255,)
        if (16 <= x < 26 or 34 <= x < 44) and 74 <= y < 90:
            return (60, 60, 80, 255)
        return (0, 0, 0, 0)
    return pixel


def fish(x, y):
    cx, cy = (x - 46) / 30.0, (y - 20) / 16.0
    if cx * cx + cy * cy <= 1:
        if (x - 62) ** 2 + (y - 15) ** 2 <= 9:
            return (20, 20, 30, 255)
        return (250, 140, 30, 255) if y > 16 else (255, 190, 60, 255)
    if 0 <= x < 18 and abs(y - 20) <= (18 - x) * 0.9:
        return (230, 110, 20, 255)
    return (0, 0, 0, 0)


def disc(radius, colour, ring=0):
    size = radius * 2

    def pixel(x, y):
        d = math.hypot(x - radius + 0.5, y - radius + 0.5)
        if d > radius:
            return (0, 0, 0, 0)
        if ring and d < radius - ring:
            return colour[:3] + (colour[3] // 3,)
        return colour
    return size, pixel


def main():
    png(OUT / "tile.png", 100, 100, tile)
    png(OUT / "table.png", 200, 200, table)
    png(OUT / "counter.png", 400, 100, counter)
    png(OUT / "guest.png", 60, 90, person((60, 160, 90), False))
    png(OUT / "cook.png", 60, 90, person((240, 240, 240), True))
    png(OUT / "fish.png", 80, 40, fish)
    size, pixel = disc(90, (255, 255, 255, 160), ring=8)
    png(OUT / "pad.png", size, size, pixel)
    size, pixel = disc(36, (255, 220, 90, 255))
    png(OUT / "knob.png", size, size, pixel)


if __name__ == "__main__":
    main()
