#!/usr/bin/env python3
"""Writes the four custom cursor images of the sample data
(gamedata/data/images/cursors/{pointer,hand,drag,text}.tga): 64 x 64,
uncompressed 32-bit TGA with the top-left origin, black outline, white fill,
transparent elsewhere. Run from the repository root.

The game draws its own cursor centred on the point that clicks, so each
shape is placed with its hot spot (the pointer's tip, the hand's fingertip,
the middle of the grabbing hand and of the text bar) on the picture's centre
pixel (32, 32); the picture is as large as the display's cursor area, so any
shape fits whichever side of the hot spot it lies."""
import os
import struct

SIZE = 64

# Hot spots (column, row) in the drawings below.
HOT_SPOTS = {"pointer": (0, 0), "hand": (5, 0), "drag": (8, 9), "text": (4, 8)}

# '#' outline, '.' fill, anything else transparent.
SHAPES = {
    "pointer": """
#
##
#.#
#..#
#...#
#....#
#.....#
#......#
#.......#
#........#
#.........#
#......####
#...#..#
#..##..#
#.#  #..#
##   #..#
#     #..#
      #..#
       ##
""",
    "hand": """
     ##
    #..#
    #..#
    #..#
    #..#
    #..###
    #..#..###
    #..#..#..##
    #..#..#..#.#
 ## #........#
#..##........#
#...#........#
 #...........#
  #..........#
  #.........#
   #........#
    #.......#
    #......#
     ######
""",
    "drag": """


     ## ## ##
    #..#..#..##
    #..#..#..#.#
    #........#.#
  ###..........#
 #..#..........#
 #.............#
  #............#
  #...........#
   #..........#
    #.........#
     #.......#
     #.......#
      #######
""",
    "text": """
###  ###
   ##
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   #.#
   ##
###  ###
""",
}


def pixels(shape, hot):
    rows = shape.strip("\n").split("\n")
    # Moved so that the hot spot lands on the centre pixel.
    dx, dy = SIZE // 2 - hot[0], SIZE // 2 - hot[1]
    assert dx >= 0 and dy >= 0 and dy + len(rows) <= SIZE and dx + max(len(r) for r in rows) <= SIZE
    rows = [""] * dy + [" " * dx + r for r in rows]
    rows = (rows + [""] * SIZE)[:SIZE]
    out = bytearray()
    for row in rows:
        row = row.ljust(SIZE)[:SIZE]
        for ch in row:
            if ch == "#":
                out += bytes((0, 0, 0, 255))        # B G R A
            elif ch == ".":
                out += bytes((255, 255, 255, 255))
            else:
                out += bytes((0, 0, 0, 0))
    return bytes(out)


def write_tga(path, data):
    # No ID field, no colour map, type 2 (true colour), SIZE x SIZE, 32 bits,
    # descriptor 0x28: 8 alpha bits, first row at the top.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 0x28)
    with open(path, "wb") as f:
        f.write(header + data)


def main():
    folder = os.path.join("gamedata", "data", "images", "cursors")
    os.makedirs(folder, exist_ok=True)
    for name, shape in SHAPES.items():
        write_tga(os.path.join(folder, name + ".tga"), pixels(shape, HOT_SPOTS[name]))


if __name__ == "__main__":
    main()
