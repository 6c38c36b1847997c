#!/usr/bin/env python3
"""Draws the pictures of the intro and ending stories, and the title and
river screens' backgrounds in the same style.

Everything here is our own: a small river landscape computed pixel by pixel
(sky, sun or moon, hills, the river, the mill with its wheel, lanterns) in a
few moods, written as PNG through the writer of tools/scenes/make-scene-art.py.
The screens see the same landscape through a larger window, with their own
furniture laid over it on the canvas of tools/paint.py: the title's sign
board, and the parchment the river screen writes on (the river comes in two
pictures, the mill silent and the mill at work, for the script to choose);
the loading screen's mill at night, the river's choices of a board and of a
pastime, the help and scores page; and the page the stories are told on.
Run from the repository root:  python3 tools/story/make-story-art.py [name ...]
(names limit the run to those pictures, e.g. "loading").
The files land in gamedata/data/images/story/ and gamedata/data/images/screens/,
where resources.xml names them.
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png
clamp = _scene_art.clamp
smooth = _scene_art.smooth
_spec = importlib.util.spec_from_file_location("paint", os.path.join(HERE, "..", "paint.py"))
paint = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(paint)

W, H = 360, 200


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Mood:
    def __init__(self, sky_top, sky_low, light, light_pos, hills, water, mill, wheel_spokes, broken,
                 lanterns=0, roofs=0, window=None, wheel=True):
        self.wheel = wheel  # false where a scene turns a wheel of its own there
        self.sky_top, self.sky_low = sky_top, sky_low
        self.light, self.light_pos = light, light_pos
        self.hills, self.water = hills, water
        self.mill, self.wheel_spokes, self.broken = mill, wheel_spokes, broken
        self.lanterns, self.roofs = lanterns, roofs
        self.window = window  # the colour of a window in the mill's wall, or none


def landscape(mood):
    lx, ly = mood.light_pos
    wheel_c = (250.0, 128.0)

    def pixel(x, y):
        # Sky, graded from top to horizon, with a soft disc of sun or moon.
        c = mix(mood.sky_top, mood.sky_low, clamp(y / 120.0))
        d = math.hypot(x - lx, y - ly)
        c = mix(c, mood.light, 1.0 - smooth(14.0, 17.0, d))
        c = mix(c, mood.light, 0.25 * math.exp(-(d / 60.0) ** 2))
        # Two rows of hills.
        far = 96 + 10 * math.sin(x / 37.0) + 6 * math.sin(x / 13.0 + 1.0)
        near = 118 + 8 * math.sin(x / 51.0 + 2.0)
        if y > far:
            c = mix(mood.hills, mood.sky_low, 0.35)
        if y > near:
            c = mood.hills
        # Cottages on the far bank (the village grows from story to story).
        for i in range(mood.roofs):
            hx = 30 + i * 34
            if hx - 10 <= x <= hx + 10 and near - 12 <= y <= near + 2:
                c = (200, 170, 120)
            if abs(x - hx) <= 13 - (near - 12 - y) and near - 22 <= y < near - 12:
                c = (150, 60, 40)
        # The river, with a shimmer under the light.
        if y > 150 + 3 * math.sin(x / 23.0):
            shimmer = 0.35 * math.exp(-((x - lx) / 30.0) ** 2) * (0.5 + 0.5 * math.sin(y * 1.7 + x * 0.2))
            c = mix(mood.water, mood.light, clamp(shimmer))
        # The mill: a wall and a roof.
        if 262 <= x <= 320 and 98 <= y <= 152:
            c = mood.mill
            if 282 <= x <= 296 and 124 <= y <= 152:
                c = (60, 40, 30)
            if mood.window is not None and 302 <= x <= 312 and 106 <= y <= 116:
                c = (60, 40, 30) if abs(x - 307) < 0.7 or abs(y - 111) < 0.7 else mood.window
        roof_h = 26 if not mood.broken else 14
        if 256 <= x <= 326 and 98 - roof_h * (1 - abs(x - 291) / 35.0) <= y < 98:
            c = (120, 50, 35) if not mood.broken else (90, 70, 60)
        # The wheel: a rim and its spokes; a broken wheel misses a part.
        dx, dy = x - wheel_c[0], y - wheel_c[1]
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        missing = (mood.broken and -0.2 < a < 1.4) or not mood.wheel
        if not missing:
            if abs(r - 24) < 2.2:
                c = (110, 75, 40)
            elif r < 24 and mood.wheel_spokes:
                spoke = min(abs(math.sin(a * mood.wheel_spokes / 2.0)) * r, 99)
                if spoke < 1.6:
                    c = (130, 90, 50)
        # Lanterns on a string over the water.
        for i in range(mood.lanterns):
            px = 20 + i * (320.0 / max(1, mood.lanterns - 1))
            py = 40 + 18 * math.sin(math.pi * (px - 20) / 320.0)
            sag = 40 + 18 * math.sin(math.pi * (x - 20) / 320.0)
            if 20 <= x <= 340 and abs(y - sag) < 0.7:
                c = (60, 50, 40)
            dl = math.hypot(x - px, y - py - 7)
            if dl < 5:
                c = mix((255, 200, 90), (255, 120, 40), dl / 5.0)
            elif dl < 12:
                c = mix(c, (255, 190, 90), 0.5 * (1 - (dl - 5) / 7.0))
        return (c[0], c[1], c[2], 255)

    return pixel


MOODS = {
    # The intro: the silent mill under a grey morning, the villagers' hope,
    # the first sunrise of the work.
    "intro1": Mood((90, 100, 115), (160, 160, 165), (220, 220, 210), (70, 50), (70, 85, 70), (60, 80, 95),
                   (120, 110, 100), 6, True),
    "intro2": Mood((70, 110, 160), (190, 200, 200), (250, 240, 200), (180, 40), (80, 120, 70), (60, 100, 130),
                   (140, 125, 105), 6, True, roofs=2),
    "intro3": Mood((60, 60, 120), (250, 170, 110), (255, 230, 150), (90, 105), (70, 110, 60), (70, 90, 130),
                   (160, 140, 110), 8, False, roofs=3),
    # The ending: the mill at work in the evening, and the lantern feast.
    "ending1": Mood((80, 120, 190), (250, 200, 140), (255, 240, 180), (60, 60), (90, 140, 70), (60, 110, 150),
                    (200, 180, 140), 8, False, roofs=5),
    "ending2": Mood((15, 20, 50), (50, 50, 90), (240, 240, 220), (300, 35), (30, 50, 40), (20, 30, 60),
                    (110, 100, 90), 8, False, lanterns=9, roofs=5),
}


# ------------------------------------------------------------------ the screens
# A screen is the landscape seen from (x0, y0) in the story pictures' units,
# scale screen pixels to a unit, then furnished.

WOOD = (112, 72, 40)
PARCHMENT = (238, 218, 168)


def screen_picture(mood, x0, y0, scale, furnish, w=800, h=600):
    land = landscape(mood)
    c = paint.Canvas(w, h, samples=3)
    for y in range(h):
        for x in range(w):
            r, g, b, _ = land(x0 + (x + 0.5) / scale, y0 + (y + 0.5) / scale)
            c.px[y * w + x] = [r, g, b, 1.0]
    furnish(c)
    return c


def parchment(c, x0, y0, x1, y1):
    """A board of parchment in a wooden frame."""
    grain = paint.grain(7)
    c.round_rect(x0, y0, x1, y1, 8, WOOD)
    c.round_rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 6, paint.shade(WOOD, 1.25))
    c.round_rect(x0 + 7, y0 + 7, x1 - 7, y1 - 7, 4,
                 lambda x, y: paint.mix(PARCHMENT, (214, 188, 134), 0.6 * grain(x / 40.0, y / 9.0)))


def title_furniture(c):
    """The sign board under the name of the village, hung on two ropes, and
    a dark ribbon under the greeting."""
    for x in (230, 570):
        c.line([(x, 0), (x, 86)], 3, (150, 120, 80))
        c.circle(x, 86, 4, WOOD)
    parchment(c, 140, 80, 660, 206)
    c.round_rect(196, 208, 604, 240, 12, (30, 24, 40, 140))


def river_furniture(c):
    """The parchment the river's text is written on."""
    parchment(c, 44, 46, 476, 194)


def rope_sign(c, x0, y0, x1, y1, ropes):
    """A parchment board hung on ropes from the top of the screen."""
    for x in ropes:
        c.line([(x, 0), (x, y0 + 6)], 3, (150, 120, 80))
        c.circle(x, y0 + 6, 4, WOOD)
    parchment(c, x0, y0, x1, y1)


def stars(c, count, seed, box, avoid=()):
    """Small stars over the night sky, placed by a seeded generator, none in
    the boxes to avoid (where the screen writes)."""
    state = seed
    x0, y0, x1, y1 = box
    placed = 0
    while placed < count:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = x0 + (state >> 8) % (x1 - x0)
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = y0 + (state >> 8) % (y1 - y0)
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        bright = 0.35 + 0.65 * ((state >> 8) % 100) / 99.0
        if any(ax0 <= x <= ax1 and ay0 <= y <= ay1 for ax0, ay0, ax1, ay1 in avoid):
            continue
        r, g, b, _ = c.get(x, y)
        if b < r + 24 or b < g + 16 or r + g + b > 330:  # only on the sky, off the moon
            continue
        placed += 1
        r = 0.8 + 0.7 * bright
        c.circle(x + 0.5, y + 0.5, r, (255, 246, 214, 255 * bright))
        if bright > 0.85:
            c.circle(x + 0.5, y + 0.5, r * 3.2, (255, 240, 200, 40))


def board(c, x0, y0, x1, y1):
    """A dark wooden board with a lighter rim: light text and bars read on it."""
    grain = paint.grain(5)
    c.round_rect(x0, y0, x1, y1, 9, (46, 30, 18))
    c.round_rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 7, (150, 108, 62))
    c.round_rect(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 5,
                 lambda x, y: paint.mix((70, 46, 28), (98, 66, 38), grain(x / 46.0, y / 3.0)))


def loading_furniture(c):
    """The night over the mill: stars where the scene writes no name, and the
    board the loading screen's words and bar stand on, on two posts in the
    river."""
    stars(c, 80, 17, (4, 4, 796, 150), avoid=[(220, 20, 580, 84)])
    for x in (268, 532):
        c.rect(x - 8, 470, x + 8, 600, (58, 38, 22))
        c.rect(x - 8, 470, x - 4, 600, (84, 56, 32))
    board(c, 232, 444, 568, 560)


def boards_furniture(c):
    """The board choice: its name on a sign, the boards' buttons on a wide
    parchment."""
    rope_sign(c, 220, 66, 580, 154, (290, 510))
    parchment(c, 86, 176, 714, 456)


def pastimes_furniture(c):
    """The pastimes: their name on a sign, the two games' buttons on a
    parchment."""
    rope_sign(c, 166, 60, 634, 150, (250, 550))
    parchment(c, 226, 178, 574, 336)


def page_furniture(c):
    """The help and scores pages: a large parchment; the button below it."""
    parchment(c, 36, 26, 764, 514)


SCREENS = {
    # The title: the village and its mill at dusk, the sun going down
    # behind the hills and a lit window in the mill.
    "title": (Mood((28, 36, 86), (236, 150, 104), (255, 214, 140), (206, 94), (62, 92, 62), (58, 78, 122),
                   (178, 156, 124), 8, False, roofs=5, window=(255, 206, 120)),
              0.0, -39.0, 800.0 / 360.0, title_furniture),
    # The river before the campaign is won: a grey-blue morning, the mill
    # silent with its broken wheel and roof.
    "river_silent": (Mood((76, 112, 158), (196, 202, 200), (250, 240, 204), (262, -18), (82, 118, 72),
                          (62, 98, 128), (142, 126, 106), 6, True, roofs=2, window=(214, 176, 116)),
                     54.0, -42.0, 2.5, river_furniture),
    # The river after the ending: a warm evening, the mill at work, the
    # village grown and lanterns over the water.
    "river_working": (Mood((80, 118, 188), (250, 200, 142), (255, 240, 182), (226, 84), (90, 140, 70),
                           (60, 110, 150), (200, 180, 140), 8, False, lanterns=9, roofs=5,
                           window=(255, 210, 120)),
                      54.0, -42.0, 2.5, river_furniture),
    # The loading screen: the mill at night seen close by, its window lit;
    # the scene turns the wheel (at (400, 236)) and lays the water over it.
    "loading": (Mood((8, 12, 34), (40, 44, 84), (236, 232, 206), (150, 62), (26, 44, 38), (24, 44, 76),
                     (104, 94, 84), 8, False, roofs=4, window=(255, 200, 110), wheel=False),
                250.0 - 400.0 / 2.8, 128.0 - 236.0 / 2.8, 2.8, loading_furniture),
    # The board choice: the village across the river on a bright morning.
    "boards": (Mood((70, 120, 180), (200, 214, 214), (255, 248, 214), (30, 8), (86, 132, 72),
                    (66, 112, 146), (170, 150, 120), 8, False, roofs=5, window=(214, 176, 116)),
               -6.0, -36.0, 2.4, boards_furniture),
    # The pastimes: the hills and the mill on a warm afternoon.
    "pastimes": (Mood((84, 132, 196), (236, 214, 170), (255, 240, 190), (-10, 30), (96, 142, 74),
                      (64, 114, 150), (190, 170, 134), 8, False, roofs=4, window=(214, 176, 116)),
                 -40.0, -60.0, 2.0, pastimes_furniture),
    # The help and scores pages: the river at dusk behind a large parchment.
    "page": (Mood((36, 44, 96), (226, 146, 110), (255, 214, 150), (120, 92), (60, 90, 62), (56, 76, 120),
                  (170, 150, 120), 8, False, roofs=5, window=(255, 206, 120)),
             20.0, -40.0, 2.4, page_furniture),
}


def story_page():
    """The page the stories are told on: grained parchment darkening toward
    its edges, a faded double rule around it, and the wooden frame the
    story's pictures (360 x 200 at (220, 100)) fade in and out of, dark
    inside between two pictures."""
    w, h = 800, 600
    grain = paint.grain(9)
    c = paint.Canvas(w, h, samples=3)
    for y in range(h):
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            t = 0.6 * grain(px / 70.0, py / 16.0)
            col = mix((240, 222, 174), (212, 184, 128), t)
            r = math.hypot((px - w / 2) / (w / 2), (py - h / 2) / (h / 2))
            col = mix(col, (150, 110, 66), 0.45 * smooth(0.75, 1.45, r))
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    ink = (120, 84, 48, 150)
    for inset in (22, 28):
        c.line([(inset, inset), (w - inset, inset), (w - inset, h - inset), (inset, h - inset), (inset, inset)],
               1.6 if inset == 22 else 1.0, ink)
    for cx, cy in ((22, 22), (w - 22, 22), (22, h - 22), (w - 22, h - 22)):
        c.circle(cx, cy, 5, ink)
    c.round_rect(204, 84, 596, 316, 8, (46, 30, 18))
    c.round_rect(207, 87, 593, 313, 7, lambda x, y: paint.mix((112, 72, 40), (150, 104, 58), grain(x / 30.0, y / 3.0)))
    c.rect(216, 96, 584, 304, (60, 40, 24))
    c.rect(218, 98, 582, 302, (40, 30, 26))
    return c


def main(names):
    """Draws every picture, or only those named (story moods or screens)."""
    for name, mood in MOODS.items():
        if not names or name in names:
            write_png("data/images/story/%s.png" % name, W, H, landscape(mood))
    for name, (mood, x0, y0, scale, furnish) in SCREENS.items():
        if not names or name in names:
            screen_picture(mood, x0, y0, scale, furnish).write("data/images/screens/%s.png" % name)
    if not names or "story_page" in names:
        story_page().write("data/images/screens/story_page.png")


if __name__ == "__main__":
    main(sys.argv[1:])
