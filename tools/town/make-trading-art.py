#!/usr/bin/env python3
"""Draws the card behind each good of the trading post's two lists.

Run from the repository root:
    python3 tools/town/make-trading-art.py
It writes
  - data/images/town/trade_item.png: five cells of 76 x 44 pixels, one per
    look of a list entry, in the order the lists use them: 0 normal, 1 under
    the pointer, 2 chosen (selected), 3 too dear for the player's coins
    (marked), 4 disabled. The entry's picture and count are drawn over the
    card by the program;
  - data/images/town/trade_info.png: the opaque panel that names the good
    under the pointer and its price, stretched with fixed edges of 8 pixels.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png

IMAGES = os.path.join(ROOT, "gamedata", "data", "images", "town")

CELL_W, CELL_H = 76, 44
# (border colour, border width, fill colour) of each look.
LOOKS = [
    ((205, 175, 125), 1, (246, 234, 204)),  # normal
    ((170, 120, 60), 2, (255, 246, 214)),   # under the pointer
    ((140, 80, 20), 3, (255, 208, 110)),    # chosen
    ((180, 60, 50), 2, (214, 204, 196)),    # too dear
    ((150, 150, 150), 1, (205, 205, 205)),  # disabled
]


def trade_item(x, y):
    border, width, fill = LOOKS[x // CELL_W]
    x %= CELL_W
    # Rounded corners: the corner pixel itself is left out.
    if (x in (0, CELL_W - 1)) and (y in (0, CELL_H - 1)):
        return (0, 0, 0, 0)
    if x < width or y < width or x >= CELL_W - width or y >= CELL_H - width:
        return border + (255,)
    return fill + (255,)


def too_dear(x, y):
    """The marked look crosses its card with faint diagonal stripes."""
    r, g, b, a = trade_item(x, y)
    if x // CELL_W == 3 and a == 255 and (r, g, b) == LOOKS[3][2] and (x + y) % 8 < 2:
        return (196, 180, 172, 255)
    return (r, g, b, a)


def trade_info(x, y, w=64, h=48):
    edge = min(x, y, w - 1 - x, h - 1 - y)
    if edge < 3:
        return (90, 60, 30, 255)
    if edge == 3:
        return (200, 170, 120, 255)
    return (255, 250, 232, 255)


def main():
    write_png(os.path.join(IMAGES, "trade_item.png"), CELL_W * len(LOOKS), CELL_H, too_dear)
    write_png(os.path.join(IMAGES, "trade_info.png"), 64, 48, trade_info)


if __name__ == "__main__":
    main()
