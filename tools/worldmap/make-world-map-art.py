#!/usr/bin/env python3
"""Draws the pictures of the sample world map: the map itself (two regions
on either side of a winding river), each region's picture before and after
it is completed, the haze over a region not yet open, a point button per kind
of game (a wooden token whose face shows the game: three pieces in a row for
match-3, a magnifying glass for hidden objects, letter tiles for words, a
jigsaw piece, the scales and a star for the bonus board) with the same token
as the icon of the point's tip, the region-centre buttons with the points'
under- and over-layers, the hero's sheet (eight directions, four walk
frames), the scroll arrows and the icons of every item: timber, stone,
planks, beams, cut stone and coins drawn here, the bonus items as the
board's own special pieces (tools/board/make-board-art.py, run first).

Everything is our own: shapes computed pixel by pixel or laid on the canvas
of tools/paint.py, written as PNG. Run from the repository root:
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
_spec = importlib.util.spec_from_file_location("paint", os.path.join(HERE, "..", "paint.py"))
paint = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(paint)
shade = paint.shade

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


# The points of gamedata/data/screens/MapMenu.xml (the middle of each
# button) and the middles of the two regions' fields: the footpaths run
# between them, so that the map shows which way the hero walks.
POINTS = {"centre1": (270, 380), "m3": (130, 150), "ispy": (450, 170), "words": (110, 580),
          "puzzle": (460, 640), "scales": (290, 780), "bonus": (520, 440),
          "centre2": (940, 460), "m3east": (1030, 220)}
PATHS = (("centre1", "m3", 40), ("centre1", "ispy", -50), ("centre1", "words", 45),
         ("centre1", "puzzle", -40), ("puzzle", "scales", 35), ("centre1", "bonus", 30),
         ("bonus", "centre2", -60), ("centre2", "m3east", 40))
# Woods of the map (centre and radius) and where the bridge crosses.
WOODS = ((160, 640, 80), (990, 150, 95), (1090, 720, 75), (300, 130, 55), (620, 860, 60), (40, 330, 60))
EARTH = (176, 146, 98)


def _bezier(a, b, bend, steps=120):
    """Points along a gentle curve from a to b bowed `bend` pixels sideways."""
    (ax, ay), (bx, by) = a, b
    mx, my = (ax + bx) / 2.0, (ay + by) / 2.0
    length = math.hypot(bx - ax, by - ay) or 1.0
    cx, cy = mx - (by - ay) / length * bend, my + (bx - ax) / length * bend
    out = []
    for i in range(steps + 1):
        t = i / float(steps)
        out.append(((1 - t) ** 2 * ax + 2 * (1 - t) * t * cx + t * t * bx,
                    (1 - t) ** 2 * ay + 2 * (1 - t) * t * cy + t * t * by))
    return out


def _trees():
    """The trees of the woods and a few alone in the meadows, as
    (x, y, radius, tint), never on a point, a path, a field or the water."""
    keep_clear = [(x, y, 34) for x, y in POINTS.values()]
    keep_clear += [(270, 380, 140), (940, 460, 140)]
    path_points = [p for a, b, bend in PATHS for p in _bezier(POINTS[a], POINTS[b], bend, 40)]

    def clear(x, y, r):
        if abs(x - river_x(y)) < 46 + r:
            return False
        if any((x - px) ** 2 + (y - py) ** 2 < (pr + r) ** 2 for px, py, pr in keep_clear):
            return False
        return all((x - px) ** 2 + (y - py) ** 2 > (r + 12) ** 2 for px, py in path_points)

    trees = []
    for n, (cx, cy, r) in enumerate(WOODS):
        step = 15
        for j in range(-r // step - 1, r // step + 2):
            for i in range(-r // step - 1, r // step + 2):
                x = cx + i * step + (paint.scatter(i, j, n) - 0.5) * 12
                y = cy + j * step + (paint.scatter(j, i, n + 7) - 0.5) * 10
                edge = math.hypot(x - cx, y - cy) / r
                if edge > 1.0 or paint.scatter(i, j, n + 20) < (edge - 0.6) * 1.8:
                    continue
                size = 9 + 5 * paint.scatter(i, j, n + 40)
                if clear(x, y, size):
                    trees.append((x, y, size, paint.scatter(i, j, n + 60)))
    for k in range(70):
        x, y = 30 + paint.scatter(k, 1, 91) * (MAP_W - 60), 30 + paint.scatter(k, 2, 91) * (MAP_H - 60)
        size = 8 + 5 * paint.scatter(k, 3, 91)
        if clear(x, y, size + 6):
            trees.append((x, y, size, paint.scatter(k, 4, 91)))
    trees.sort(key=lambda t: t[1])
    return trees


def world_picture():
    """The map: meadows of light and dark grass, the river between sandy
    banks with a wooden bridge, footpaths from each region's field to its
    points and woods of round crowns, each with its shadow."""
    big, small, fine = paint.grain(11), paint.grain(12), paint.grain(13)
    px = [None] * (MAP_W * MAP_H)
    for y in range(MAP_H):
        rx = river_x(y)
        for x in range(MAP_W):
            t = 0.25 + 0.5 * big(x / 170.0, y / 170.0) + 0.3 * (small(x / 45.0, y / 45.0) - 0.5)
            c = mix(GRASS_DARK, GRASS, t)
            c = shade(c, 0.94 + 0.12 * fine(x / 3.0, y / 3.0))
            d = abs(x - rx)
            if d < 28:
                deep = (28 - d) / 28.0
                c = mix((70, 135, 185), (40, 92, 150), deep)
                c = shade(c, 0.95 + 0.12 * small(x / 14.0, y / 60.0))
            elif d < 36:
                c = mix(SAND, (170, 150, 100), (d - 28) / 8.0)
            px[y * MAP_W + x] = list(c)

    def stamp(cx, cy, r, colour_at):
        for y in range(max(0, int(cy - r - 1)), min(MAP_H, int(cy + r + 2))):
            for x in range(max(0, int(cx - r - 1)), min(MAP_W, int(cx + r + 2))):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = paint.clamp(r + 0.5 - d)
                if cover > 0:
                    c = colour_at(x + 0.5, y + 0.5, d / r)
                    if c is None:
                        continue
                    p = px[y * MAP_W + x]
                    a = cover * (c[3] if len(c) > 3 else 1.0)
                    for i in range(3):
                        p[i] = p[i] + (c[i] - p[i]) * a

    # Footpaths: trodden earth with darker edges, over the meadow.
    for a, b, bend in PATHS:
        for x, y in _bezier(POINTS[a], POINTS[b], bend):
            if abs(x - river_x(y)) < 36:
                continue
            stamp(x, y, 8, lambda u, v, d: shade(EARTH, 0.78) + (0.6,))
        for x, y in _bezier(POINTS[a], POINTS[b], bend):
            if abs(x - river_x(y)) < 36:
                continue
            stamp(x, y, 6, lambda u, v, d: shade(EARTH, 0.95 + 0.1 * fine(u / 2.0, v / 2.0)))
    # The bridge where the path to the east bank crosses the water.
    path = _bezier(POINTS["bonus"], POINTS["centre2"], -60, 400)
    cross = min(path, key=lambda p: abs(p[0] - river_x(p[1])))
    bx, by = cross
    for y in range(int(by - 11), int(by + 12)):
        for x in range(int(river_x(y) - 42), int(river_x(y) + 43)):
            p = px[y * MAP_W + x]
            plank = (x // 6) % 2
            c = shade((150, 104, 62), 0.85 + 0.15 * plank)
            if abs(y - by) > 8:
                c = (92, 62, 36)
            if x % 6 == 0:
                c = shade(c, 0.75)
            p[:] = list(c)
    # Trees: a soft shadow down and right, a dark rim, a crown lit from the
    # upper left with a few lighter leaves.
    trees = _trees()
    for x, y, r, tint in trees:
        stamp(x + r * 0.35, y + r * 0.45, r * 1.05, lambda u, v, d: (30, 50, 25, 0.45))
    for n, (x, y, r, tint) in enumerate(trees):
        leaf = mix((46, 98, 44), (70, 126, 52), tint)

        def crown(u, v, d, x=x, y=y, r=r, leaf=leaf, n=n):
            if d > 0.88:
                return shade(leaf, 0.55)
            light = ((x - r * 0.35 - u) ** 2 + (y - r * 0.4 - v) ** 2) ** 0.5 / (r * 1.3)
            c = mix(shade(leaf, 1.3), shade(leaf, 0.7), light)
            return shade(c, 0.9 + 0.2 * fine(u / 2.5 + n, v / 2.5))
        stamp(x, y, r, crown)
    return lambda x, y: tuple(int(round(v)) for v in px[y * MAP_W + x]) + (255,)


def region(done):
    """A 240 x 160 field: ploughed furrows of brown earth; completed, ripe
    wheat round three cottages."""
    soil = paint.grain(21)
    c = paint.Canvas(240, 160, 2)

    def field(x, y):
        furrow = 0.5 + 0.5 * math.sin((x * 0.8 + y * 0.45) / 3.2)
        if done:
            base = mix((226, 196, 96), (196, 156, 66), furrow * 0.8)
        else:
            base = mix((150, 108, 62), (112, 80, 46), furrow)
        return shade(base, 0.9 + 0.2 * soil(x / 4.0, y / 4.0)) + (255,)
    c.ellipse(120, 80, 119, 79, shade((110, 84, 44) if not done else (170, 140, 70), 0.8) + (255,))
    c.ellipse(120, 80, 115, 75, field)
    if done:
        for hx, hy in ((70, 62), (124, 96), (176, 58)):
            c.ellipse(hx + 4, hy + 20, 22, 6, (60, 50, 30, 110))
            c.rect(hx - 16, hy, hx + 16, hy + 20, WALL)
            c.rect(hx - 16, hy, hx - 12, hy + 20, shade(WALL, 0.85))
            c.poly([(hx - 20, hy + 1), (hx, hy - 16), (hx + 20, hy + 1)], ROOF)
            c.poly([(hx, hy - 16), (hx + 20, hy + 1), (hx + 12, hy + 1)], shade(ROOF, 0.8))
            c.rect(hx - 4, hy + 8, hx + 3, hy + 20, (100, 62, 36))
            c.rect(hx + 7, hy + 5, hx + 13, hy + 11, (250, 224, 140))
    return c.pixel_function()


_cloud = paint.grain(31)


def haze(x, y):
    """Clouds over a region not yet open: soft, thicker away from its
    western edge, which fades into the map."""
    cloud = _cloud
    t = 0.6 * cloud(x / 90.0, y / 90.0) + 0.4 * cloud(x / 30.0 + 50, y / 30.0)
    edge = paint.clamp(x / 90.0)
    c = mix((196, 202, 214), (248, 248, 252), t)
    return tuple(int(v) for v in c) + (int(edge * (170 + 70 * t)),)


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


# ------------------------------------------------------------------ item icons
# Drawn at three times their size on the painter's canvas, then scaled to
# 32 x 32 and given a thin dark outline, so that each reads on the bars and
# panels it sits on.

BARK = (105, 68, 38)
WOOD = (224, 186, 130)
WOOD_RING = (186, 140, 90)
PLANK = (226, 184, 118)
BEAM = (176, 118, 64)
STONE = (150, 150, 156)
CUT = (204, 200, 190)
GOLD = (236, 186, 56)
OUTLINE_INK = (45, 30, 18)


def timber(c):
    """Three logs stacked, seen from their cut ends."""
    for cx, cy in ((30, 64), (68, 64), (49, 33)):
        c.poly([(cx - 6, cy - 19), (cx + 14, cy - 28), (cx + 30, cy - 8), (cx + 10, cy + 18)], shade(BARK, 0.8))
        c.circle(cx, cy, 20, BARK)
        c.circle(cx, cy, 16, WOOD)
        c.ring(cx, cy, 10, 2.2, WOOD_RING)
        c.ring(cx, cy, 4.5, 2.0, WOOD_RING)
        c.line([(cx + 2, cy - 2), (cx + 12, cy - 9)], 1.8, shade(WOOD_RING, 0.8))


def stone(c):
    """A rough boulder lit from the upper left, and a pebble."""
    body = [(14, 70), (10, 50), (22, 28), (44, 16), (66, 20), (84, 38), (88, 62), (76, 80), (40, 84)]
    c.poly(body, STONE)
    c.poly([(22, 28), (44, 16), (66, 20), (58, 40), (30, 46), (10, 50)], shade(STONE, 1.35))
    c.poly([(84, 38), (88, 62), (76, 80), (56, 70), (62, 46)], shade(STONE, 0.72))
    c.line([(30, 46), (58, 40), (62, 46)], 2.0, shade(STONE, 0.6))
    c.line([(40, 60), (50, 72)], 1.8, shade(STONE, 0.6))
    c.ellipse(80, 84, 9, 6, shade(STONE, 0.9))


def planks(c):
    """Three boards stacked crosswise."""
    for i in range(3):
        y = 62 - i * 17
        top = [(8, y), (62, y - 22), (88, y - 10), (34, y + 12)]
        c.poly(top, PLANK if i % 2 == 0 else shade(PLANK, 1.12))
        c.poly([(8, y), (34, y + 12), (34, y + 20), (8, y + 8)], shade(PLANK, 0.72))
        c.poly([(34, y + 12), (88, y - 10), (88, y - 2), (34, y + 20)], shade(PLANK, 0.58))
        for t in (0.35, 0.7):
            c.line([(8 + 26 * t + 4, y + 12 * t - 1), (62 + 26 * t - 4, y - 22 + 12 * t + 1)], 1.2, shade(PLANK, 0.8))


def beams(c):
    """Two squared beams side by side, their ends showing the grain."""
    for ox, oy in ((0, 14), (20, -6)):
        c.poly([(12 + ox, 58 + oy), (58 + ox, 12 + oy), (72 + ox, 22 + oy), (26 + ox, 68 + oy)], shade(BEAM, 1.15))
        c.poly([(26 + ox, 68 + oy), (72 + ox, 22 + oy), (72 + ox, 40 + oy), (26 + ox, 86 + oy)], shade(BEAM, 0.7))
        c.poly([(12 + ox, 58 + oy), (26 + ox, 68 + oy), (26 + ox, 86 + oy), (12 + ox, 76 + oy)], WOOD)
        c.ring(19 + ox, 72 + oy, 4, 1.6, WOOD_RING)


def cut_stone(c):
    """Three dressed blocks, two below and one on top, each edged by its joint."""
    joint = shade(CUT, 0.55)
    for x, y in ((6, 54), (46, 54), (26, 24)):
        c.poly([(x - 1, y + 1), (x + 10, y - 9), (x + 52, y - 9), (x + 52, y + 22), (x + 41, y + 32), (x - 1, y + 32)],
               joint)
        c.poly([(x + 1, y), (x + 11, y - 7), (x + 50, y - 7), (x + 40, y)], shade(CUT, 1.15))
        c.poly([(x + 41, y + 1), (x + 50, y - 6), (x + 50, y + 21), (x + 41, y + 29)], shade(CUT, 0.72))
        c.rect(x + 1, y + 1, x + 40, y + 30, CUT)
        for k in range(3):
            c.line([(x + 8 + 11 * k, y + 7), (x + 11 + 11 * k, y + 23)], 1.2, shade(CUT, 0.84))


def coins_icon(c):
    """A stack of gold coins with one standing before it."""
    for i in range(5):
        y = 76 - i * 9
        c.ellipse(58, y + 4, 28, 10, shade(GOLD, 0.6))
        c.ellipse(58, y, 28, 10, GOLD if i % 2 else shade(GOLD, 1.1))
    c.circle(30, 58, 24, shade(GOLD, 0.65))
    c.circle(30, 58, 20, GOLD)
    c.circle(30, 58, 14, shade(GOLD, 1.2))
    star = [(30 + (10 if k % 2 == 0 else 4.5) * math.cos(math.pi / 2 + k * math.pi / 5),
             58 - (10 if k % 2 == 0 else 4.5) * math.sin(math.pi / 2 + k * math.pi / 5)) for k in range(10)]
    c.poly(star, shade(GOLD, 0.7))


RESOURCE_ICONS = {0: timber, 1: stone, 2: planks, 3: beams, 4: cut_stone, 7: coins_icon}
# The bonus items are the board's own special pieces (tools/board/make-board-art.py).
BONUS_PIECES = {14: "hint", 15: "pick", 16: "bomb", 17: "lightning", 18: "napalm", 19: "colorbomb",
                20: "chainlightning"}


def item_icon(item):
    if item in BONUS_PIECES:
        return paint.read_png("data/images/mach3/%s.png" % BONUS_PIECES[item]).scaled(32, 32)
    big = paint.Canvas(96, 96, samples=3)
    RESOURCE_ICONS[item](big)
    icon = big.scaled(32, 32)
    icon.outline(OUTLINE_INK)
    return icon


# ------------------------------------------------------------------ map points
# A round wooden token per kind of game, its face showing the game: three
# pieces in a row (match-3), a magnifying glass (hidden objects), letter
# tiles (words), a jigsaw piece, the scales, and a star (the bonus board).
# Drawn at three times the size, then scaled.

POINT_FACES = {"mach3": (70, 150, 160), "ispy": (60, 95, 150), "words": (236, 214, 160),
               "puzzle": (96, 150, 80), "balance": (200, 160, 90), "bonus": (110, 60, 140)}


def letter(c, x, y, size, strokes, colour):
    c.line([(x + u * size, y + v * size) for u, v in strokes[0]], size * 0.16, colour)
    for extra in strokes[1:]:
        c.line([(x + u * size, y + v * size) for u, v in extra], size * 0.16, colour)


def emblem(c, kind, cx, cy, s):
    """The game's sign on a token of radius s around (cx, cy)."""
    if kind == "mach3":
        r = s * 0.33
        c.circle(cx - s * 0.62, cy, r, (215, 60, 50))
        c.circle(cx - s * 0.72, cy - r * 0.35, r * 0.3, (255, 200, 190))
        c.circle(cx, cy + r * 0.25, r * 0.85, (60, 110, 225))
        c.poly([(cx - r * 0.78, cy + r * 0.05), (cx, cy - r * 1.15), (cx + r * 0.78, cy + r * 0.05)], (60, 110, 225))
        c.circle(cx - r * 0.3, cy + r * 0.1, r * 0.25, (200, 220, 255))
        c.poly([(cx + s * 0.3, cy + r), (cx + s * 0.62, cy - r * 1.1), (cx + s * 0.94, cy + r)], (245, 205, 40))
    elif kind == "ispy":
        c.line([(cx + s * 0.12, cy + s * 0.12), (cx + s * 0.55, cy + s * 0.55)], s * 0.2, (90, 55, 30))
        c.circle(cx - s * 0.15, cy - s * 0.15, s * 0.45, (60, 60, 70))
        c.circle(cx - s * 0.15, cy - s * 0.15, s * 0.34, (190, 225, 245))
        c.circle(cx - s * 0.27, cy - s * 0.27, s * 0.1, (255, 255, 255))
    elif kind == "words":
        for (tx, ty), strokes in (((cx - s * 0.66, cy - s * 0.5), [[(0.2, 0.82), (0.5, 0.18), (0.8, 0.82)],
                                                                    [(0.32, 0.58), (0.68, 0.58)]]),
                                  ((cx - s * 0.02, cy - s * 0.3), [[(0.22, 0.2), (0.78, 0.2), (0.22, 0.8),
                                                                    (0.78, 0.8)]])):
            c.round_rect(tx, ty, tx + s * 0.68, ty + s * 0.68, s * 0.1, (120, 80, 40))
            c.round_rect(tx + s * 0.05, ty + s * 0.05, tx + s * 0.63, ty + s * 0.63, s * 0.08, (250, 240, 215))
            letter(c, tx + s * 0.05, ty + s * 0.05, s * 0.58, strokes, (110, 50, 30))
    elif kind == "puzzle":
        k = s * 0.5
        piece = (240, 205, 95)
        hollow = POINT_FACES["puzzle"]
        c.rect(cx - k, cy - k * 0.8, cx + k * 0.8, cy + k, piece)
        c.circle(cx - k * 0.1, cy - k * 0.8, k * 0.36, piece)
        c.circle(cx + k * 0.8, cy + k * 0.1, k * 0.36, piece)
        c.circle(cx - k, cy + k * 0.1, k * 0.3, hollow)
        c.circle(cx - k * 0.1, cy + k, k * 0.3, hollow)
    elif kind == "balance":
        brass = (250, 215, 110)
        dark = (120, 80, 30)
        c.rect(cx - s * 0.06, cy - s * 0.5, cx + s * 0.06, cy + s * 0.5, dark)
        c.rect(cx - s * 0.3, cy + s * 0.45, cx + s * 0.3, cy + s * 0.58, dark)
        c.line([(cx - s * 0.62, cy - s * 0.38), (cx + s * 0.62, cy - s * 0.38)], s * 0.09, dark)
        for side in (-1, 1):
            px = cx + side * s * 0.5
            c.line([(px, cy - s * 0.38), (px - s * 0.2, cy + s * 0.1)], s * 0.04, dark)
            c.line([(px, cy - s * 0.38), (px + s * 0.2, cy + s * 0.1)], s * 0.04, dark)
            c.shape(lambda x, y, px=px: y >= cy + s * 0.08 and ((x - px) / (s * 0.26)) ** 2
                    + ((y - cy - s * 0.08) / (s * 0.16)) ** 2 <= 1,
                    (px - s * 0.3, cy + s * 0.05, px + s * 0.3, cy + s * 0.3), brass)
        c.circle(cx, cy - s * 0.45, s * 0.1, brass)
    elif kind == "bonus":
        star = [(cx + (s * 0.62 if k % 2 == 0 else s * 0.26) * math.cos(-math.pi / 2 + k * math.pi / 5),
                 cy + s * 0.04 + (s * 0.62 if k % 2 == 0 else s * 0.26) * math.sin(-math.pi / 2 + k * math.pi / 5))
                for k in range(10)]
        c.poly(star, (250, 210, 60))
        c.circle(cx - s * 0.1, cy - s * 0.08, s * 0.08, (255, 250, 210))
        for sx, sy in ((0.6, -0.55), (-0.62, 0.45)):
            c.line([(cx + s * sx - s * 0.1, cy + s * sy), (cx + s * sx + s * 0.1, cy + s * sy)], s * 0.05, (255, 250, 210))
            c.line([(cx + s * sx, cy + s * sy - s * 0.1), (cx + s * sx, cy + s * sy + s * 0.1)], s * 0.05, (255, 250, 210))


def token(kind, size):
    big = paint.Canvas(size * 3, size * 3, samples=3)
    r = size * 1.5 - 3
    mid = size * 1.5
    big.circle(mid, mid, r, INK)
    big.circle(mid, mid, r - 3, (150, 100, 50))
    big.ring(mid, mid, r - 8, 2, (120, 78, 38))
    face = POINT_FACES[kind]
    big.circle(mid, mid, r - 12, lambda x, y: mix(shade(face, 1.25), shade(face, 0.85),
                                                   ((x - mid) + (y - mid)) / (4 * r) + 0.5))
    emblem(big, kind, mid, mid + 1, r - 16)
    return big.scaled(size, size)


def point_strip(kind, size=40):
    """Button cels: normal, under the pointer (lighter), pressed (darker,
    a pixel lower), frozen (grey)."""
    face = token(kind, size)
    over = face.mapped(lambda r, g, b, a: shade((r, g, b), 1.25) + (a,))
    down = paint.Canvas(size, size)
    down.paste(face.mapped(lambda r, g, b, a: shade((r, g, b), 0.75) + (a,)), 0, 1)
    grey = face.mapped(lambda r, g, b, a: ((r + g + b) / 3,) * 3 + (a,))
    return [face, over, down, grey]


POINT_KINDS = ("mach3", "ispy", "words", "puzzle", "balance", "bonus")


def main():
    out = "data/images/map/"
    write_png(out + "world.png", MAP_W, MAP_H, world_picture())
    write_png(out + "region.png", 240, 160, region(False))
    write_png(out + "region_done.png", 240, 160, region(True))
    write_png(out + "haze.png", 560, 900, haze)
    write_png(out + "centre.png", 4 * 56, 56, strip(4, 56, lambda i: stake(i, 56, (90, 90, 110), (220, 220, 240))))
    write_png(out + "point_under.png", 48, 16, shadow)
    write_png(out + "point_over.png", 4 * 24, 24, strip(4, 24, flag))
    write_png(out + "hero.png", 4 * HERO_W, 8 * HERO_H, hero)
    for i, name in enumerate(("left", "up", "right", "down")):
        write_png(out + "arrow_%s.png" % name, 32, 32, arrow(i))
    for kind in POINT_KINDS:
        paint.strip(out + "point_%s.png" % kind, point_strip(kind))
        token(kind, 32).write(out + "kind_%s.png" % kind)
    for item in (0, 1, 2, 3, 4, 7, 14, 15, 16, 17, 18, 19, 20):
        item_icon(item).write("data/images/items/item%02d.png" % item)


if __name__ == "__main__":
    main()
