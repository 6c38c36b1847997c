#!/usr/bin/env python3
"""Draws the sample town and writes its scene.

Everything here is our own: flat houses of walls, roofs, doors and windows
computed pixel by pixel, written as PNG through the writer of
tools/scenes/make-scene-art.py. Run from the repository root:
    python3 tools/town/make-town-art.py
It reads gamedata/data/xml/town.xml and draws every building slot the table
names at every level it has:
  - data/images/town/building<N>_<L>.png   strip of three cells: 0 shadow,
    1 the building (its opaque pixels are the click area), 2 highlighted;
  - data/images/town/button<N>_<L>.png     the building button, five states;
  - data/images/town/action.png            the build and upgrade button, five states;
  - data/images/town/icon<N>.png           one cell per level (the dialogs);
  - the ground, scaffolding, smoke, decorations, flag, the tip frame and the
    cost tip's darker one (the items' icons are
    tools/worldmap/make-world-map-art.py's; the dialogs' panels, buttons and
    scroll-bar pieces tools/ui/make-ui-art.py's);
and the scene data/scenes/town.xml (buildings "building<N>" with
"build<N>-<L>", "produce<N>-<L>" and "base<N>-<L>", decorations "decor<D>").
"""
import importlib.util
import math
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png
_spec = importlib.util.spec_from_file_location("paint", os.path.join(HERE, "..", "paint.py"))
paint = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(paint)
shade = paint.shade
mix = paint.mix

DATA = os.path.join(ROOT, "gamedata", "data")
IMAGES = os.path.join(DATA, "images", "town")

CELL_W, CELL_H = 120, 100
# Where each slot stands in the picture (the centre of its cell) and its colours.
SLOT_PLACES = {0: (130, 250), 1: (330, 170), 2: (540, 220), 3: (250, 330), 4: (430, 320),
               5: (620, 340), 6: (110, 120), 7: (520, 90), 8: (700, 130)}
ROOF = (150, 60, 45)
THATCH = (206, 170, 92)
TIMBER = (112, 74, 42)
PLASTER = (232, 214, 170)
BOARDS = (168, 116, 66)
STONE = (166, 162, 152)
SLATE = (92, 98, 116)
DOOR = (90, 55, 30)
WINDOW = (250, 230, 140)
AWNING = ((200, 62, 50), (244, 236, 218))
INK = (60, 40, 25)
OUTLINE = (255, 220, 90)
GROUND_Y = 96


# ------------------------------------------------------------------ the buildings
# Each building and each of its levels is its own picture, drawn on the
# painter's canvas (tools/paint.py) in a CELL_W x CELL_H cell standing on the
# line GROUND_Y: the cottage grows from a thatched cottage into a tiled
# two-storey house, the woodshop from an open shed with a sawhorse into a
# sawmill with its water wheel, the stoneyard from a crane over a heap of
# stone into a mason's workshop, the trading post from a market stall into a
# trading house.

def roof(c, x0, x1, eave, peak, colour, rows=True):
    """A gable roof from x0 to x1 at the eave line, its ridge peak pixels up."""
    mid = (x0 + x1) / 2.0
    c.poly([(x0, eave), (mid, eave - peak), (x1, eave)], colour)
    if rows:
        for k in range(1, int(peak / 6)):
            y = eave - k * 6
            half = (x1 - x0) / 2.0 * (1 - k * 6 / peak)
            c.line([(mid - half + 2, y), (mid + half - 2, y)], 1.0, shade(colour, 0.75))
    c.line([(x0, eave), (mid, eave - peak), (x1, eave)], 1.6, shade(colour, 0.6))


def window(c, x, y, w=10, h=10, lit=WINDOW):
    c.rect(x - 1, y - 1, x + w + 1, y + h + 1, shade(TIMBER, 0.8))
    c.rect(x, y, x + w, y + h, lit)
    c.line([(x + w / 2.0, y), (x + w / 2.0, y + h)], 1.0, shade(TIMBER, 0.8))
    c.line([(x, y + h / 2.0), (x + w, y + h / 2.0)], 1.0, shade(TIMBER, 0.8))


def door(c, x, y, w=12, h=20, colour=DOOR):
    c.rect(x, y, x + w, GROUND_Y, colour)
    c.line([(x + w / 2.0, y + 2), (x + w / 2.0, GROUND_Y - 1)], 1.0, shade(colour, 0.7))
    c.circle(x + w - 3, y + h / 2.0 + 2, 1.2, (220, 190, 90))


def log_end(c, x, y, r):
    c.circle(x, y, r, TIMBER)
    c.circle(x, y, r - 1.5, (222, 186, 130))
    c.ring(x, y, r * 0.5, 0.8, (186, 140, 90))


def cottage(c, level):
    if level == 1:
        c.rect(30, 60, 90, GROUND_Y, PLASTER)
        for x in (30, 50, 70, 89):
            c.line([(x, 60), (x, GROUND_Y)], 2.0, TIMBER)
        c.line([(30, 61), (90, 61)], 2.0, TIMBER)
        c.line([(30, 78), (50, 62)], 1.6, TIMBER)
        door(c, 54, 74, 12, 22)
        window(c, 36, 68, 10, 10)
        window(c, 74, 68, 10, 10)
        roof(c, 22, 98, 62, 34, THATCH)
        c.rect(78, 26, 85, 44, shade(STONE, 0.85))
    else:
        c.rect(20, 44, 100, GROUND_Y, PLASTER)
        for x in (20, 40, 60, 80, 99):
            c.line([(x, 44), (x, GROUND_Y)], 2.0, TIMBER)
        for y in (45, 70):
            c.line([(20, y), (100, y)], 2.0, TIMBER)
        door(c, 54, 74, 12, 22)
        for x in (26, 46, 66, 86):
            window(c, x - 1, 52, 10, 10)
        for x in (26, 86):
            window(c, x - 1, 76, 10, 10)
            c.rect(x - 3, 87, x + 11, 90, (130, 85, 45))
            for k in range(4):
                c.circle(x - 1 + 4 * k, 86, 2, ((220, 70, 80), (250, 210, 70))[k % 2])
        c.rect(80, 8, 88, 30, shade(STONE, 0.85))
        c.rect(79, 6, 89, 9, shade(STONE, 0.65))
        roof(c, 12, 108, 46, 34, ROOF)


def woodshop(c, level):
    if level == 1:
        # An open shed: a plank roof on four posts, a sawhorse with a log
        # under it and a pile of logs beside it.
        c.poly([(20, 52), (100, 52), (100, GROUND_Y), (20, GROUND_Y)], shade(BOARDS, 0.45))
        for x in (20, 98):
            c.rect(x, 46, x + 4, GROUND_Y, TIMBER)
        c.poly([(12, 52), (60, 30), (108, 52), (108, 56), (12, 56)], BOARDS)
        for k in (-2, -1, 1, 2):
            c.line([(60 + k * 16, 32 + abs(k) * 7), (60 + k * 24, 55)], 1.0, shade(BOARDS, 0.7))
        c.line([(12, 52), (60, 30), (108, 52)], 1.6, shade(BOARDS, 0.6))
        c.line([(34, GROUND_Y), (42, 78), (50, GROUND_Y)], 2.0, TIMBER)
        c.line([(60, GROUND_Y), (68, 78), (76, GROUND_Y)], 2.0, TIMBER)
        c.round_rect(30, 72, 82, 80, 4, (150, 100, 55))
        log_end(c, 82, 76, 4.5)
        c.line([(54, 64), (60, 80)], 1.4, (200, 200, 210))
        for x, y in ((88, 90), (98, 90), (93, 82)):
            log_end(c, x, y, 5.5)
    else:
        # A sawmill of boards with a water wheel and a stack of planks.
        c.circle(24, 72, 22, shade(TIMBER, 0.9))
        for k in range(8):
            a = k * math.pi / 4
            c.line([(24, 72), (24 + 20 * math.cos(a), 72 + 20 * math.sin(a))], 2.0, TIMBER)
        c.ring(24, 72, 19, 3.0, (140, 95, 55))
        c.rect(36, 40, 104, GROUND_Y, BOARDS)
        for x in range(40, 104, 8):
            c.line([(x, 41), (x, GROUND_Y)], 1.0, shade(BOARDS, 0.75))
        roof(c, 30, 110, 42, 28, ROOF)
        c.rect(52, 64, 82, GROUND_Y, shade(BOARDS, 0.4))
        c.circle(67, 80, 11, (190, 190, 200))
        for k in range(16):
            a = k * math.pi / 8
            c.poly([(67 + 11 * math.cos(a), 80 + 11 * math.sin(a)),
                    (67 + 14 * math.cos(a + 0.1), 80 + 14 * math.sin(a + 0.1)),
                    (67 + 11 * math.cos(a + 0.3), 80 + 11 * math.sin(a + 0.3))], (190, 190, 200))
        c.circle(67, 80, 3, (110, 110, 120))
        window(c, 88, 50, 10, 10)
        for k in range(4):
            y = GROUND_Y - 4 - k * 4
            c.rect(84 + k, y, 112 - k, y + 4, (226, 184, 118) if k % 2 == 0 else (206, 164, 100))


def stoneyard(c, level):
    if level == 1:
        # A crane of beams over a heap of stone and a dressed block.
        c.line([(30, GROUND_Y), (48, 22)], 3.0, TIMBER)
        c.line([(66, GROUND_Y), (48, 22)], 3.0, TIMBER)
        c.line([(38, 64), (58, 64)], 2.0, TIMBER)
        c.line([(44, 28), (100, 34)], 3.0, TIMBER)
        c.line([(96, 34), (96, 62)], 1.0, (70, 60, 50))
        c.rect(88, 62, 104, 74, (204, 200, 190))
        c.line([(88, 62), (104, 62)], 1.0, shade((204, 200, 190), 0.6))
        for pts, f in (([(62, 96), (70, 78), (86, 74), (98, 84), (100, 96)], 1.0),
                       ([(76, 96), (84, 86), (96, 88), (104, 96)], 0.8),
                       ([(14, 96), (18, 86), (30, 84), (36, 96)], 0.9)):
            c.poly(pts, shade(STONE, f))
            c.poly(pts[:3] + [(pts[1][0] + 6, pts[2][1] + 8)], shade(STONE, f * 1.2))
        c.rect(40, 84, 58, 96, (204, 200, 190))
        c.line([(40, 84), (58, 84), (58, 96)], 1.0, shade((204, 200, 190), 0.6))
    else:
        # A mason's workshop of stone with an arched door and dressed blocks.
        c.rect(18, 44, 96, GROUND_Y, STONE)
        for row, y in enumerate(range(48, GROUND_Y, 8)):
            c.line([(18, y), (96, y)], 1.0, shade(STONE, 0.7))
            for x in range(18 + (row % 2) * 8, 96, 16):
                c.line([(x, y - 8), (x, y)], 1.0, shade(STONE, 0.7))
        c.rect(46, 70, 66, GROUND_Y, shade(DOOR, 0.9))
        c.circle(56, 70, 10, shade(DOOR, 0.9))
        window(c, 26, 56, 10, 12)
        window(c, 76, 56, 10, 12)
        roof(c, 10, 104, 46, 32, SLATE)
        for x, y in ((96, 84), (108, 84), (102, 72)):
            c.rect(x - 6, y, x + 6, y + 12, (214, 210, 200))
            c.line([(x - 6, y), (x + 6, y), (x + 6, y + 12)], 1.0, shade((214, 210, 200), 0.6))


def awning(c, x0, x1, top, bottom, stripes=8):
    w = (x1 - x0) / float(stripes)
    for k in range(stripes):
        c.poly([(x0 + k * w + 4, top), (x0 + (k + 1) * w + 4, top), (x0 + (k + 1) * w, bottom),
                (x0 + k * w, bottom)], AWNING[k % 2])
        c.circle(x0 + (k + 0.5) * w, bottom, w / 2.0, AWNING[k % 2])


def coin_sign(c, x, y, r):
    c.circle(x, y, r + 2, TIMBER)
    c.circle(x, y, r, (236, 186, 56))
    c.circle(x, y, r * 0.55, shade((236, 186, 56), 0.75))


def trading_post(c, level):
    if level == 1:
        # A market stall: a striped awning on posts over a counter of goods.
        for x in (22, 96):
            c.rect(x, 36, x + 3, GROUND_Y, TIMBER)
        c.rect(20, 70, 100, GROUND_Y, BOARDS)
        for x in range(24, 100, 10):
            c.line([(x, 71), (x, GROUND_Y)], 1.0, shade(BOARDS, 0.7))
        c.rect(18, 66, 102, 71, shade(BOARDS, 0.8))
        awning(c, 14, 104, 32, 46)
        c.ellipse(34, 61, 9, 6, (210, 190, 140))
        c.line([(28, 56), (40, 56)], 1.4, (150, 120, 80))
        c.rect(46, 54, 62, 66, (176, 122, 66))
        c.line([(46, 60), (62, 60)], 1.0, shade((176, 122, 66), 0.7))
        for k, (ax, ay) in enumerate(((70, 62), (76, 62), (82, 62), (73, 57), (79, 57))):
            c.circle(ax, ay, 3.2, ((210, 50, 40), (120, 180, 60))[k % 2])
        c.rect(88, 58, 96, 66, (150, 100, 55))
        coin_sign(c, 60, 20, 8)
        c.line([(60, 28), (60, 33)], 1.5, TIMBER)
    else:
        # A trading house with a hanging sign, an awning over its front and
        # barrels and crates by the door.
        c.rect(20, 30, 100, GROUND_Y, (222, 188, 130))
        c.line([(20, 58), (100, 58)], 2.0, TIMBER)
        for x in (28, 52, 76):
            window(c, x, 38, 12, 12)
        roof(c, 12, 108, 32, 26, ROOF)
        c.rect(28, 68, 44, GROUND_Y, shade(BOARDS, 0.35))
        door(c, 58, 72, 14, 24)
        c.rect(80, 68, 94, 84, WINDOW)
        awning(c, 18, 102, 56, 66, 9)
        c.line([(100, 48), (112, 48)], 1.6, TIMBER)
        coin_sign(c, 110, 56, 6)
        for x in (30, 40):
            c.round_rect(x - 5, 80, x + 5, GROUND_Y, 3, (150, 95, 50))
            c.line([(x - 5, 85), (x + 5, 85)], 1.0, (80, 70, 60))
            c.line([(x - 5, 91), (x + 5, 91)], 1.0, (80, 70, 60))
        c.rect(96, 84, 110, GROUND_Y, (176, 122, 66))
        c.line([(96, 84), (110, GROUND_Y)], 1.0, shade((176, 122, 66), 0.7))


BUILDINGS = {0: cottage, 1: woodshop, 2: stoneyard, 8: trading_post}


def generic(c, level):
    """A slot the sample has no drawing for: a plain house, one storey a level."""
    top = GROUND_Y - 20 - 14 * level
    c.rect(30, top, 90, GROUND_Y, PLASTER)
    door(c, 54, GROUND_Y - 22)
    roof(c, 22, 98, top + 1, 26, ROOF)


_pictures = {}


def building(slot, level):
    """The picture of a building at a level, CELL_W x CELL_H."""
    key = (slot, level)
    if key not in _pictures:
        c = paint.Canvas(CELL_W, CELL_H, samples=3)
        BUILDINGS.get(slot, generic)(c, level)
        c.outline(INK)
        _pictures[key] = c
    return _pictures[key]


def building_strip(slot, level):
    """Cells: 0 the shadow, 1 the building (its opaque pixels are the click
    area), 2 highlighted (lighter, with a golden edge)."""
    b = building(slot, level)

    def pixel(px, py):
        col, x, y = px // CELL_W, px % CELL_W, py
        p = b.get(x, y)
        if col == 0:
            return (0, 0, 0, 90 * p[3] / 255.0)
        if col == 2:
            if p[3] < 128:
                for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2)):
                    if b.get(x + dx, y + dy)[3] >= 128:
                        return OUTLINE + (255,)
                return (0, 0, 0, 0)
            return tuple(min(255, c * 1.15 + 20) for c in p[:3]) + (p[3],)
        return p
    return pixel


def button_strip(slot, level, w=64, h=54):
    """The building's button: five states (normal, under the pointer, pressed,
    frozen, disabled) of the building on a framed panel. Frozen (a building
    not yet built, or one at work) it stands in the shade of its sunken panel,
    its colours kept, so the building is still told apart; disabled it is
    faded."""
    small = building(slot, level).scaled(w - 6, int((w - 6) * CELL_H / CELL_W))
    oy = (h - small.h) // 2

    def pixel(px, py):
        state, x, y = px // w, px % w, py
        if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
            return (90, 60, 30, 255)
        back = [(236, 210, 150), (250, 230, 170), (210, 180, 120), (178, 150, 104), (190, 182, 168)][state]
        p = small.get(x - 3, y - oy)
        c = paint.mix(back, p[:3], p[3] / 255.0)
        if state == 1:
            c = shade(c, 1.1)
        elif state == 2:
            c = shade(c, 0.85)
        elif state == 3:
            # The panel sunk into the bar: a shadow along its top and left
            # edges, the building a little darker and duller.
            g = sum(c) / 3.0
            c = shade(paint.mix(c, (g, g, g), 0.3), 0.72)
            if y < 5 or x < 5:
                c = shade(c, 0.8)
        elif state == 4:
            g = sum(c) / 3.0
            c = paint.mix(c, (g, g, g), 0.6)
            c = paint.mix(c, back, 0.35)
        return tuple(c) + (255,)
    return pixel


ACTION_W, ACTION_H = 40, 24
ACTION_EDGE = (60, 40, 20)
ACTION_FACES = [(170, 120, 60), mix((170, 120, 60), (255, 230, 160), 0.4), mix((170, 120, 60), ACTION_EDGE, 0.35), None,
                (150, 142, 130)]
ACTION_PLAQUE = (124, 84, 44)


def rounded(x, y, w, h, r):
    """Whether pixel (x, y) lies inside a w x h rectangle with corners of radius r."""
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def action_cell(state, x, y):
    """The button that builds and upgrades, 40 x 24, stretched with 6-pixel
    fixed edges: a bevelled wooden plate (normal, under the pointer,
    pressed, disabled in grey) in the look of the dialogs' buttons. Frozen
    (nothing to build yet or any more, or the building at work) it is a
    plaque sunk into the bar, a shadow along its top and a light line along
    its bottom, whole with a caption or without."""
    w, h, r, border = ACTION_W, ACTION_H, 6, 2
    if not rounded(x, y, w, h, r):
        return (0, 0, 0, 0)
    if not rounded(x - border, y - border, w - 2 * border, h - 2 * border, r - border):
        return ((100, 95, 90) if state == 4 else ACTION_EDGE) + (255,)
    if state == 3:
        if y <= border + 1:
            return mix(ACTION_PLAQUE, ACTION_EDGE, 0.55 if y == border else 0.3) + (255,)
        if y == h - border - 1:
            return mix(ACTION_PLAQUE, (255, 235, 190), 0.3) + (255,)
        return ACTION_PLAQUE + (255,)
    face = ACTION_FACES[state]
    if y == border:
        return mix(face, (255, 255, 255), 0.35) + (255,)
    if y == h - border - 1:
        return mix(face, (0, 0, 0), 0.25) + (255,)
    return face + (255,)


def action_strip(px, py):
    return action_cell(px // ACTION_W, px % ACTION_W, py)


def icon_strip(slot, levels):
    """The dialogs' icon: one cell per level."""
    return lambda px, py: building(slot, px // CELL_W + 1).get(px % CELL_W, py)


def road_y(x):
    return 340 + 30 * math.sin(x / 130.0 + 0.5)


def ground_picture(slots):
    """The town's meadow: grass of light and dark patches with tufts, the
    road through it with worn edges, a plot of trodden earth with a low
    stone kerb where each building of the table stands (an empty plot tells
    where a building may go), and trees and bushes along the edges, clear
    of the plots and the road."""
    w, h = 800, 420
    big, small, fine = paint.grain(41), paint.grain(42), paint.grain(43)
    px = [None] * (w * h)
    for y in range(h):
        for x in range(w):
            t = 0.3 + 0.45 * big(x / 120.0, y / 120.0) + 0.25 * (small(x / 30.0, y / 30.0) - 0.5)
            c = mix((84, 132, 60), (122, 170, 78), t)
            c = shade(c, 0.92 + 0.14 * fine(x / 2.0, y / 2.0))
            px[y * w + x] = list(c)

    def stamp(cx, cy, rx, ry, colour_at):
        for y in range(max(0, int(cy - ry - 1)), min(h, int(cy + ry + 2))):
            for x in range(max(0, int(cx - rx - 1)), min(w, int(cx + rx + 2))):
                d = math.hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry)
                cover = paint.clamp((1.0 - d) * min(rx, ry) + 0.5)
                if cover > 0:
                    c = colour_at(x + 0.5, y + 0.5, d)
                    p = px[y * w + x]
                    a = cover * (c[3] if len(c) > 3 else 1.0)
                    for i in range(3):
                        p[i] = p[i] + (c[i] - p[i]) * a

    dirt = lambda u, v, d: shade((196, 168, 118), 0.9 + 0.16 * fine(u / 2.0, v / 2.0))
    edge = lambda u, v, d: (150, 126, 84, 0.7)
    # The road.
    for x in range(-20, w + 20, 2):
        stamp(x, road_y(x), 17, 17, edge)
    for x in range(-20, w + 20, 2):
        stamp(x, road_y(x), 14, 14, dirt)
    for x in range(0, w, 3):
        for side in (-5, 5):
            stamp(x, road_y(x) + side, 1.5, 1.5, lambda u, v, d: (170, 142, 98, 0.6))
    # The plots, a low kerb of grey stones round trodden earth.
    for slot in sorted(slots):
        x, y = SLOT_PLACES[slot]
        stamp(x, y + 36, 60, 18, lambda u, v, d: (140, 136, 126))
        stamp(x, y + 36, 56, 15, lambda u, v, d: shade((176, 150, 104), 0.88 + 0.16 * fine(u / 2.0, v / 2.0)))
        for k in range(28):
            a = k * math.pi * 2 / 28
            stamp(x + 58 * math.cos(a), y + 36 + 16.5 * math.sin(a), 3.2, 2.4,
                  lambda u, v, d: shade((172, 168, 158), 1.1 - 0.4 * d))
    # Trees and bushes along the top and the sides, clear of the plots and
    # the road.
    cells = [(SLOT_PLACES[s][0], SLOT_PLACES[s][1]) for s in slots]

    def clear(x, y, r):
        if any(abs(x - cx) < 66 + r and cy - 56 - r < y < cy + 60 + r for cx, cy in cells):
            return False
        return abs(y - road_y(x)) > 24 + r
    trees = []
    for k in range(160):
        hx = paint.scatter(k, 44, 0)
        hy = paint.scatter(k, 45, 0)
        x = hx * w
        y = hy * h
        border = min(x, w - x, y * 2.2, (h - y) * 1.6)
        if border > 120:
            continue
        r = 10 + 8 * paint.scatter(k, 46, 0)
        if clear(x, y, r):
            trees.append((x, y, r, paint.scatter(k, 47, 0)))
    trees.sort(key=lambda t: t[1])
    for x, y, r, tint in trees:
        stamp(x + r * 0.3, y + r * 0.6, r * 1.1, r * 0.7, lambda u, v, d: (30, 54, 24, 0.45))
    for n, (x, y, r, tint) in enumerate(trees):
        leaf = mix((44, 96, 40), (76, 132, 54), tint)

        def crown(u, v, d, x=x, y=y, r=r, leaf=leaf, n=n):
            if d > 0.9:
                return shade(leaf, 0.55)
            light = math.hypot(x - r * 0.35 - u, y - r * 0.4 - v) / (r * 1.3)
            c = mix(shade(leaf, 1.3), shade(leaf, 0.7), light)
            return shade(c, 0.9 + 0.2 * fine(u / 2.5 + n, v / 2.5))
        stamp(x, y, r, r, crown)
    # Flowers in the grass.
    for k in range(90):
        x, y = paint.scatter(k, 48, 0) * w, paint.scatter(k, 49, 0) * h
        if clear(x, y, 4):
            colour = ((236, 230, 120), (240, 240, 240), (210, 120, 190))[k % 3]
            stamp(x, y, 1.8, 1.8, lambda u, v, d, colour=colour: colour)
    return lambda x, y: tuple(int(round(v)) for v in px[y * w + x]) + (255,)


def scaffold(x, y):
    if (x % 30 < 4) or (y % 24 < 4) or abs((x - y) % 60 - 30) < 2:
        return (140, 100, 50, 255) if 10 <= x < 110 and 10 <= y < 98 else (0, 0, 0, 0)
    return (0, 0, 0, 0)


def smoke(x, y):
    d = math.hypot(x - 16, y - 16)
    a = max(0.0, 1.0 - d / 16.0)
    return (220, 220, 225, int(200 * a))


def tree(x, y):
    if 26 <= x < 34 and 44 <= y < 60:
        return (100, 70, 40, 255)
    if math.hypot(x - 30, y - 28) < 22:
        return (50, 120 + (x * y) % 20, 50, 255)
    return (0, 0, 0, 0)


def well(x, y):
    if math.hypot((x - 30) / 1.4, y - 40) < 18 and y > 30:
        return (140, 140, 150, 255) if math.hypot((x - 30) / 1.4, y - 40) > 12 else (60, 110, 170, 255)
    if (14 <= x < 18 or 42 <= x < 46) and 10 <= y < 40:
        return (110, 80, 50, 255)
    if 8 <= y < 14 and 10 <= x < 50:
        return ROOF + (255,)
    return (0, 0, 0, 0)


def flag(x, y):
    if x < 3:
        return (90, 60, 30, 255)
    if y < 16 and x < 3 + (22 - y // 2):
        return (220, 40, 40, 255)
    return (0, 0, 0, 0)


def tip_frame(x, y, w=64, h=48):
    # Opaque: nothing of the town or its buttons shows through a tip.
    if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
        return (90, 60, 30, 255)
    return (250, 240, 210, 255)


def cost_tip_frame(x, y, w=64, h=48):
    # The cost tip is dark walnut with a light rim, so that the light green
    # of an amount the player holds and the red of one he lacks both read.
    if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
        return (90, 60, 30, 255)
    if x < 4 or y < 4 or x >= w - 4 or y >= h - 4:
        return (190, 150, 90, 255)
    return (52, 34, 22, 255)


def town_table():
    tree_ = ET.parse(os.path.join(DATA, "xml", "town.xml"))
    slots = {}
    for b in tree_.getroot().iter("building"):
        slot = int(b.get("id"))
        levels = [int(lv.get("id")) for lv in b.iter("level")]
        if levels:
            slots[slot] = max(levels)
    return slots


def quad(w, h):
    return "%d;%d;%d;%d;%d;%d;%d;%d" % (-w // 2, -h // 2, w // 2, -h // 2, w // 2, h // 2, -w // 2, h // 2)


def scene(slots):
    out = ['<?xml version="1.0"?>',
           '<!-- The sample town, written by tools/town/make-town-art.py: the ground, every',
           '     building of data/xml/town.xml at every level (a build animation, a production',
           '     whose first frame is the resting look, and the base sprite that is the click',
           '     area) and two decorations. -->',
           '<body>',
           '  <object id="root">',
           '    <animation id="still" ftl="0.1"><key frame="0"/></animation>',
           '    <childs>',
           '      <object id="ground" type="sprite" texture="IMAGE_TOWN_GROUND">',
           '        <animation id="still" ftl="0.1"><key frame="0" position="400;210" quad="-400;-210;400;-210;400;210;-400;210"/></animation>',
           '      </object>']
    q = quad(CELL_W, CELL_H)
    for slot in sorted(slots):
        x, y = SLOT_PLACES[slot]
        out.append('      <object id="building%d" type="dummy">' % slot)
        out.append('        <animation id="still" ftl="0.1"><key frame="0" position="%d;%d"/></animation>' % (x, y))
        out.append('        <childs>')
        for level in range(1, slots[slot] + 1):
            tex = "IMAGE_TOWN_BUILDING%d_%d" % (slot, level)
            out += [
                '          <object id="build%d-%d" type="dummy">' % (slot, level),
                '            <animation id="build" ftl="0.1"><key frame="0"/><key frame="12"/></animation>',
                '            <childs>',
                '              <object id="house" type="sprite" texture="%s">' % tex,
                '                <animation id="build" ftl="0.1">',
                '                  <key frame="0" quad="%s" texture_cell="1;0" color="255,255,255,0" interp="1"/>' % q,
                '                  <key frame="12" quad="%s" texture_cell="1;0" color="255,255,255,255"/>' % q,
                '                </animation>',
                '              </object>',
                '              <object id="scaffold" type="sprite" texture="IMAGE_TOWN_SCAFFOLD">',
                '                <animation id="build" ftl="0.1">',
                '                  <key frame="0" quad="%s" scale="1;0.3" interp="1"/>' % q,
                '                  <key frame="8" quad="%s" scale="1;1"/>' % q,
                '                  <key frame="12" quad="%s" visible="0"/>' % q,
                '                </animation>',
                '              </object>',
                '            </childs>',
                '          </object>',
                '          <object id="produce%d-%d" type="dummy">' % (slot, level),
                '            <animation id="produce" ftl="0.1"><key frame="0"/><key frame="15"/></animation>',
                '            <childs>',
                '              <object id="base%d-%d" type="sprite" texture="%s">' % (slot, level, tex),
                '                <animation id="produce" ftl="0.1"><key frame="0" quad="%s" texture_cell="1;0"/></animation>' % q,
                '              </object>',
                '              <object id="smoke" type="sprite" texture="IMAGE_TOWN_SMOKE">',
                '                <animation id="produce" ftl="0.1">',
                '                  <key frame="0" position="30;-40" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,0" interp="1"/>',
                '                  <key frame="5" position="34;-60" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,255" interp="1"/>',
                '                  <key frame="15" position="44;-90" scale="1.8;1.8" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,0"/>',
                '                </animation>',
                '              </object>',
                '            </childs>',
                '          </object>']
        out.append('        </childs>')
        out.append('      </object>')
    for number, (tex, x, y) in {1: ("IMAGE_TOWN_TREE", 240, 80), 2: ("IMAGE_TOWN_WELL", 440, 380)}.items():
        out += ['      <object id="decor%d" type="sprite" texture="%s">' % (number, tex),
                '        <animation id="still" ftl="0.1"><key frame="0" position="%d;%d" quad="-30;-30;30;-30;30;30;-30;30"/></animation>' % (x, y),
                '      </object>']
    out += ['    </childs>', '  </object>', '</body>', '']
    return "\n".join(out)


def main():
    os.makedirs(IMAGES, exist_ok=True)
    slots = town_table()
    for slot, levels in sorted(slots.items()):
        for level in range(1, levels + 1):
            write_png(os.path.join(IMAGES, "building%d_%d.png" % (slot, level)), CELL_W * 3, CELL_H,
                      building_strip(slot, level))
            write_png(os.path.join(IMAGES, "button%d_%d.png" % (slot, level)), 64 * 5, 54, button_strip(slot, level))
        write_png(os.path.join(IMAGES, "icon%d.png" % slot), CELL_W * levels, CELL_H, icon_strip(slot, levels))
    write_png(os.path.join(IMAGES, "ground.png"), 800, 420, ground_picture(slots))
    write_png(os.path.join(IMAGES, "scaffold.png"), CELL_W, CELL_H, scaffold)
    write_png(os.path.join(IMAGES, "smoke.png"), 32, 32, smoke)
    write_png(os.path.join(IMAGES, "tree.png"), 60, 60, tree)
    write_png(os.path.join(IMAGES, "well.png"), 60, 60, well)
    write_png(os.path.join(IMAGES, "flag.png"), 26, 32, flag)
    write_png(os.path.join(IMAGES, "tip.png"), 64, 48, tip_frame)
    write_png(os.path.join(IMAGES, "cost_tip.png"), 64, 48, cost_tip_frame)
    write_png(os.path.join(IMAGES, "action.png"), ACTION_W * 5, ACTION_H, action_strip)
    with open(os.path.join(DATA, "scenes", "town.xml"), "w") as f:
        f.write(scene(slots))


if __name__ == "__main__":
    main()
