#!/usr/bin/env python3
"""Writes the four custom cursor images of the sample data
(gamedata/data/images/cursors/{pointer,hand,drag,text}.tga): 32 x 32,
uncompressed 32-bit TGA with the top-left origin, black outline, white fill,
transparent elsewhere. Run from the repository root."""
import os
import struct

# '#' outline, '.' fill, anything else transparent. Rows are padded to 32.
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


def pixels(shape):
    rows = shape.strip("\n").split("\n")
    rows = (rows + [""] * 32)[:32]
    out = bytearray()
    for row in rows:
        row = row.ljust(32)[:32]
        for ch in row:
            if ch == "#":
                out += bytes((0, 0, 0, 255))        # B G R A
            elif ch == ".":
                out += bytes((255, 255, 255, 255))
            else:
                out += bytes((0, 0, 0, 0))
    return bytes(out)


def write_tga(path, data):
    # No ID field, no colour map, type 2 (true colour), 32 x 32, 32 bits,
    # descriptor 0x28: 8 alpha bits, first row at the top.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 32, 32, 32, 0x28)
    with open(path, "wb") as f:
        f.write(header + data)


def main():
    folder = os.path.join("gamedata", "data", "images", "cursors")
    os.makedirs(folder, exist_ok=True)
    for name, shape in SHAPES.items():
        write_tga(os.path.join(folder, name + ".tga"), pixels(shape))


if __name__ == "__main__":
    main()
