#!/usr/bin/env python3
"""Writes a match-3 board map file from a text drawing, or draws a map file.

    make-map.py DRAWING.txt OUT.map     # drawing -> binary map
    make-map.py --draw IN.map           # binary map -> drawing on standard output

A drawing has one line per board row and one token per cell, separated by
blanks; '#' starts a comment. A token is

    _            a hole (no cell)
    [L]P[M...]   a real cell: L resource layers (a digit, default 0), then the
                 piece P, then modifiers

where P is '.' for no piece or a letter for the piece's kind:

    a..o  colours 0..14        p  unique (15)      q  hint (16)
    r  pick (17)   s  bomb (18)   t  lightning (19)   u  napalm (20)
    v  colour bomb (21)   w  chain lightning (22)   x y z  coins 1, 2, 3 (23..25)

and the modifiers are 'i' followed by a digit (frozen under that many ice
layers), 'b' followed by a digit (blocked under that many block layers),
'n' (the does-not-match flag) and 'W' (the wildcard flag). Examples: "2a" a
piece of colour 0 on a cell of two layers, "ci2" colour 2 under two layers
of ice, "1." an empty cell of one layer, "sn" a bomb item that never matches.

The map file is little-endian: width and height as 32-bit integers, then five
bytes per cell, row by row: layer, kind, flags, frozen level, block level
(-1 for none, n - 1 for n layers).
"""
import struct
import sys

KINDS = "abcdefghijklmnopqrstuvwxyz"


class DrawingError(Exception):
    pass


def parse_token(token, where):
    if token == "_":
        return (-1, -1, 0, -1, -1)
    i = 0
    layer = 0
    if token[i].isdigit():
        layer = int(token[i])
        i += 1
    if i >= len(token):
        raise DrawingError(f"{where}: '{token}' has no piece ('.' for none)")
    piece = token[i]
    i += 1
    if piece == ".":
        kind = -1
    elif piece in KINDS:
        kind = KINDS.index(piece)
    else:
        raise DrawingError(f"{where}: '{piece}' in '{token}' is not a piece")
    flags, frozen, block = 0, -1, -1
    while i < len(token):
        m = token[i]
        i += 1
        if m in "ib":
            if i >= len(token) or not token[i].isdigit() or token[i] == "0":
                raise DrawingError(f"{where}: '{m}' in '{token}' needs a layer count 1..9")
            n = int(token[i]) - 1
            i += 1
            if m == "i":
                frozen = n
            else:
                block = n
        elif m == "n":
            flags |= 1
        elif m == "W":
            flags |= 2
        else:
            raise DrawingError(f"{where}: unknown modifier '{m}' in '{token}'")
    return (layer, kind, flags, frozen, block)


def parse_drawing(text, name="drawing"):
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        rows.append([parse_token(t, f"{name}:{number}") for t in line.split()])
    if not rows:
        raise DrawingError(f"{name}: no rows")
    width = len(rows[0])
    for i, row in enumerate(rows):
        if len(row) != width:
            raise DrawingError(f"{name}: row {i} has {len(row)} cells, row 0 has {width}")
    return width, rows


def encode(width, rows):
    out = bytearray(struct.pack("<ii", width, len(rows)))
    for row in rows:
        for rec in row:
            out += struct.pack("<bbBbb", *rec)
    return bytes(out)


def format_token(rec):
    """The drawing's token of one cell record (layer, kind, flags, frozen, block)."""
    layer, kind, flags, frozen, block = rec
    if layer < 0:
        return "_"
    t = (str(layer) if layer else "") + ("." if kind < 0 else KINDS[kind] if kind < 26 else "?")
    if frozen >= 0:
        t += f"i{frozen + 1}"
    if block >= 0:
        t += f"b{block + 1}"
    if flags & 1:
        t += "n"
    if flags & 2:
        t += "W"
    return t


def draw(data):
    if len(data) < 8:
        raise DrawingError("too short for a map")
    width, height = struct.unpack_from("<ii", data, 0)
    if width <= 0 or height <= 0 or 8 + 5 * width * height > len(data):
        raise DrawingError(f"a map of {width} x {height} cells does not fit in {len(data)} bytes")
    lines = []
    for y in range(height):
        tokens = []
        for x in range(width):
            tokens.append(format_token(struct.unpack_from("<bbBbb", data, 8 + 5 * (y * width + x))))
        lines.append(" ".join(f"{t:<5}" for t in tokens).rstrip())
    return "\n".join(lines) + "\n"


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--draw":
            with open(argv[2], "rb") as f:
                sys.stdout.write(draw(f.read()))
            return 0
        if len(argv) == 3:
            with open(argv[1], encoding="utf-8") as f:
                width, rows = parse_drawing(f.read(), argv[1])
            with open(argv[2], "wb") as f:
                f.write(encode(width, rows))
            return 0
    except (DrawingError, OSError) as e:
        print(f"make-map: {e}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
