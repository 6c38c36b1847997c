#!/usr/bin/env python3
"""Draws the pictures of the sample options dialog: the wooden frame, the
button, check box and slider strips and their states.

Everything here is our own: flat shapes with bevelled edges computed pixel by
pixel, written as PNG through the writer of tools/scenes/make-scene-art.py.
Run from the repository root:  python3 tools/ui/make-ui-art.py
The files land in gamedata/data/images/ui/, where the resource manifest's
group "OptionsMenu" names them.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png

DARK = (60, 40, 20)
WOOD = (120, 80, 40)
WOOD_LIGHT = (170, 120, 60)
PARCHMENT = (236, 210, 150)
INK = (80, 40, 20)
GREEN = (40, 120, 50)
GOLD = (220, 170, 60)
GREY = (150, 142, 130)
GREY_DARK = (100, 95, 90)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded(x, y, w, h, r):
    """Whether pixel (x, y) lies inside a w x h rectangle with corners of radius r."""
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def bevel(x, y, w, h, border, face, edge, radius):
    """A rounded plate: an edge colour ring, a lighter top and darker bottom
    line inside it, the face colour within; transparent outside."""
    if not rounded(x, y, w, h, radius):
        return (0, 0, 0, 0)
    if not rounded(x - border, y - border, w - 2 * border, h - 2 * border, max(radius - border, 0)):
        return edge + (255,)
    if y == border:
        return mix(face, (255, 255, 255), 0.35) + (255,)
    if y == h - border - 1:
        return mix(face, (0, 0, 0), 0.25) + (255,)
    return face + (255,)


def strip(cells, cell_w, cell_h, cell):
    """A horizontal strip: cell(i, x, y) for each of the cells."""
    return cells * cell_w, cell_h, lambda x, y: cell(x // cell_w, x % cell_w, y)


def panel(x, y):
    # 48 x 48, stretched with 12-pixel fixed edges: a wooden frame, a light
    # inner line and flat parchment within.
    n = 48
    d = min(x, y, n - 1 - x, n - 1 - y)
    if d < 2:
        return DARK + (255,)
    if d < 10:
        grain = 0.12 * ((x * 7 + y * 3) % 5) / 4
        return mix(WOOD, WOOD_LIGHT, (d - 2) / 8 * 0.6 + grain) + (255,)
    if d == 10:
        return mix(WOOD_LIGHT, (255, 255, 255), 0.3) + (255,)
    if d == 11:
        return mix(PARCHMENT, INK, 0.2) + (255,)
    return PARCHMENT + (255,)


BUTTON_FACES = [WOOD_LIGHT, mix(WOOD_LIGHT, (255, 230, 160), 0.4), mix(WOOD_LIGHT, DARK, 0.35),
                mix(WOOD_LIGHT, GREY, 0.5), GREY]


def button(state, x, y):
    # Normal, under the pointer, pressed, frozen, disabled; 40 x 24 cells,
    # stretched with 6-pixel fixed edges.
    edge = GREY_DARK if state == 4 else DARK
    return bevel(x, y, 40, 24, 2, BUTTON_FACES[state], edge, 6)


def tick(x, y):
    # A tick from (6, 12) down to (10, 17) and up to (18, 6), 2.5 pixels thick.
    def near(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / (dx * dx + dy * dy)))
        return ((x + 0.5 - ax - t * dx) ** 2 + (y + 0.5 - ay - t * dy) ** 2) ** 0.5 <= 1.6
    return near(6, 12, 10, 17) or near(10, 17, 18, 6)


def checkbox(state, x, y):
    # Unchecked, checked, each under the pointer, disabled; 24 x 24 cells.
    checked = state in (1, 3)
    over = state in (2, 3)
    disabled = state == 4
    face = mix(PARCHMENT, (255, 255, 255), 0.5) if over else PARCHMENT
    if disabled:
        face = mix(PARCHMENT, GREY, 0.6)
    edge = GOLD if over else (GREY_DARK if disabled else DARK)
    base = bevel(x, y, 24, 24, 2, face, edge, 4)
    if base[3] and checked and tick(x, y):
        return GREEN + (255,)
    return base


def track(state, x, y):
    # The slider's groove, empty (cell 0) and full (cell 1): 32 x 24 cells as
    # high as the knob, the groove 10 pixels high in the middle, 6-pixel caps.
    if not 7 <= y < 17:
        return (0, 0, 0, 0)
    face = mix(WOOD, DARK, 0.5) if state == 0 else GOLD
    return bevel(x, y - 7, 32, 10, 1, face, DARK, 5)


def thumb(state, x, y):
    # The slider's knob in the five button states; 16 x 24 cells.
    return bevel(x, y, 16, 24, 2, BUTTON_FACES[state], GREY_DARK if state == 4 else DARK, 5)


def main():
    write_png("data/images/ui/panel.png", 48, 48, panel)
    write_png("data/images/ui/button.png", *strip(5, 40, 24, button))
    write_png("data/images/ui/checkbox.png", *strip(5, 24, 24, checkbox))
    write_png("data/images/ui/slider_track.png", *strip(2, 32, 24, track))
    write_png("data/images/ui/slider_thumb.png", *strip(5, 16, 24, thumb))


if __name__ == "__main__":
    main()
