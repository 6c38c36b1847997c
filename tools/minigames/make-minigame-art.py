#!/usr/bin/env python3
"""Draws the pictures of the sample jigsaw and balance levels.

Everything here is our own, computed pixel by pixel and written as PNG
through the writer of tools/scenes/make-scene-art.py:
- data/images/puzzle/meadow.png: the jigsaw level's picture, a meadow with a
  mill by a river under a sunny sky (400 x 300, regions of clearly different
  colour and shape so that the pieces can be told apart);
- data/images/puzzle/hint_arrow.png: the hint arrow (pointing right);
- data/images/balance/: the scales (beam, pans, stand), the brass weights
  of 1, 2, 4 and 8 (as many pips as they weigh), the hint mark, and the
  five things to weigh (each standing on its picture's bottom row).
Run from the repository root:  python3 tools/minigames/make-minigame-art.py
"""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png
clamp = _scene_art.clamp
smooth = _scene_art.smooth


def mix(a, b, t):
    t = clamp(t)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def over(top, bottom):
    """Composites an RGBA pixel over another."""
    ta = top[3] / 255.0
    ba = bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a <= 0:
        return (0, 0, 0, 0)
    rgb = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], a * 255)


# ---------------------------------------------------------------- the meadow

def meadow(x, y):
    w, h = 400.0, 300.0
    sky = mix((90, 150, 225), (200, 225, 250), y / 150.0)
    c = sky + (255,)
    # Sun with a soft halo.
    d = math.hypot(x - 320, y - 60)
    if d < 70:
        c = over((255, 240, 150, 255 * smooth(70, 28, d)), c)
    # Clouds: a few overlapping discs.
    for cx, cy, r in ((80, 50, 22), (105, 44, 28), (132, 52, 20), (210, 90, 16), (228, 84, 20)):
        dc = math.hypot(x - cx, (y - cy) * 1.6)
        if dc < r + 2:
            c = over((250, 250, 255, 230 * smooth(r + 2, r - 2, dc)), c)
    # Far hills, then the near meadow.
    far = 150 + 22 * math.sin(x / 53.0) + 10 * math.sin(x / 17.0 + 1.0)
    if y > far:
        c = over(mix((80, 140, 90), (60, 120, 70), (y - far) / 60.0) + (255 * smooth(far, far + 1.5, y),), c)
    near = 195 + 14 * math.sin(x / 71.0 + 2.0)
    if y > near:
        c = over(mix((110, 180, 70), (70, 150, 50), (y - near) / 100.0) + (255 * smooth(near, near + 1.5, y),), c)
    # The river winding down from the hills to the bottom left.
    rx = 250 - (y - 160) * 1.1 + 18 * math.sin(y / 23.0)
    half = 6 + (y - 160) * 0.22
    if y > 160 and abs(x - rx) < half + 1.5:
        water = mix((70, 130, 210), (150, 200, 240), 0.5 + 0.5 * math.sin((x + y * 2) / 6.0))
        c = over(water + (255 * smooth(half + 1.5, half - 0.5, abs(x - rx)),), c)
    # The mill: a stone tower with a roof and four sails.
    if 300 <= x <= 340 and 150 <= y <= 215:
        stone = (200, 190, 170) if (int(x) // 8 + int(y) // 6) % 2 == 0 else (185, 175, 155)
        c = stone + (255,)
        if 314 <= x <= 326 and 195 <= y <= 215:
            c = (90, 60, 40, 255)
    roof = 150 - (20 - abs(x - 320))
    if 300 <= x <= 340 and roof <= y < 150:
        c = (170, 60, 50, 255)
    hub_x, hub_y = 320, 138
    for k in range(4):
        a = math.pi / 4 + k * math.pi / 2
        ux, uy = math.cos(a), math.sin(a)
        along = (x - hub_x) * ux + (y - hub_y) * uy
        across = -(x - hub_x) * uy + (y - hub_y) * ux
        if 4 < along < 55 and abs(across) < 7:
            frame = abs(across) > 5.5 or int(along) % 9 < 2
            c = (110, 80, 50, 255) if frame else (240, 235, 220, 255)
    if math.hypot(x - hub_x, y - hub_y) < 4.5:
        c = (80, 60, 40, 255)
    # Flowers in the meadow: small discs in a fixed scatter.
    for k in range(40):
        fx = (k * 97) % 400
        fy = 215 + (k * 53) % 80
        if math.hypot(x - fx, y - fy) < 3.2:
            c = ((240, 80, 80), (250, 220, 60), (250, 250, 250), (200, 110, 230))[k % 4] + (255,)
    return c


def hint_arrow(x, y):
    # 32 x 32, pointing right: a green arrow head with a dark rim.
    cx, cy = x + 0.5, y + 0.5
    inside_head = cx >= 8 and abs(cy - 16) <= (30 - cx) * 0.75
    inside_rim = cx >= 6 and abs(cy - 16) <= (32 - cx) * 0.8
    if inside_head:
        return (78, 255, 0, 255)
    if inside_rim:
        return (20, 80, 0, 255)
    return (0, 0, 0, 0)


# ---------------------------------------------------------------- the scales

BRASS = (205, 160, 70)
BRASS_DARK = (130, 95, 35)
WOOD = (120, 80, 40)
WOOD_LIGHT = (170, 120, 60)


def beam(x, y):
    # 400 x 14: a wooden bar with a brass pivot in the middle.
    if math.hypot(x - 200, y - 7) < 7:
        return BRASS + (255,)
    edge = y < 2 or y > 11
    return (WOOD if edge else WOOD_LIGHT) + (255,)


def pan(x, y):
    # 140 x 130: two strings from the top middle to a brass dish at the bottom.
    top = (70, 0)
    for end in (14, 126):
        # distance to the string from the top to (end, 112)
        ax, ay = end - top[0], 112 - top[1]
        t = clamp(((x - top[0]) * ax + (y - top[1]) * ay) / (ax * ax + ay * ay))
        d = math.hypot(x - (top[0] + ax * t), y - (top[1] + ay * t))
        if d < 1.2:
            return (70, 60, 50, 255)
    if y >= 110:
        # the dish: a flat bowl
        dy = y - 110
        half = 70 - dy * dy * 0.25
        if abs(x + 0.5 - 70) <= half:
            return mix(BRASS, BRASS_DARK, dy / 20.0) + (255,)
    return (0, 0, 0, 0)


def stand(x, y):
    # 60 x 260: a post on a foot.
    if y > 240:
        return (WOOD if y > 252 else WOOD_LIGHT) + (255,)
    if 24 <= x < 36:
        return (WOOD_LIGHT if x < 30 else WOOD) + (255,)
    return (0, 0, 0, 0)


def weight_picture(size, weight):
    """A brass weight of size x size: a trapezoid body with a knob and as many
    dark pips as it weighs, in rows of at most four (1, 2, 2 x 2, 2 x 4)."""
    per_row = 2 if weight == 4 else min(weight, 4)
    rows = [per_row] * (weight // per_row) + ([weight % per_row] if weight % per_row else [])
    body_top = size * 0.3
    # Row centres over the lower part of the body, where it is widest.
    centres = [body_top + (size - body_top) * (0.55 if len(rows) == 1 else 0.35 + 0.4 * r / (len(rows) - 1))
               for r in range(len(rows))]
    radius = size * (0.065 if weight < 8 else 0.055)
    spacing = size * (0.22 if per_row <= 2 else 0.17)

    def pixel(x, y):
        cx = x + 0.5 - size / 2.0
        if y + 0.5 >= body_top:
            t = (y + 0.5 - body_top) / (size - body_top)
            half = size * (0.32 + 0.16 * t)
            if abs(cx) <= half:
                shade = mix(BRASS, BRASS_DARK, abs(cx) / half * 0.8)
                for count, cy in zip(rows, centres):
                    for k in range(count):
                        px = (k - (count - 1) / 2.0) * spacing
                        if math.hypot(cx - px, y + 0.5 - cy) < radius:
                            return (60, 40, 10, 255)
                return shade + (255,)
        knob = math.hypot(cx, y + 0.5 - size * 0.18)
        if knob < size * 0.12:
            return BRASS_DARK + (255,)
        return (0, 0, 0, 0)
    return pixel


def hint_mark(x, y):
    # 20 x 16: a green arrow pointing down onto the weight.
    cx = x + 0.5 - 10
    if y < 7 and abs(cx) < 3:
        return (78, 255, 0, 255)
    if y >= 7 and abs(cx) <= (16 - y) * 1.1:
        return (78, 255, 0, 255)
    return (0, 0, 0, 0)


def standing(picture, size):
    """The picture moved down so that its lowest opaque row is its last: the
    game stands a thing with its picture's bottom on the pan's dish."""
    lowest = max((y for y in range(size) for x in range(size) if picture(x, y)[3] > 0), default=size - 1)
    drop = size - 1 - lowest
    return lambda x, y: picture(x, y - drop) if y >= drop else (0, 0, 0, 0)


def thing(kind):
    """48 x 48 pictures of the things to weigh, standing on their bottom row."""
    return standing(thing_drawing(kind), 48)


def thing_drawing(kind):
    def pixel(x, y):
        cx, cy = x + 0.5 - 24, y + 0.5 - 24
        r = math.hypot(cx, cy)
        if kind == "apple":
            if -3 < cx < 1 and -22 < cy < -12:
                return (100, 70, 30, 255)
            body = math.hypot(cx * 1.05, cy * 1.15 - 2)
            if body < 18:
                return mix((230, 60, 50), (150, 20, 20), body / 18.0 + cx / 60.0) + (255,)
        elif kind == "pear":
            body = math.hypot(cx, (cy - 6) * 1.0)
            neck = math.hypot(cx, (cy + 8) * 1.3)
            if body < 15 or neck < 10:
                return mix((200, 210, 80), (120, 150, 40), (cx + 15) / 40.0) + (255,)
            if -1 < cx < 2 and -22 < cy < -14:
                return (100, 70, 30, 255)
        elif kind == "cheese":
            if cy > -6 and cy < 14 and abs(cx) < 20 - (cy + 6) * 0.0:
                hole = any(math.hypot(cx - hx, cy - hy) < 3.5 for hx, hy in ((-8, 2), (6, 6), (10, -1), (-2, 9)))
                if hole:
                    return (200, 160, 40, 255)
                return (250, 215, 80, 255)
            if -14 <= cy <= -6 and abs(cx) < 20 - (-6 - cy) * 2.2:
                return (255, 230, 120, 255)
        elif kind == "bread":
            body = math.hypot(cx / 22.0, (cy - 2) / 14.0)
            if body < 1:
                crust = mix((220, 160, 80), (150, 90, 40), body)
                if any(abs(cx - sx - (cy - 2) * 0.5) < 1.5 and abs(cy - 2) < 9 for sx in (-10, 0, 10)):
                    return (250, 220, 160, 255)
                return crust + (255,)
        elif kind == "pumpkin":
            body = math.hypot(cx / 22.0, (cy - 3) / 17.0)
            if body < 1:
                ribs = 0.5 + 0.5 * math.cos(cx / 22.0 * math.pi * 2.5)
                return mix((240, 130, 30), (190, 80, 10), ribs * 0.6 + body * 0.4) + (255,)
            if -3 < cx < 3 and -22 < cy < -12:
                return (60, 110, 40, 255)
        return (0, 0, 0, 0)
    return pixel


def main():
    write_png("data/images/puzzle/meadow.png", 400, 300, meadow)
    write_png("data/images/puzzle/hint_arrow.png", 32, 32, hint_arrow)
    write_png("data/images/balance/beam.png", 400, 14, beam)
    write_png("data/images/balance/pan.png", 140, 130, pan)
    write_png("data/images/balance/stand.png", 60, 260, stand)
    for weight, size in ((1, 24), (2, 30), (4, 36), (8, 44)):
        write_png("data/images/balance/weight%d.png" % weight, size, size, weight_picture(size, weight))
    write_png("data/images/balance/hint.png", 20, 16, hint_mark)
    for kind in ("apple", "pear", "cheese", "bread", "pumpkin"):
        write_png("data/images/balance/%s.png" % kind, 48, 48, thing(kind))


if __name__ == "__main__":
    main()
