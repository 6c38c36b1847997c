"""A small painter for the sample data's pictures: a canvas of RGBA pixels on
which shapes (polygons, discs, ellipses, rectangles, thick lines) are laid one
over another with smooth edges (each pixel sampled several times), then
scaled down, outlined or shaded and written as PNG through the writer of
tools/scenes/make-scene-art.py. The art tools import it:

    paint = load_painter()      # see the tools under tools/
    c = paint.Canvas(32, 32)
    c.circle(16, 16, 12, (200, 160, 60))
    c.write("data/images/items/item07.png")

Colours are (r, g, b) or (r, g, b, a) in 0..255, or a function of (x, y)
giving one, for gradients and grain. Everything is plain arithmetic, so a run
draws the same pixels every time.
"""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    t = clamp(t)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def shade(colour, factor):
    """A colour made lighter (factor > 1) or darker (factor < 1)."""
    if factor >= 1:
        return tuple(c + (255 - c) * (factor - 1) for c in colour[:3]) + tuple(colour[3:])
    return tuple(c * factor for c in colour[:3]) + tuple(colour[3:])


def scatter(i, j, seed):
    """A deterministic number in 0..1 for the whole numbers i and j, for
    scattering things and for the noise below."""
    h = (i * 374761393 + j * 668265263 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def grain(seed):
    """A deterministic value noise in 0..1 over the plane, for texture."""
    def hash2(ix, iy):
        return scatter(ix, iy, seed)

    def noise(x, y):
        ix, iy = math.floor(x), math.floor(y)
        fx, fy = x - ix, y - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a, b = hash2(ix, iy), hash2(ix + 1, iy)
        c, d = hash2(ix, iy + 1), hash2(ix + 1, iy + 1)
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy
    return noise


class Canvas:
    def __init__(self, width, height, samples=4):
        self.w, self.h = width, height
        self.samples = samples
        # Straight colour and alpha (0..1) per pixel.
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    # ------------------------------------------------------------ laying shapes

    def shape(self, inside, box, colour):
        """Lays colour where inside(x, y) holds, within box (x0, y0, x1, y1)."""
        n = self.samples
        x0, y0 = max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1])))
        x1, y1 = min(self.w, int(math.ceil(box[2])) + 1), min(self.h, int(math.ceil(box[3])) + 1)
        offsets = [(i + 0.5) / n for i in range(n)]
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.lay(x, y, c, hits / (n * n))

    def lay(self, x, y, c, cover=1.0):
        a = cover * (c[3] / 255.0 if len(c) > 3 else 1.0)
        if a <= 0:
            return
        p = self.px[y * self.w + x]
        out = a + p[3] * (1 - a)
        for i in range(3):
            p[i] = (c[i] * a + p[i] * p[3] * (1 - a)) / out
        p[3] = out

    def poly(self, points, colour):
        xs, ys = [p[0] for p in points], [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   (cx - rx, cy - ry, cx + rx, cy + ry), colour)

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx, cy, r, r, colour)

    def ring(self, cx, cy, r, width, colour):
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2.0,
                   (cx - r - width, cy - r - width, cx + r + width, cy + r + width), colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour)

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return dx * dx + dy * dy <= r * r
        self.shape(inside, (x0, y0, x1, y1), colour)

    def line(self, points, width, colour):
        """A thick polyline with round ends and joints."""
        half = width / 2.0
        segs = list(zip(points, points[1:]))

        def inside(x, y):
            for (ax, ay), (bx, by) in segs:
                vx, vy = bx - ax, by - ay
                ll = vx * vx + vy * vy
                t = clamp(((x - ax) * vx + (y - ay) * vy) / ll) if ll else 0.0
                if (x - ax - t * vx) ** 2 + (y - ay - t * vy) ** 2 <= half * half:
                    return True
            return False
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape(inside, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half), colour)

    def fill(self, pixel):
        """Fills every pixel with pixel(x, y) laid over what is there."""
        for y in range(self.h):
            for x in range(self.w):
                self.lay(x, y, pixel(x + 0.5, y + 0.5))

    def paste(self, other, ox, oy):
        """Lays another canvas over this one at (ox, oy)."""
        for y in range(other.h):
            ty = y + oy
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = x + ox
                if 0 <= tx < self.w:
                    p = other.px[y * other.w + x]
                    if p[3] > 0:
                        self.lay(tx, ty, (p[0], p[1], p[2], p[3] * 255.0))

    # ------------------------------------------------------------ whole pictures

    def get(self, x, y):
        """(r, g, b, a) in 0..255; transparent outside the canvas."""
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            return (p[0], p[1], p[2], p[3] * 255.0)
        return (0.0, 0.0, 0.0, 0.0)

    def outline(self, colour, width=1):
        """Draws colour around the opaque pixels, in the clear pixels next to them."""
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y * self.w + x][3] >= 0.5:
                    continue
                best = 0.0
                for dy in range(-width, width + 1):
                    for dx in range(-width, width + 1):
                        if (dx or dy) and dx * dx + dy * dy <= width * width + 1:
                            best = max(best, self.get(x + dx, y + dy)[3] / 255.0)
                if best > 0:
                    add.append((x, y, best))
        for x, y, a in add:
            p = self.px[y * self.w + x]
            keep = (p[0], p[1], p[2], p[3] * 255.0)
            p[:] = [colour[0], colour[1], colour[2], a]
            if keep[3] > 0:
                self.lay(x, y, keep)

    def scaled(self, width, height):
        """A copy scaled to width x height, each pixel the area average of
        what it covers (colour weighted by alpha)."""
        out = Canvas(width, height, self.samples)
        sx, sy = self.w / width, self.h / height
        for y in range(height):
            fy0, fy1 = y * sy, (y + 1) * sy
            for x in range(width):
                fx0, fx1 = x * sx, (x + 1) * sx
                acc = [0.0, 0.0, 0.0, 0.0]
                area = 0.0
                for iy in range(int(fy0), min(self.h, int(math.ceil(fy1)))):
                    wy = min(fy1, iy + 1) - max(fy0, iy)
                    for ix in range(int(fx0), min(self.w, int(math.ceil(fx1)))):
                        wgt = wy * (min(fx1, ix + 1) - max(fx0, ix))
                        p = self.px[iy * self.w + ix]
                        acc[0] += p[0] * p[3] * wgt
                        acc[1] += p[1] * p[3] * wgt
                        acc[2] += p[2] * p[3] * wgt
                        acc[3] += p[3] * wgt
                        area += wgt
                q = out.px[y * width + x]
                if acc[3] > 0:
                    q[:] = [acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3] / area]
        return out

    def mapped(self, change):
        """A copy whose every pixel is change(r, g, b, a) (0..255)."""
        out = Canvas(self.w, self.h, self.samples)
        for i, p in enumerate(self.px):
            r, g, b, a = change(p[0], p[1], p[2], p[3] * 255.0)
            out.px[i] = [r, g, b, a / 255.0]
        return out

    def pixel_function(self):
        return lambda x, y: self.get(x, y)

    def write(self, path):
        """Writes the canvas as PNG (path relative to gamedata/)."""
        write_png(path, self.w, self.h, self.pixel_function())


def strip(path, cels):
    """Writes canvases of one size side by side as one picture."""
    w, h = cels[0].w, cels[0].h
    write_png(path, w * len(cels), h, lambda x, y: cels[x // w].get(x % w, y))


def read_png(path):
    """A canvas from a PNG that our own tools wrote (8-bit RGBA, unfiltered
    rows), path relative to gamedata/."""
    import struct
    import zlib
    with open(os.path.join(_scene_art.ROOT, path), "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                raise ValueError("%s: not 8-bit RGBA" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    c = Canvas(width, height)
    stride = width * 4 + 1
    for y in range(height):
        if raw[y * stride] != 0:
            raise ValueError("%s: filtered rows" % path)
        row = raw[y * stride + 1:(y + 1) * stride]
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            c.px[y * width + x] = [float(r), float(g), float(b), a / 255.0]
    return c
