#!/usr/bin/env python3
"""Lays out the starting pieces of a match-3 board drawing: every real cell
the drawing leaves without a piece ('.') gets a plain colour of its level, so
that the level starts on a full board at rest.

    lay-pieces.py DRAWING.txt LEVEL.xml [SEED]   # rewrites DRAWING.txt

A drawing without an empty cell is checked the same way and left as it is.
The colours are drawn from a seeded generator (SEED, default 1), so the same
drawing and level always give the same board, and only among those that
stand in no straight run of three with what lies around them: the board
clears nothing by itself at its first rest. A board on which the player has
no move is drawn again. What the drawing already holds (holes, resource
layers, pieces, ice, blocks, items, coins) stays as it is; coins and pieces
marked 'W' count as any colour, items and blocked pieces as none.

The level file gives the rule set (game_type 0 chains, 1 swaps), the cell
shape (cell_type 0 squares, 1 diamonds, 2 hexagons) and the number of colours
(color_count). Comments and the order of the rows stay; the cells are written
in columns five characters wide. Run make-map.py on the result to write the
board's map file; kitecheck refuses a sample map whose pieces stand in a run
or leave no move.
"""
import importlib.util
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_map", os.path.join(HERE, "make-map.py"))
make_map = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(make_map)

KINDS = make_map.KINDS
# Neighbour steps by direction and column parity; direction d and
# d + count / 2 lie on one axis.
DIRECTIONS = {
    0: [[(0, -1), (1, 0), (0, 1), (-1, 0)]] * 2,
    1: [[(1, -1), (1, 0), (-1, 0), (-1, -1)], [(1, 0), (1, 1), (-1, 1), (-1, 0)]],
    2: [[(0, -1), (1, -1), (1, 0), (0, 1), (-1, 0), (-1, -1)],
        [(0, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0)]],
}
COINS = (23, 24, 25)
ITEMS = range(16, 23)
ATTEMPTS = 1000


class LayError(Exception):
    pass


def level_settings(path):
    text = open(path, encoding="latin-1").read()
    tag = re.search(r"<level\b[^>]*>", text)
    if tag is None:
        raise LayError(f"{path}: no <level> element")
    values = {}
    for name in ("game_type", "cell_type", "color_count"):
        m = re.search(rf'\b{name}="(-?\d+)"', tag.group(0))
        if m is None:
            raise LayError(f"{path}: the level has no {name}")
        values[name] = int(m.group(1))
    if values["cell_type"] not in DIRECTIONS or values["game_type"] not in (0, 1) or values["color_count"] < 1:
        raise LayError(f"{path}: game_type {values['game_type']}, cell_type {values['cell_type']} and "
                       f"color_count {values['color_count']} name no board")
    return values["game_type"], values["cell_type"], values["color_count"]


class Board:
    """The cells of a drawing: records (layer, kind, flags, frozen, block)."""

    def __init__(self, rows, cell_type):
        self.rows = rows
        self.height = len(rows)
        self.width = len(rows[0])
        self.steps = DIRECTIONS[cell_type]
        self.count = len(self.steps[0])

    def real(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height and self.rows[y][x][0] >= 0

    def kind(self, x, y):
        return self.rows[y][x][1] if self.real(x, y) else -1

    def neighbour(self, x, y, d):
        dx, dy = self.steps[x & 1][d]
        return x + dx, y + dy

    def wild(self, x, y):
        rec = self.rows[y][x]
        return rec[1] in COINS or bool(rec[2] & 2)

    def matches(self, x, y):
        """A piece that can stand in a run or a chain."""
        if not self.real(x, y):
            return False
        layer, kind, flags, frozen, block = self.rows[y][x]
        return kind >= 0 and block < 0 and not flags & 1 and kind not in ITEMS

    def movable(self, x, y):
        """A piece the player can take: neither frozen nor blocked."""
        if not self.real(x, y):
            return False
        layer, kind, flags, frozen, block = self.rows[y][x]
        return kind >= 0 and frozen < 0 and block < 0

    def run_at(self, x, y):
        """Whether the piece stands in a straight run of three or more: from
        the cell along each axis, a wildcard also from its other side."""
        if not self.matches(x, y):
            return False
        half = self.count // 2
        for d in range(self.count if self.wild(x, y) else half):
            kind = None if self.wild(x, y) else self.kind(x, y)
            length = 1
            for direction in (d, (d + half) % self.count):
                px, py = self.neighbour(x, y, direction)
                while self.matches(px, py):
                    if not self.wild(px, py):
                        if kind is None:
                            kind = self.kind(px, py)
                        elif self.kind(px, py) != kind:
                            break
                    length += 1
                    px, py = self.neighbour(px, py, direction)
            if length > 2:
                return True
        return False

    def runs(self):
        return [(x, y) for y in range(self.height) for x in range(self.width) if self.run_at(x, y)]

    def swap(self, a, b):
        (ax, ay), (bx, by) = a, b
        ra, rb = list(self.rows[ay][ax]), list(self.rows[by][bx])
        # The pieces change places; each cell keeps its layer.
        ra[1:], rb[1:] = rb[1:], ra[1:]
        self.rows[ay][ax], self.rows[by][bx] = tuple(ra), tuple(rb)

    def has_move(self, game_type):
        cells = [(x, y) for y in range(self.height) for x in range(self.width) if self.real(x, y)]
        if game_type == 1:
            for a in cells:
                for d in range(self.count):
                    b = self.neighbour(*a, d)
                    if not self.movable(*a) or not self.movable(*b):
                        continue
                    self.swap(a, b)
                    run = self.run_at(*a) or self.run_at(*b)
                    self.swap(a, b)
                    if run:
                        return True
            return False
        # Chains: a group of three touching pieces of one kind, wildcards
        # joining any (a group starts at a plain piece).
        for start in cells:
            if not self.matches(*start) or self.wild(*start):
                continue
            kind = self.kind(*start)
            seen, todo = {start}, [start]
            while todo:
                p = todo.pop()
                for d in range(self.count):
                    q = self.neighbour(*p, d)
                    if q in seen or not self.matches(*q) or not (self.wild(*q) or self.kind(*q) == kind):
                        continue
                    seen.add(q)
                    todo.append(q)
            if len(seen) >= 3:
                return True
        return False


def lay(rows, game_type, cell_type, colours, seed):
    """Fills the empty real cells; returns the new rows and how many were filled."""
    rng = random.Random(seed)
    empty = [(x, y) for y in range(len(rows)) for x in range(len(rows[0]))
             if rows[y][x][0] >= 0 and rows[y][x][1] < 0]
    if not empty:
        board = Board([list(r) for r in rows], cell_type)
        if board.runs():
            raise LayError("its pieces stand in a run at " + " ".join(f"({x},{y})" for x, y in board.runs()))
        if not board.has_move(game_type):
            raise LayError("its pieces leave the player no move")
        return board.rows, 0
    for _ in range(ATTEMPTS):
        board = Board([list(r) for r in rows], cell_type)
        for x, y in empty:
            layer = board.rows[y][x][0]
            allowed = []
            for kind in range(colours):
                board.rows[y][x] = (layer, kind, 0, -1, -1)
                if not board.run_at(x, y) and not any(board.run_at(*board.neighbour(x, y, d))
                                                      for d in range(board.count)):
                    allowed.append(kind)
            board.rows[y][x] = (layer, rng.choice(allowed) if allowed else rng.randrange(colours), 0, -1, -1)
        if not board.runs() and board.has_move(game_type):
            return board.rows, len(empty)
    raise LayError(f"no board without a run and with a move in {ATTEMPTS} draws")


def rewrite(text, rows):
    """The drawing's text with its cell lines replaced by the rows, comments kept."""
    out, i = [], 0
    for line in text.splitlines():
        if not line.split("#", 1)[0].strip():
            out.append(line)
            continue
        out.append(" ".join(f"{make_map.format_token(rec):<4}" for rec in rows[i]).rstrip())
        i += 1
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    drawing, level = argv[1], argv[2]
    try:
        seed = int(argv[3]) if len(argv) == 4 else 1
        game_type, cell_type, colours = level_settings(level)
        text = open(drawing, encoding="utf-8").read()
        _, rows = make_map.parse_drawing(text, drawing)
        laid, filled = lay(rows, game_type, cell_type, colours, seed)
        if filled:
            with open(drawing, "w", encoding="utf-8") as f:
                f.write(rewrite(text, laid))
    except (LayError, make_map.DrawingError, OSError, ValueError) as e:
        print(f"lay-pieces: {drawing}: {e}", file=sys.stderr)
        return 1
    print(f"{drawing}: {filled} pieces laid")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
