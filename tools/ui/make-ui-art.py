#!/usr/bin/env python3
"""Draws the pictures of the sample dialogs and of the pieces the screens
share: the options dialog's wooden frame, the button, check box and slider
strips and their states; the dialogs' panel (parchment in a wooden frame, in
the look of the story pictures' parchment), the buttons that say yes and no,
the paper under a text field or a list, the scroll bars' pieces, the wooden
bars along the town's, the map's and the game screens' edges, the game
screens' backgrounds (the word game's table, the jigsaw's cloth, the scales'
wall) and the loading screen's bar.

Everything here is our own: flat shapes with bevelled edges computed pixel by
pixel, written as PNG through the writer of tools/scenes/make-scene-art.py;
the grain of the wood and the parchment is tools/paint.py's value noise, so a
run writes the same bytes every time.
Run from the repository root:  python3 tools/ui/make-ui-art.py
The files land in gamedata/data/images/ui/, where the resource manifest's
groups name them (each screen's group names the pieces it shows).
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


# ------------------------------------------------------------------ dialogs
# The dialogs' panel: parchment in a wooden frame with rounded corners,
# stretched with DIALOG_EDGE-pixel fixed edges (ImageFixEdge), so the frame,
# the groove inside it and the parchment's shadow keep their width at any
# size; the parchment's grain is soft enough to be stretched.

DIALOG = 192
DIALOG_EDGE = 24
FRAME = 13          # outline and wood
PAPER = (238, 216, 164)
PAPER_DARK = (214, 186, 132)
WOOD_GRAIN = paint.grain(11)
PAPER_GRAIN = paint.grain(7)


def inside_distance(x, y, w, h, r):
    """How far the point (x, y) lies inside a w x h rectangle with corners of
    radius r (negative outside)."""
    qx = abs(x - w / 2.0) - (w / 2.0 - r)
    qy = abs(y - h / 2.0) - (h / 2.0 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)
    return r - outside


def wood(along, across, t0=0.25):
    """Wood with its grain running along a board."""
    t = WOOD_GRAIN(along / 26.0, across / 2.3)
    return mix(WOOD, WOOD_LIGHT, t0 + 0.45 * t)


def dialog_panel(x, y):
    px, py = x + 0.5, y + 0.5
    n = DIALOG
    d = inside_distance(px, py, n, n, 14)
    if d <= -0.5:
        return (0, 0, 0, 0)
    alpha = 255 * min(1.0, d + 0.5)
    if d < 2:
        return DARK + (alpha,)
    if d < FRAME:
        # The frame's four boards, mitred at the corners; the grain runs
        # along each board.
        horizontal = min(py, n - py) < min(px, n - px)
        c = wood(px, py) if horizontal else wood(py + 57, px)
        if d < 3.5:
            c = mix(c, (255, 235, 190), 0.35)
        elif d > FRAME - 2:
            c = mix(c, DARK, 0.45)
        near_corner = min(px, n - px) < FRAME + 1 and min(py, n - py) < FRAME + 1
        if near_corner and abs(min(px, n - px) - min(py, n - py)) < 0.8:
            c = mix(c, DARK, 0.5)
        return c + (255,)
    if d < FRAME + 2:
        return mix(DARK, WOOD, 0.3) + (255,)
    # The parchment: its grain fades in over the fixed edges, where its shadow
    # under the frame fades out.
    inward = min(1.0, (d - FRAME - 2) / float(DIALOG_EDGE - FRAME - 2))
    g = PAPER_GRAIN(px / 22.0, py / 7.0)
    c = mix(PAPER, PAPER_DARK, 0.25 + (0.6 * g - 0.25) * inward)
    c = mix(c, DARK, 0.22 * (1.0 - inward) ** 2)
    return c + (255,)


def tinted(face):
    """A button's five faces (normal, under the pointer, pressed, frozen,
    disabled) from its normal one."""
    return [face, mix(face, (255, 236, 180), 0.35), mix(face, DARK, 0.35), mix(face, GREY, 0.55), GREY]


YES_FACES = tinted((108, 146, 64))
NO_FACES = tinted((172, 88, 58))


def tinted_button(faces):
    def cell(state, x, y):
        return bevel(x, y, 40, 24, 2, faces[state], GREY_DARK if state == 4 else DARK, 6)
    return cell


def field(x, y):
    # 48 x 48, stretched with 8-pixel fixed edges: light paper sunk into the
    # panel, a shadow along its top and left.
    n = 48
    d = inside_distance(x + 0.5, y + 0.5, n, n, 5)
    if d <= -0.5:
        return (0, 0, 0, 0)
    alpha = 255 * min(1.0, d + 0.5)
    if d < 1.5:
        return mix(DARK, PAPER, 0.35) + (alpha,)
    face = (252, 244, 218)
    shadow = max(0.0, 1.0 - (min(x, y) - 1) / 4.0)
    return mix(face, PAPER_DARK, 0.7 * shadow) + (255,)


def scroll_button(state, x, y):
    # 20 x 20 cells in the five button states: a wooden knob with a grip.
    c = bevel(x, y, 20, 20, 2, BUTTON_FACES[state], GREY_DARK if state == 4 else DARK, 5)
    if c[3] and math.hypot(x + 0.5 - 10, y + 0.5 - 10) < 3.2:
        return mix(BUTTON_FACES[state], DARK, 0.45) + (255,)
    return c


def scroll_track(x, y, length=40, thickness=20, vertical=False):
    # The groove a scroll bar's knob runs in, 12 pixels thick in the middle.
    along, across = (y, x) if vertical else (x, y)
    if not 4 <= across < thickness - 4:
        return (0, 0, 0, 0)
    face = mix(WOOD, DARK, 0.45)
    c = bevel(along, across - 4, length, thickness - 8, 1, face, DARK, 5)
    return c


def bar(x, y):
    # 256 x 48, stretched with 4-pixel fixed edges at the top and bottom: two
    # boards side by side along the screen's edge, their grain strong enough
    # to show in a 16-bit display.
    if y < 2 or y >= 46:
        return DARK + (255,)
    board, top = (0, 2) if y < 24 else (1, 25)
    if y == 24:
        return mix(DARK, WOOD, 0.2) + (255,)
    along = x + 90 * board
    t = WOOD_GRAIN(along / 40.0, y / 3.0)
    c = mix((88, 56, 30), (156, 106, 58), 0.2 + 0.8 * t)
    streak = WOOD_GRAIN(along / 9.0 + 100, y / 1.3)
    if streak > 0.62:
        c = mix(c, DARK, min(0.5, (streak - 0.62) * 2.0))
    if y == top:
        c = mix(c, (255, 235, 190), 0.3)
    elif y == top + 20:
        c = mix(c, DARK, 0.4)
    return c + (255,)


def dark_bar(x, y):
    # The game screens' bars: the same boards in dark wood, under light text.
    r, g, b, a = bar(x, y)
    return mix((r, g, b), (26, 18, 10), 0.5) + (a,)


# ------------------------------------------------------------------ backdrops
# The game screens' backgrounds, 200 x 150 and stretched to the screen: soft
# grain, darker toward the edges, so the pieces on them stand out.

BACKDROP_GRAIN = paint.grain(31)


def vignette(x, y, w=200, h=150):
    return math.hypot((x + 0.5 - w / 2.0) / (w / 2.0), (y + 0.5 - h / 2.0) / (h / 2.0))


def table(x, y):
    # The word and hidden-object games' table: boards running across, dark
    # walnut (no redder than the letters' brown ink, so that it never passes
    # for it).
    board = int(y // 25)
    t = WOOD_GRAIN(x / 30.0 + board * 17, y / 1.8)
    c = mix((40, 28, 18), (74, 52, 34), 0.25 + 0.75 * t)
    if y % 25 < 1:
        c = mix(c, (20, 12, 6), 0.6)
    return mix(c, (20, 12, 6), 0.5 * _scene_art.smooth(0.6, 1.4, vignette(x, y))) + (255,)


def baize(x, y):
    # The jigsaw's cloth: green felt.
    t = BACKDROP_GRAIN(x / 7.0, y / 7.0)
    c = mix((58, 80, 50), (80, 104, 66), t)
    return mix(c, (22, 34, 20), 0.55 * _scene_art.smooth(0.55, 1.4, vignette(x, y))) + (255,)


def plaster(x, y):
    # The scales' wall: warm plaster.
    t = BACKDROP_GRAIN(x / 18.0 + 40, y / 12.0)
    c = mix((214, 194, 152), (190, 166, 122), t)
    return mix(c, (120, 96, 64), 0.5 * _scene_art.smooth(0.6, 1.45, vignette(x, y))) + (255,)


def list_item(state, x, y):
    # A row of a list (the players' names), 350 x 40, in the five button
    # states: a wooden plate drawn at the row's own size.
    return bevel(x, y, 350, 40, 2, BUTTON_FACES[state], GREY_DARK if state == 4 else DARK, 8)


def loading_track(state, x, y):
    # The loading bar, empty (cell 0) and full (cell 1): like the sliders'
    # groove, with a pale rim that stands out on the dark board under it.
    if not 6 <= y < 18:
        return (0, 0, 0, 0)
    face = (52, 34, 20) if state == 0 else GOLD
    c = bevel(x, y - 6, 32, 12, 2, face, (214, 182, 120), 6)
    if c[3] and state == 1 and y == 9:
        return mix(GOLD, (255, 246, 200), 0.5) + (c[3],)
    return c


def main():
    write_png("data/images/ui/panel.png", 48, 48, panel)
    write_png("data/images/ui/button.png", *strip(5, 40, 24, button))
    write_png("data/images/ui/checkbox.png", *strip(5, 24, 24, checkbox))
    write_png("data/images/ui/slider_track.png", *strip(2, 32, 24, track))
    write_png("data/images/ui/slider_thumb.png", *strip(5, 16, 24, thumb))
    write_png("data/images/ui/dialog.png", DIALOG, DIALOG, dialog_panel)
    write_png("data/images/ui/button_yes.png", *strip(5, 40, 24, tinted_button(YES_FACES)))
    write_png("data/images/ui/button_no.png", *strip(5, 40, 24, tinted_button(NO_FACES)))
    write_png("data/images/ui/field.png", 48, 48, field)
    write_png("data/images/ui/scroll_button.png", *strip(5, 20, 20, scroll_button))
    write_png("data/images/ui/scroll_track.png", 40, 20, scroll_track)
    write_png("data/images/ui/scroll_track_v.png", 20, 40, lambda x, y: scroll_track(x, y, vertical=True))
    write_png("data/images/ui/bar.png", 256, 48, bar)
    write_png("data/images/ui/bar_dark.png", 256, 48, dark_bar)
    write_png("data/images/ui/table.png", 200, 150, table)
    write_png("data/images/ui/baize.png", 200, 150, baize)
    write_png("data/images/ui/plaster.png", 200, 150, plaster)
    write_png("data/images/ui/list_item.png", *strip(5, 350, 40, list_item))
    write_png("data/images/ui/loading_bar.png", *strip(2, 32, 24, loading_track))


if __name__ == "__main__":
    main()
