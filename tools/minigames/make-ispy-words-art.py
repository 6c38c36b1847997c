#!/usr/bin/env python3
"""Draws the pictures of the hidden-object and word games: the sample
hidden-object scene and its objects (each on a transparent ground, so that
presses on the clear parts fall through), the word game's cells and
selector.

Everything is computed pixel by pixel from simple shapes (our own art) and
written as PNG (RGBA, 8 bits) with zlib. Run from the repository root:
    python3 tools/minigames/make-ispy-words-art.py
The files land in gamedata/data/images/ispy/ and gamedata/data/images/words/,
named by the groups of gamedata/properties/resources.xml.
"""
import math
import os
import struct
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gamedata", "data", "images")


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def write_png(path, width, height, pixel):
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

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(d):
    """Anti-aliased inside-ness of a signed distance (negative inside)."""
    return clamp(0.5 - d)


def shade(colour, light):
    return tuple(clamp(c * light) for c in colour)


def shape_picture(width, height, parts):
    """parts: list of (signed distance fn(x, y), colour rgb); later parts lie on top."""
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = (0.0, 0.0, 0.0, 0.0)
        for dist, colour in parts:
            a = coverage(dist(px, py))
            if a <= 0:
                continue
            light = 1.0 + 0.25 * (0.5 - py / height)
            r, g, b = shade(colour, light)
            oa = out[3]
            na = a + oa * (1 - a)
            if na <= 0:
                continue
            out = tuple((c * a + oc * oa * (1 - a)) / na for c, oc in zip((r, g, b), out[:3])) + (na,)
        return out
    return pixel


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def dist(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - radius
    return dist


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def union(*fns):
    return lambda x, y: min(f(x, y) for f in fns)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def polygon(points):
    def dist(x, y):
        d = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey))
            d = min(d, math.hypot(x - ax - ex * t, y - ay - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (by - ay):
                inside = not inside
        return -d if inside else d
    return dist


# ---- the hidden-object scene and its objects

def scene(x, y):
    """A room: a warm wall with planks, a floor, a window and two shelves."""
    w, h = 640, 440
    if y > 330:
        t = (y - 330) / 110
        base = (0.45 - 0.1 * t, 0.30 - 0.08 * t, 0.18 - 0.05 * t)
        if (x + (y // 22) * 37) % 90 < 2:
            base = shade(base, 0.7)
        return base + (1.0,)
    base = (0.78, 0.66, 0.48)
    if x % 80 < 2:
        base = shade(base, 0.85)
    if 420 <= x <= 580 and 40 <= y <= 200:
        if abs(x - 500) < 3 or abs(y - 120) < 3 or x < 426 or x > 574 or y < 46 or y > 194:
            return (0.42, 0.28, 0.15, 1.0)
        sky = 1 - (y - 40) / 160
        return (0.55 + 0.2 * sky, 0.75 + 0.15 * sky, 0.95, 1.0)
    for top in (150, 260):
        if 40 <= x <= 360 and top <= y <= top + 10:
            return (0.5, 0.32, 0.18, 1.0)
        if 40 <= x <= 360 and top + 10 < y <= top + 16:
            return (0.6, 0.5, 0.36, 1.0)
    vignette = 1 - 0.25 * (((x - w / 2) / (w / 2)) ** 2 + ((y - h / 2) / (h / 2)) ** 2)
    return shade(base, vignette) + (1.0,)


OBJECTS = {
    # name: (width, height, parts)
    "cup": (40, 36, [
        (union(box(4, 8, 28, 34, 5), ring(31, 20, 7, 4)), (0.85, 0.85, 0.92)),
        (box(4, 8, 28, 13, 2), (0.35, 0.55, 0.85)),
    ]),
    "key": (44, 20, [
        (union(ring(9, 10, 6, 5), box(14, 8, 42, 12), box(34, 12, 37, 18), box(39, 12, 42, 17)), (0.85, 0.68, 0.2)),
    ]),
    "bell": (36, 40, [
        (union(polygon([(18, 3), (30, 12), (32, 32), (4, 32), (6, 12)]), box(2, 30, 34, 35, 2)), (0.9, 0.75, 0.25)),
        (circle(18, 36, 3.5), (0.55, 0.4, 0.15)),
    ]),
    "lamp": (34, 48, [
        (polygon([(8, 2), (26, 2), (32, 20), (2, 20)]), (0.95, 0.85, 0.55)),
        (box(15, 20, 19, 42), (0.4, 0.3, 0.22)),
        (box(6, 41, 28, 46, 2), (0.35, 0.25, 0.18)),
    ]),
    "book": (40, 30, [
        (box(2, 4, 38, 28, 2), (0.7, 0.18, 0.15)),
        (box(6, 8, 34, 12), (0.95, 0.85, 0.5)),
    ]),
    "apple": (32, 34, [
        (union(circle(11, 20, 10), circle(21, 20, 10)), (0.85, 0.15, 0.12)),
        (box(15, 3, 17, 11), (0.4, 0.25, 0.1)),
        (polygon([(17, 8), (27, 3), (24, 10)]), (0.3, 0.65, 0.2)),
    ]),
    "gem": (32, 32, [
        (polygon([(16, 2), (30, 14), (16, 30), (2, 14)]), (0.35, 0.85, 0.9)),
        (polygon([(16, 2), (22, 14), (16, 30), (10, 14)]), (0.6, 0.95, 1.0)),
    ]),
    "mouse": (30, 20, [
        (union(circle(14, 12, 7), circle(22, 8, 4), box(2, 13, 10, 14)), (0.55, 0.55, 0.58)),
    ]),
    "star": (34, 34, [
        (polygon([(17 + 15 * math.sin(i * math.pi / 5) * (1 if i % 2 == 0 else 0.45),
                   18 - 15 * math.cos(i * math.pi / 5) * (1 if i % 2 == 0 else 0.45)) for i in range(10)]),
         (0.95, 0.8, 0.2)),
    ]),
}


# ---- the word game

CELL = 68


def word_cells(x, y):
    """Four cels side by side: plain, under the pointer, right, right under the pointer."""
    cel, lx = divmod(x, CELL)
    d = box(2, 2, CELL - 2, CELL - 2, 10)(lx + 0.5, y + 0.5)
    a = coverage(d)
    base = [(0.93, 0.84, 0.66), (0.98, 0.9, 0.72), (0.72, 0.88, 0.58), (0.8, 0.95, 0.66)][cel]
    edge = coverage(-d - 3)
    light = 1.0 - 0.15 * (y / CELL)
    colour = shade(base, light if edge > 0 else 0.75)
    return colour + (a,)


def selector(x, y):
    d = box(1, 1, CELL - 1, CELL - 1, 12)(x + 0.5, y + 0.5)
    a = coverage(abs(d + 2) - 2)
    return (0.95, 0.55, 0.1, a)


def main():
    write_png(os.path.join(DATA, "ispy", "scene1.png"), 640, 440, scene)
    for name, (w, h, parts) in OBJECTS.items():
        write_png(os.path.join(DATA, "ispy", name + ".png"), w, h, shape_picture(w, h, parts))
    write_png(os.path.join(DATA, "words", "cell.png"), 4 * CELL, CELL, word_cells)
    write_png(os.path.join(DATA, "words", "selector.png"), CELL, CELL, selector)


if __name__ == "__main__":
    main()
