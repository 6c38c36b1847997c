#!/usr/bin/env python3
"""Draws the pictures and the chime of the sample scenes and particle effects.

Everything here is our own: simple shapes computed pixel by pixel and written
as PNG (RGBA, 8 bits) with zlib, and one WAV made of decaying sine partials.
Run from the repository root:  python3 tools/scenes/make-scene-art.py
The files land under gamedata/ where the scene files and the effect table
name them.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gamedata")


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smooth(edge0, edge1, x):
    t = clamp((x - edge0) / (edge1 - edge0))
    return t * t * (3 - 2 * t)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((int(clamp(r, 0, 255)), int(clamp(g, 0, 255)), int(clamp(b, 0, 255)),
                           int(clamp(a, 0, 255))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(png)


def write_wav(path, rate, samples):
    data = b"".join(struct.pack("<h", int(clamp(s, -1.0, 1.0) * 32767)) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(header + data)


def star_shape(dx, dy, points, inner, outer):
    """Distance-like value < 0 inside a star of the given arm count and radii."""
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    sector = math.pi / points
    f = abs(((a % (2 * sector)) - sector) / sector)  # 1 on an arm, 0 between arms
    edge = inner + (outer - inner) * (f ** 3)
    return r - edge


def emblem(x, y):
    # A golden eight-pointed star in a thin ring, soft-edged, on transparency.
    c = 47.5
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    ring = 1.0 - smooth(1.0, 2.2, abs(r - 42.0))
    star = 1.0 - smooth(-1.0, 1.0, star_shape(dx, dy, 8, 14.0, 36.0))
    shade = 0.75 + 0.25 * clamp(1.0 - (dx + dy) / 90.0)
    a = max(ring, star)
    gold = (255 * shade, 196 * shade, 64 * shade)
    centre = 1.0 - smooth(5.0, 9.0, r)
    return (gold[0] + (255 - gold[0]) * centre, gold[1] + (250 - gold[1]) * centre,
            gold[2] + (220 - gold[2]) * centre, 255 * a)


def curtain(x, y):
    # Deep red folds with a gold fringe along the bottom; opaque.
    fold = 0.55 + 0.45 * math.cos(x / 400.0 * 2 * math.pi * 6.5) ** 2
    light = 0.8 + 0.2 * (1.0 - y / 600.0)
    if y >= 572:
        tassel = 0.6 + 0.4 * abs(math.sin(x * 0.45))
        return (230 * tassel, 170 * tassel, 50 * tassel, 255)
    return (150 * fold * light + 20, 16 * fold * light, 28 * fold * light, 255)


def twinkle(x, y):
    # Four cells of a four-point star, each brighter and longer-armed.
    cell = x // 16
    dx, dy = (x % 16) - 7.5, y - 7.5
    arms = 3.0 + cell * 1.4
    v = 1.0 - smooth(-0.8, 0.8, star_shape(dx, dy, 4, 1.2, arms))
    core = 1.0 - smooth(0.5, 2.5, math.hypot(dx, dy))
    a = max(v * (0.55 + 0.15 * cell), core)
    return (255, 250, 215, 255 * a)


def spark(x, y):
    r = math.hypot(x - 7.5, y - 7.5)
    a = clamp(1.0 - r / 8.0) ** 2
    return (255, 255, 255, 255 * a)


def glow(x, y):
    r = math.hypot(x - 15.5, y - 15.5)
    a = math.exp(-(r / 7.0) ** 2)
    return (255, 255, 255, 255 * a)


def ring(x, y):
    r = math.hypot(x - 15.5, y - 15.5)
    a = 1.0 - smooth(0.6, 1.8, abs(r - 12.0))
    return (255, 255, 255, 255 * a)


def heart_points():
    # The classic parametric heart, 1.7 pixels to the unit, centred on (32, 30).
    points = set()
    for i in range(720):
        t = i * 2 * math.pi / 720
        hx = 16 * math.sin(t) ** 3
        hy = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        points.add((int(round(32 + 1.7 * hx)), int(round(30 - 1.7 * hy))))
    return points


HEART = heart_points()


def heart_area(x, y):
    # The outline of a heart: the spawning points of the "heart" effect.
    return (255, 255, 255, 255 if (x, y) in HEART else 0)


def chime(rate=22050, seconds=0.9):
    partials = [(880.0, 0.5, 3.0), (1320.0, 0.3, 4.0), (1760.0, 0.2, 6.0), (2637.0, 0.1, 9.0)]
    out = []
    for i in range(int(rate * seconds)):
        t = i / rate
        attack = clamp(t / 0.004)
        out.append(0.6 * attack * sum(a * math.exp(-d * t) * math.sin(2 * math.pi * f * t) for f, a, d in partials))
    return out


def main():
    write_png("data/images/scenes/emblem.png", 96, 96, emblem)
    write_png("data/images/scenes/curtain.png", 400, 600, curtain)
    write_png("data/images/scenes/twinkle.png", 64, 16, twinkle)
    write_png("data/images/effects/spark.png", 16, 16, spark)
    write_png("data/images/effects/glow.png", 32, 32, glow)
    write_png("data/images/effects/ring.png", 32, 32, ring)
    write_png("data/images/effects/heart_area.png", 64, 64, heart_area)
    write_wav("data/sounds/chime.wav", 22050, chime())


if __name__ == "__main__":
    main()
