#!/usr/bin/env python3
"""Makes the match-3 game screen's own sample data: the backgrounds of the
two sample resources, the chain-lightning strip, the slots' renewal shade,
the level and activity bar pictures, the socket of the activity bar's
reward, and the screen's short sounds.

Pictures are computed pixel by pixel (our own art) and written as PNG;
sounds are synthesised sine blips and sweeps written as 16-bit mono WAV.
Run from anywhere:
    python3 tools/mach3/make-mach3-data.py
"""
import math
import os
import random
import struct
import wave
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gamedata", "data")
IMAGES = os.path.join(DATA, "images", "mach3")
SOUNDS = os.path.join(DATA, "sounds")


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats 0..1."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(int(round(clamp(c) * 255)) for c in pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def background(path, top, bottom, wave_colour):
    """A sky-to-ground gradient with soft bands of hills."""
    def pixel(x, y):
        t = y / 599.0
        c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
        for k, (base, amp, freq) in enumerate(((360, 24, 0.011), (430, 18, 0.017), (500, 12, 0.023))):
            ridge = base + amp * math.sin(x * freq + k * 1.7)
            if y > ridge:
                s = 0.18 + 0.08 * k
                c = [c[i] * (1 - s) + wave_colour[i] * s for i in range(3)]
        return (c[0], c[1], c[2], 1.0)
    write_png(path, 800, 600, pixel)


def lightning(path, cols=4, rows=2, cw=64, ch=24):
    """Eight cels of a jagged bolt running left to right, brightest in the middle cels."""
    rnd = random.Random(7)
    paths = []
    for cel in range(cols * rows):
        pts = [ch / 2.0 + rnd.uniform(-ch / 3.0, ch / 3.0) for _ in range(9)]
        paths.append(pts)

    def pixel(x, y):
        cel = (y // ch) * cols + (x // cw)
        lx, ly = x % cw, y % ch
        pts = paths[cel]
        seg = lx / (cw - 1.0) * (len(pts) - 1)
        i = min(int(seg), len(pts) - 2)
        f = seg - i
        cy = pts[i] * (1 - f) + pts[i + 1] * f
        d = abs(ly - cy)
        glow = clamp(1.0 - d / (ch / 2.5))
        core = clamp(1.0 - d / 1.6)
        fade = 1.0 - abs(cel - 3.5) / 5.0
        a = clamp((glow * 0.6 + core) * fade)
        return (0.75 + 0.25 * core, 0.85 + 0.15 * core, 1.0, a)
    write_png(path, cols * cw, rows * ch, pixel)


def shade(path, size=48):
    """The renewal bar over a slot: a dark translucent rounded square."""
    def pixel(x, y):
        dx = max(abs(x + 0.5 - size / 2.0) - (size / 2.0 - 8), 0)
        dy = max(abs(y + 0.5 - size / 2.0) - (size / 2.0 - 8), 0)
        inside = dx * dx + dy * dy <= 64
        return (0.05, 0.05, 0.12, 0.6 if inside else 0.0)
    write_png(path, size, size, pixel)


def bar(path, w, h, full_colour):
    """Two cels side by side: the empty bar, a dark groove with rounded ends
    and a pale rim that reads on the dark wooden bars, and the full one, the
    same groove filled with a lit glassy colour."""
    r = h / 2.0

    def pixel(x, y):
        cel, lx = x // w, x % w
        px, py = lx + 0.5, y + 0.5
        dx = max(r - px, 0.0, px - (w - r))
        d = math.hypot(dx, py - r)
        if d > r:
            return (0.0, 0.0, 0.0, 0.0)
        alpha = clamp(r - d + 0.5)
        if d > r - 1.6:
            return (0.86, 0.74, 0.5, alpha)  # the rim
        if d > r - 3.0:
            return (0.16, 0.1, 0.05, 1.0)
        t = py / h
        if cel == 0:
            return (0.1 + 0.06 * t, 0.07 + 0.05 * t, 0.05 + 0.03 * t, 1.0)
        # Lit from above: a bright band under the top, deeper below.
        light = 1.25 - 0.55 * t + (0.25 if 0.2 < t < 0.38 else 0.0)
        return tuple(min(1.0, c * light) for c in full_colour) + (1.0,)
    write_png(path, 2 * w, h, pixel)


def socket(path, w=66, h=60, cx=36.0, cy=30.0, groove=14):
    """The round socket at the right end of the activity bar, where the reward
    waits for the bar to fill: a dark well in a pale rim like the groove's,
    lit from above, joined to the groove's end on its left by a short neck of
    the groove (the picture's left edge meets the bar's right end). The
    reward sits in the well as part of the bar; the bonus slots' buttons
    stand bare on the wooden bar, so the two do not look alike."""
    r_out, r_rim, r_well = 28.5, 24.5, 23.0
    g = groove / 2.0

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = math.hypot(px - cx, py - cy)
        if d <= r_out + 0.5:
            alpha = clamp(r_out - d + 0.5)
            if d > r_rim:
                # The rim, brighter toward its top.
                light = 1.12 - 0.3 * (py - (cy - r_out)) / (2 * r_out)
                rim = tuple(min(1.0, c * light) for c in (0.86, 0.74, 0.5))
                if alpha >= 1.0 or px >= cx:
                    return rim + (alpha,)
                # The left edge of the rim over the neck: the neck shows
                # through where the rim fades.
                under = neck(px, py)
                if under is None:
                    return rim + (alpha,)
                return tuple(a * alpha + b * (1 - alpha) for a, b in zip(rim, under[:3])) + (1.0,)
            if d > r_well:
                return (0.16, 0.1, 0.05, 1.0)
            t = d / r_well
            return (0.1 - 0.04 * t, 0.07 - 0.03 * t, 0.05 - 0.02 * t, 1.0)
        n = neck(px, py)
        return n if n is not None else (0.0, 0.0, 0.0, 0.0)

    def neck(px, py):
        if px > cx:
            return None
        e = abs(py - cy)
        if e > g:
            return None
        if e > g - 1.6:
            return (0.86, 0.74, 0.5, clamp(g - e + 0.5))
        if e > g - 3.0:
            return (0.16, 0.1, 0.05, 1.0)
        t = (py - (cy - g)) / groove
        return (0.1 + 0.06 * t, 0.07 + 0.05 * t, 0.05 + 0.03 * t, 1.0)
    write_png(path, w, h, pixel)


def sound(name, seconds, freq_from, freq_to, volume=0.5, shape="sine", rate=22050):
    n = int(seconds * rate)
    frames = bytearray()
    phase = 0.0
    for i in range(n):
        t = i / float(n)
        f = freq_from + (freq_to - freq_from) * t
        phase += 2 * math.pi * f / rate
        s = math.sin(phase)
        if shape == "square":
            s = 1.0 if s >= 0 else -1.0
            s *= 0.5
        env = min(1.0, i / (0.005 * rate)) * (1.0 - t) ** 1.5
        frames += struct.pack("<h", int(s * env * volume * 32767))
    os.makedirs(SOUNDS, exist_ok=True)
    with wave.open(os.path.join(SOUNDS, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    background(os.path.join(IMAGES, "backgrounds", "resource0.png"), (0.55, 0.72, 0.86), (0.32, 0.46, 0.28), (0.2, 0.35, 0.18))
    background(os.path.join(IMAGES, "backgrounds", "resource1.png"), (0.86, 0.7, 0.52), (0.45, 0.32, 0.22), (0.35, 0.22, 0.14))
    lightning(os.path.join(IMAGES, "lightning2.png"))
    shade(os.path.join(IMAGES, "renewal.png"))
    bar(os.path.join(IMAGES, "level_bar.png"), 240, 20, (0.95, 0.75, 0.25))
    bar(os.path.join(IMAGES, "activity_bar.png"), 160, 14, (0.4, 0.8, 0.95))
    socket(os.path.join(IMAGES, "activity_socket.png"))
    sound("m3_fall", 0.06, 220, 160, 0.35)
    sound("m3_flare", 0.15, 900, 1400, 0.4)
    sound("m3_flare_plate", 0.2, 600, 1200, 0.45, "square")
    sound("m3_select", 0.04, 1200, 1200, 0.3)
    sound("m3_inventory", 0.18, 700, 1050, 0.45)
    sound("m3_coin", 0.12, 1500, 2000, 0.4)
    sound("m3_resource", 0.16, 500, 800, 0.45)
    sound("m3_success", 0.35, 520, 1040, 0.5)
    sound("m3_spell", 0.3, 1600, 200, 0.5, "square")


if __name__ == "__main__":
    main()
