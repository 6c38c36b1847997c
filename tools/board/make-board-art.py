#!/usr/bin/env python3
"""Draws the match-3 board's pictures: pieces, special pieces, coins,
selections, ice, blocks and resource cells for the three cell shapes.

Everything is computed pixel by pixel from simple shapes (our own art) and
written as PNG (RGBA, 8 bits) with zlib. Run from the repository root:
    python3 tools/board/make-board-art.py
The files land in gamedata/data/images/mach3/, where the resource group
"Common" of gamedata/properties/resources.xml names them.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gamedata", "data", "images", "mach3")

PIECE = 48  # side of a piece picture
# Cell extents (width, height) by shape word; the rhombic cells are those of
# the swap rules (the chain rules' are two pixels larger and draw the same).
SHAPES = {"QUAD": (54, 54), "RHOMB": (78, 78), "HEX": (65, 58)}


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats 0..1."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes(int(round(clamp(c) * 255)) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(png)


def strip(name, cel_w, cel_h, cels, cel_pixel):
    """A one-row strip: cel_pixel(cel, x, y)."""
    write_png(name, cel_w * cels, cel_h, lambda x, y: cel_pixel(x // cel_w, x % cel_w, y))


def coverage(inside, x, y, n=3):
    """Share of an n x n supersampled pixel for which inside(px, py) holds."""
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def over(top, bottom):
    """top over bottom, straight alpha."""
    tr, tg, tb, ta = top
    br, bg, bb, ba = bottom
    a = ta + ba * (1 - ta)
    if a <= 0:
        return (0, 0, 0, 0)
    return ((tr * ta + br * ba * (1 - ta)) / a, (tg * ta + bg * ba * (1 - ta)) / a,
            (tb * ta + bb * ba * (1 - ta)) / a, a)


# ---- shapes, as distance-like tests in a w x h box

def shape_inside(word, w, h, inset=0.0):
    cx, cy = w / 2.0, h / 2.0
    if word == "QUAD":
        r = 7.0
        def inside(x, y):
            dx = max(abs(x - cx) - (cx - inset - r), 0)
            dy = max(abs(y - cy) - (cy - inset - r), 0)
            return dx * dx + dy * dy <= r * r
    elif word == "RHOMB":
        def inside(x, y):
            return abs(x - cx) / (cx - inset) + abs(y - cy) / (cy - inset) <= 1.0
    else:
        half = 16.0
        def inside(x, y):
            dy = abs(y - cy)
            dx = abs(x - cx)
            if dy > cy - inset:
                return False
            # slanted edges from (inset, cy) to (half + inset, inset)
            return dx <= (cx - inset) - half * dy / (cy - inset)
    return inside


def shape_pixel(word, w, h, fill, edge, inset=1.0, border=2.5):
    outer = shape_inside(word, w, h, inset)
    inner = shape_inside(word, w, h, inset + border)

    def pixel(x, y):
        a = coverage(outer, x, y)
        if a == 0:
            return (0, 0, 0, 0)
        b = coverage(inner, x, y)
        f = fill(x, y) if callable(fill) else fill
        c = tuple(f[i] * b + edge[i] * (1 - b) for i in range(3))
        return c + (a,)
    return pixel


# ---- pieces

GEMS = [  # colour, shape
    ((0.86, 0.22, 0.18), "disc"),
    ((0.22, 0.45, 0.92), "drop"),
    ((0.95, 0.80, 0.15), "triangle"),
    ((0.25, 0.75, 0.30), "square"),
    ((0.62, 0.30, 0.80), "star"),
    ((0.98, 0.55, 0.12), "hexagon"),
    ((0.86, 0.89, 0.96), "diamond"),
]


def glyph_inside(kind, x, y, s=PIECE):
    c = s / 2.0
    dx, dy = (x - c) / c, (y - c) / c
    r = math.hypot(dx, dy)
    if kind == "disc":
        return r <= 0.80
    if kind == "drop":
        return r <= 0.62 and dy > -0.1 or (abs(dx) <= (0.62 * (dy + 0.85) / 0.75) and -0.85 <= dy <= -0.1)
    if kind == "triangle":
        return dy <= 0.65 and abs(dx) <= (dy + 0.85) * 0.62
    if kind == "square":
        return max(abs(dx), abs(dy)) <= 0.66
    if kind == "hexagon":
        # flat top and bottom, points to the sides
        return abs(dy) <= 0.66 and abs(dx) <= 0.80 - 0.55 * abs(dy) / 0.95
    if kind == "diamond":
        return abs(dx) / 0.72 + abs(dy) / 0.86 <= 1.0
    if kind == "star":
        a = math.atan2(dy, dx)
        return r <= 0.45 + 0.38 * (0.5 + 0.5 * math.cos(5 * a + math.pi / 2))
    return False


def piece(name, colour, glyph, mark=None):
    def pixel(x, y):
        a = coverage(lambda px, py: glyph_inside(glyph, px, py), x, y)
        if a == 0:
            return (0, 0, 0, 0)
        # light from the upper left
        shade = 1.0 - 0.35 * ((x + y) / (2.0 * PIECE))
        hi = max(0.0, 1.0 - math.hypot(x - PIECE * 0.36, y - PIECE * 0.32) / (PIECE * 0.16))
        c = tuple(clamp(colour[i] * shade + 0.6 * hi) for i in range(3))
        if mark is not None:
            m = mark(x, y)
            if m:
                c = over(m, c + (1.0,))[:3]
        return c + (a,)
    write_png(name, PIECE, PIECE, pixel)


def line_mark(points, width, colour):
    """A polyline mark: distance to any segment within width."""
    def mark(x, y):
        best = 1e9
        for (x1, y1), (x2, y2) in zip(points, points[1:]):
            vx, vy = x2 - x1, y2 - y1
            t = clamp(((x - x1) * vx + (y - y1) * vy) / (vx * vx + vy * vy))
            best = min(best, math.hypot(x - x1 - t * vx, y - y1 - t * vy))
        a = clamp(width - best)
        return colour + (a,) if a > 0 else None
    return mark


def ring_mark(cx, cy, r, width, colour):
    def mark(x, y):
        a = clamp(width - abs(math.hypot(x - cx, y - cy) - r))
        return colour + (a,) if a > 0 else None
    return mark


def specials():
    white = (1.0, 1.0, 1.0)
    dark = (0.1, 0.1, 0.12)
    piece("unique.png", (0.95, 0.55, 0.75), "star", ring_mark(24, 24, 7, 2.0, white))
    piece("hint.png", (0.30, 0.80, 0.85), "disc", line_mark([(18, 18), (24, 13), (30, 18), (24, 25), (24, 30)], 2.2, white))
    piece("pick.png", (0.55, 0.55, 0.60), "disc", line_mark([(14, 34), (34, 14), (26, 12), (38, 24), (34, 14)], 2.4, dark))
    piece("bomb.png", (0.20, 0.20, 0.24), "disc", line_mark([(30, 14), (36, 8), (40, 10)], 2.2, (1.0, 0.7, 0.2)))
    piece("lightning.png", (0.25, 0.30, 0.70), "disc", line_mark([(28, 8), (18, 26), (28, 24), (20, 40)], 2.6, (1.0, 0.95, 0.4)))
    piece("napalm.png", (0.90, 0.45, 0.10), "drop", line_mark([(10, 30), (38, 30)], 2.5, (1.0, 0.9, 0.3)))
    piece("colorbomb.png", (0.85, 0.85, 0.85), "disc",
          lambda x, y: (GEMS[int((math.atan2(y - 24, x - 24) + math.pi) / (2 * math.pi) * 5) % 5][0] + (0.85,))
          if math.hypot(x - 24, y - 24) < 12 else None)
    piece("chainlightning.png", (0.35, 0.20, 0.60), "disc",
          line_mark([(8, 20), (18, 28), (24, 18), (32, 28), (40, 20)], 2.4, (1.0, 0.95, 0.4)))


def coins():
    """Coins of 1, 2 and 3: four cels of a coin turning about its vertical axis."""
    for value, name in ((1, "coin1.png"), (2, "coin2.png"), (3, "coin3.png")):
        def cel(i, x, y, value=value):
            squeeze = [1.0, 0.6, 0.2, 0.6][i]
            c = PIECE / 2.0
            dx, dy = (x + 0.5 - c) / (c * 0.8 * squeeze), (y + 0.5 - c) / (c * 0.8)
            r = math.hypot(dx, dy)
            if r > 1.0:
                return (0, 0, 0, 0)
            gold = (0.95, 0.78, 0.25) if r < 0.8 else (0.80, 0.58, 0.12)
            # pips for the value on the face
            if squeeze > 0.5:
                for k in range(value):
                    px = c + (k - (value - 1) / 2.0) * 9 * squeeze
                    if math.hypot(x + 0.5 - px, y + 0.5 - c) < 3.0:
                        gold = (0.55, 0.35, 0.05)
            return gold + (clamp((1.0 - r) * c * 0.8 * squeeze),)
        strip(name, PIECE, PIECE, 4, cel)


def selections_and_marks():
    for word, (w, h) in SHAPES.items():
        for kind, colour in (("GOOD", (0.3, 1.0, 0.35)), ("BAD", (1.0, 0.25, 0.2))):
            outer = shape_inside(word, w, h, 0.5)
            inner = shape_inside(word, w, h, 4.0)

            def pixel(x, y, outer=outer, inner=inner, colour=colour):
                a = coverage(outer, x, y) - coverage(inner, x, y)
                return colour + (clamp(a),)
            write_png(f"selection_{word.lower()}_{kind.lower()}.png", w, h, pixel)
    # The chain's arrow points right (angle 0); the hint is a pulsing ring.
    write_png("arrow.png", 24, 16, lambda x, y: (1.0, 1.0, 0.9, clamp(coverage(
        lambda px, py: (px < 14 and abs(py - 8) < 2.5) or (px >= 12 and abs(py - 8) < (23 - px) * 0.75), x, y))))
    write_png("selection_hint.png", PIECE, PIECE, lambda x, y: (1.0, 1.0, 0.6, clamp(
        3.0 - abs(math.hypot(x + 0.5 - 24, y + 0.5 - 24) - 20)) * 0.9))


def layers():
    for word, (w, h) in SHAPES.items():
        lw, lh = w - 6, h - 6  # drawn over the piece, a little inside the cell
        inside = shape_inside(word, lw, lh, 1.0)

        def ice(cel, x, y):
            a = coverage(inside, x, y)
            if a == 0:
                return (0, 0, 0, 0)
            streak = 1.0 if (x - y) % 9 in (0, 1) and cel >= 0 else 0.0
            frost = 0.30 + 0.18 * cel + 0.25 * streak
            return (0.80 + 0.2 * streak, 0.92, 1.0, a * clamp(frost))
        strip(f"{word.lower()}_frozen.png", lw, lh, 3, ice)

        def block(cel, x, y):
            a = coverage(inside, x, y)
            if a == 0:
                return (0, 0, 0, 0)
            # planks: one, two or three bars across the piece, with nails
            bars = [(0.42, 0.58)] if cel == 0 else [(0.25, 0.40), (0.60, 0.75)] if cel == 1 else \
                [(0.14, 0.28), (0.43, 0.57), (0.72, 0.86)]
            v = (y + 0.5) / lh
            for top, bottom in bars:
                if top <= v <= bottom:
                    grain = 0.05 * math.sin(x * 0.7 + cel)
                    nail = math.hypot(x - lw * 0.2, y - lh * (top + bottom) / 2) < 2 or \
                        math.hypot(x - lw * 0.8, y - lh * (top + bottom) / 2) < 2
                    c = (0.25, 0.22, 0.2) if nail else (0.55 + grain, 0.36 + grain, 0.18)
                    return c + (a,)
            return (0.3, 0.2, 0.1, a * 0.25)
        strip(f"{word.lower()}_block.png", lw, lh, 3, block)


def cells():
    palettes = {0: ((0.46, 0.62, 0.42), (0.36, 0.28, 0.16)),   # timber: grass over brown wood
                1: ((0.58, 0.60, 0.64), (0.32, 0.32, 0.36))}   # stone: pale over dark rock
    for word, (w, h) in SHAPES.items():
        for res, (light, deep) in palettes.items():
            def cel(i, x, y, light=light, deep=deep):
                t = i / 2.0  # 0, 1 or 2 layers left under the cell
                tex = 0.04 * math.sin(x * 1.3 + y * 0.7) * (1 + i)
                fill = tuple(clamp(light[k] * (1 - 0.55 * t) + deep[k] * 0.55 * t + tex) for k in range(3))
                edge = tuple(c * 0.55 for c in fill)
                return shape_pixel(word, w, h, fill, edge)(x, y)
            strip(f"{word.lower()}_cell_res{res}.png", w, h, 3, cel)


def main():
    for i, (colour, glyph) in enumerate(GEMS):
        piece(f"gem{i}.png", colour, glyph)
    specials()
    coins()
    selections_and_marks()
    layers()
    cells()


if __name__ == "__main__":
    main()
