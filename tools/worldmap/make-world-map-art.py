#!/usr/bin/env python3
"""Draws the pictures of the sample world map: the map itself (two regions
on either side of a winding river), each region's picture before and after
it is completed, the haze over a region not yet open, the point and
region-centre buttons with their under- and over-layers, the hero's sheet
(eight directions, four walk frames), the scroll arrows and the item icons.

Everything is our own: shapes computed pixel by pixel, written as PNG through
the writer of tools/scenes/make-scene-art.py. Run from the repository root:
    python3 tools/worldmap/make-world-map-art.py
The files land in gamedata/data/images/map/ and gamedata/data/images/items/,
where the resource manifest's groups "MapMenu" and "Common" name them.
"""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png

MAP_W, MAP_H = 1200, 900
GRASS = (96, 150, 70)
GRASS_DARK = (70, 120, 55)
WATER = (50, 110, 170)
SAND = (200, 180, 120)
FIELD = (150, 110, 60)
WHEAT = (220, 190, 90)
ROOF = (170, 60, 40)
WALL = (230, 220, 200)
INK = (50, 35, 20)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def river_x(y):
    return 600 + 60 * math.sin(y / 130.0) + 25 * math.sin(y / 47.0)


def world(x, y):
    d = abs(x - river_x(y))
    if d < 26:
        return mix(WATER, (90, 150, 200), (26 - d) / 40) + (255,)
    if d < 34:
        return SAND + (255,)
    # Rolling meadows: two slow waves make light and dark patches.
    t = 0.5 + 0.25 * math.sin(x / 90.0 + y / 140.0) + 0.25 * math.sin(y / 60.0 - x / 170.0)
    c = mix(GRASS_DARK, GRASS, t)
    # Small woods on hills.
    for cx, cy, r in ((160, 620, 70), (980, 160, 80), (1080, 700, 60), (300, 140, 50)):
        if (x - cx) ** 2 + (y - cy) ** 2 < r * r and (x // 9 + y // 9) % 3 != 0:
            c = mix(c, (40, 90, 40), 0.7)
    return c + (255,)


def region(done):
    """A 240 x 160 patch of fields; completed: ripe wheat and three houses."""
    def pixel(x, y):
        inside = (x - 120) ** 2 / 120.0 ** 2 + (y - 80) ** 2 / 80.0 ** 2
        if inside > 1:
            return (0, 0, 0, 0)
        alpha = 255 if inside < 0.85 else int(255 * (1 - inside) / 0.15)
        stripe = (x + y // 2) // 12 % 2
        c = mix(WHEAT, (200, 160, 70), stripe * 0.5) if done else mix(FIELD, (120, 90, 50), stripe * 0.6)
        if done:
            for hx, hy in ((70, 60), (120, 90), (170, 55)):
                if hx - 14 <= x < hx + 14 and hy <= y < hy + 18:
                    c = WALL
                if hy - 14 <= y < hy and abs(x - hx) <= (y - (hy - 14)) + 2:
                    c = ROOF
        return c + (alpha,)
    return pixel


def haze(x, y):
    t = 0.5 + 0.5 * math.sin(x / 37.0) * math.sin(y / 53.0)
    return (200, 205, 215, int(150 + 40 * t))


def stake(cell, size, body, top):
    """Button strip cell: normal, over (lighter), down (darker), frozen (grey)."""
    def pixel(x, y):
        cx = size / 2.0
        r = size / 2.0 - 2
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cx)
        if d > r:
            return (0, 0, 0, 0)
        c = mix(top, body, d / r)
        if d > r - 3:
            c = INK
        if cell == 1:
            c = mix(c, (255, 255, 255), 0.35)
        elif cell == 2:
            c = mix(c, (0, 0, 0), 0.3)
        elif cell == 3:
            g = sum(c) / 3
            c = (g, g, g)
        return c + (255,)
    return pixel


def strip(cells, size, make):
    pixels = [make(i) for i in range(cells)]
    return lambda x, y: pixels[x // size](x % size, y)


def shadow(x, y):
    d = ((x - 24) / 24.0) ** 2 + ((y - 8) / 8.0) ** 2
    return (0, 0, 0, int(120 * (1 - d))) if d < 1 else (0, 0, 0, 0)


def flag(frame):
    """A pennant on a pole waving in four frames (24 x 24 cells)."""
    def pixel(x, y):
        if 3 <= x < 5 and 2 <= y < 23:
            return INK + (255,)
        wave = 2 * math.sin((x / 4.0) + frame * math.pi / 2)
        if 5 <= x < 21 and 3 + wave <= y < 12 + wave - (x - 5) * 0.3:
            return (230, 60, 50, 255)
        return (0, 0, 0, 0)
    return pixel


HERO_W, HERO_H = 32, 48


def hero(x, y):
    col, row = x // HERO_W, y // HERO_H
    px, py = x % HERO_W + 0.5, y % HERO_H + 0.5
    angle = row * math.pi / 4  # counter-clockwise on the screen from the right
    dx, dy = math.cos(angle), -math.sin(angle)
    step = (0, 1, 0, -1)[col] * 3
    # Legs.
    for side in (-1, 1):
        lx = 16 + side * 5 + dx * step * side
        if abs(px - lx) < 2.5 and 34 <= py < 46:
            return (60, 50, 90, 255)
    # Coat and head.
    if ((px - 16) / 9.0) ** 2 + ((py - 27) / 11.0) ** 2 < 1:
        return (40, 90, 160, 255)
    if math.hypot(px - 16, py - 11) < 7:
        # The face looks the way the hero walks.
        if math.hypot(px - (16 + dx * 4), py - (11 + dy * 3)) < 2.2:
            return (40, 30, 20, 255)
        return (235, 195, 160, 255)
    if math.hypot(px - 16, py - 5) < 8 and py < 7:
        return (120, 70, 30, 255)  # hat
    return (0, 0, 0, 0)


def arrow(direction):
    def pixel(x, y):
        u, v = x - 16 + 0.5, y - 16 + 0.5
        for _ in range(direction):  # turn the left-pointing arrow
            u, v = -v, u
        if -12 <= u <= 12 and abs(v) <= (u + 12) * 0.6:
            return (250, 240, 200, 230)
        return (0, 0, 0, 0)
    return pixel


def item_icon(item):
    hue = (item * 47) % 360
    base = tuple(int(128 + 110 * math.cos(math.radians(hue + k * 120))) for k in range(3))

    def pixel(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        if item in (0, 2):  # logs and planks: bars
            if 4 <= x < 28 and (y // 6) % 2 == 0 and 4 <= y < 28:
                return base + (255,)
            return (0, 0, 0, 0)
        if item == 1:  # stone: a lump
            return (base + (255,)) if ((x - 16) / 13.0) ** 2 + ((y - 18) / 10.0) ** 2 < 1 else (0, 0, 0, 0)
        if d > 13:
            return (0, 0, 0, 0)
        c = mix(base, (255, 255, 255), (13 - d) / 26)
        return (INK + (255,)) if d > 11.5 else (c + (255,))
    return pixel


def main():
    out = "data/images/map/"
    write_png(out + "world.png", MAP_W, MAP_H, world)
    write_png(out + "region.png", 240, 160, region(False))
    write_png(out + "region_done.png", 240, 160, region(True))
    write_png(out + "haze.png", 560, 900, haze)
    write_png(out + "point.png", 4 * 40, 40, strip(4, 40, lambda i: stake(i, 40, (140, 90, 40), (230, 190, 120))))
    write_png(out + "centre.png", 4 * 56, 56, strip(4, 56, lambda i: stake(i, 56, (90, 90, 110), (220, 220, 240))))
    write_png(out + "point_under.png", 48, 16, shadow)
    write_png(out + "point_over.png", 4 * 24, 24, strip(4, 24, flag))
    write_png(out + "hero.png", 4 * HERO_W, 8 * HERO_H, hero)
    for i, name in enumerate(("left", "up", "right", "down")):
        write_png(out + "arrow_%s.png" % name, 32, 32, arrow(i))
    for item in (0, 1, 2, 7, 14, 15, 16, 17, 18, 19, 20):
        write_png("data/images/items/item%02d.png" % item, 32, 32, item_icon(item))


if __name__ == "__main__":
    main()
