#!/usr/bin/env python3
"""Writes the scenes of the result dialogs and of the jigsaw and scales
lessons: gamedata/data/scenes/{m3,ispy,words,puzzle,balance}_result.xml and
tutorial_4.xml, tutorial_5.xml.

A scene's player starts only the tracks that have a key at frame 0, and the
dialog rewinds every object to its frame-0 key when it opens. So every object
here gets a key at frame 0 holding its place, its box and its colour: a line
that fades in later waits there transparent (its colour's alpha 0) in its own
box, and a click that skips the scene shows every line at its last key.

Result dialogs (400 x 300, on the dialogs' panel picture, which the dialog
draws under its scene): the title, a line per result (label left, figure
right) fading in one after the other, and at the end the line that says a
click goes on. Lessons: the tutorial dialog (500 x 320)
draws its own panel and its "Play" button at y 256; the scene writes the
title across the dialog's width and the lines in a column centred on it.

Run from the repository root:  python3 tools/scenes/make-dialog-scenes.py
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gamedata", "data", "scenes")

FTL = "0.05"         # seconds per frame
FADE = 6             # frames a line takes to fade in
STEP = 5             # frames between the starts of two lines
FIRST = 4            # frame at which the first line starts

TITLE = "80,40,20"
LABEL = "60,40,20"
FIGURE = "80,40,20"


def quad(w, h):
    return f"0;0;{w};0;{w};{h};0;{h}"


def held(frame, x, y, box, color, extra=""):
    return f'<key frame="{frame}" position="{x};{y}" {box}color="{color}"{extra}/>'


class Scene:
    def __init__(self, comment):
        self.comment = comment
        self.objects = []
        self.end = 0

    def add(self, obj_id, kind, attrs, keys):
        self.objects.append((obj_id, kind, attrs, keys))
        self.end = max(self.end, max(int(k.split('"')[1]) for k in keys))

    def still(self, obj_id, kind, attrs, x, y, box, color):
        """An object shown from the first frame on."""
        self.add(obj_id, kind, attrs, [held(0, x, y, box, color)])

    def fading(self, obj_id, kind, attrs, x, y, box, color, start):
        """An object that waits transparent in its place, then fades in."""
        keys = [held(0, x, y, box, color + ",0")]
        if start > 0:
            keys.append(held(start, x, y, box, color + ",0"))
        keys.append(held(start + FADE, x, y, box, color + ",255"))
        self.add(obj_id, kind, attrs, keys)

    def write(self, name):
        lines = ['<?xml version="1.0"?>', "<!-- " + self.comment.strip().replace("\n", "\n     ") + " -->",
                 "<!-- Made by tools/scenes/make-dialog-scenes.py. -->", "<body>", '  <object id="root">',
                 f'    <animation id="a" ftl="{FTL}"><key frame="0"/><key frame="{self.end}"/></animation>',
                 "    <childs>"]
        for obj_id, kind, attrs, keys in self.objects:
            more = "".join(f' {k}="{v}"' for k, v in attrs)
            lines.append(f'      <object id="{obj_id}" type="{kind}"{more}>')
            lines.append(f'        <animation id="a" ftl="{FTL}">' + "".join(keys) + "</animation>")
            lines.append("      </object>")
        lines += ["    </childs>", "  </object>", "</body>", ""]
        with open(os.path.join(OUT, name), "w", newline="\n") as f:
            f.write("\n".join(lines))


def result(name, comment, title, rows, top, step, figure_right=360, sprite=None):
    """rows: (label key, parameter index); the figure is right-aligned at
    figure_right. sprite: (parameter index, row it stands beside)."""
    w, h = 400, 300
    s = Scene(comment)
    s.still("title", "text", [("font", "FONT_TITLE"), ("text", title), ("text_align", "0")], 0, 16,
            f'quad="{quad(w, 40)}" ', TITLE + ",255")
    label_box = f'quad="{quad(figure_right - 140, 24)}" '
    figure_box = f'quad="{quad(110, 24)}" '
    for i, (label, param) in enumerate(rows):
        y, start = top + i * step, FIRST + i * STEP
        s.fading(f"label{param}", "text", [("font", "FONT_MAIN"), ("text", label)], 40, y, label_box, LABEL, start)
        s.fading(f"Param{param}", "text", [("font", "FONT_MAIN"), ("text_align", "1")], figure_right - 110, y,
                 figure_box, FIGURE, start)
        if sprite is not None and sprite[1] == i:
            s.fading(f"Param{sprite[0]}", "sprite", [], figure_right + 30, y + 12,
                     'quad="-20;-20;20;-20;20;20;-20;20" ', "255,255,255", start)
    done = FIRST + (len(rows) - 1) * STEP + FADE
    s.fading("hint", "text", [("font", "FONT_SMALL"), ("text", "IDS_MINI_RESULT_CLICK"), ("text_align", "0")], 0,
             h - 32, f'quad="{quad(w, 20)}" ', TITLE, done)
    s.write(name)


def lesson(name, comment, title, lines):
    w, left, width = 500, 30, 440
    s = Scene(comment)
    s.still("title", "text", [("font", "FONT_TITLE"), ("text", title), ("text_align", "0")], 0, 16,
            f'quad="{quad(w, 40)}" ', TITLE + ",255")
    for i, key in enumerate(lines):
        s.fading(f"line{i}", "text", [("font", "FONT_MAIN"), ("text", key), ("text_align", "0")], left, 74 + i * 42,
                 f'quad="{quad(width, 36)}" ', LABEL, FIRST + i * STEP)
    s.write(name)


def main():
    result("m3_result.xml", """The match-3 result dialog's scene: a line per result (Param27
to Param33) fading in one after the other, the resource's picture (Param26)
beside its line, and the line that says a click goes on; the dialog fills
the parameters when it opens.""", "IDS_M3_RESULT_TITLE",
           [("IDS_M3_RESULT_PIECES", 27), ("IDS_M3_RESULT_RESOURCE", 28), ("IDS_M3_RESULT_COINS", 30),
            ("IDS_M3_RESULT_GROUPS", 31), ("IDS_M3_RESULT_TIME", 32), ("IDS_M3_RESULT_BONUSES", 33)],
           top=62, step=33, figure_right=310, sprite=(26, 1))
    result("ispy_result.xml", """The hidden-object result dialog's scene: a line per result
(Param0 the play time, Param1 the objects, Param2 the misses, Param3 the
objects left) fading in one after the other, then the line that says a
click goes on.""", "IDS_ISPY_RESULT_TITLE",
           [("IDS_MINI_RESULT_TIME", 0), ("IDS_ISPY_RESULT_OBJECTS", 1), ("IDS_ISPY_RESULT_MISSES", 2),
            ("IDS_ISPY_RESULT_LEFT", 3)], top=76, step=42)
    result("words_result.xml", """The word result dialog's scene: a line per result (Param0
the play time, Param1 the swaps, Param2 the letters) fading in one after
the other, then the line that says a click goes on.""", "IDS_WORDS_RESULT_TITLE",
           [("IDS_MINI_RESULT_TIME", 0), ("IDS_WORDS_RESULT_SWAPS", 1), ("IDS_WORDS_RESULT_LETTERS", 2)],
           top=86, step=46)
    result("puzzle_result.xml", """The jigsaw result dialog's scene: the play time (Param0), the number of
pieces (Param1) and of drops (Param2), one line after the other, then the
line that says a click goes on.""", "IDS_PUZZLE_RESULT_TITLE",
           [("IDS_MINI_RESULT_TIME", 0), ("IDS_PUZZLE_RESULT_PIECES", 1), ("IDS_PUZZLE_RESULT_DROPS", 2)],
           top=86, step=46)
    result("balance_result.xml", """The balance result dialog's scene: the play time (Param0), the number of
things weighed (Param1) and of those left (Param2), one line after the
other, then the line that says a click goes on.""", "IDS_BALANCE_RESULT_TITLE",
           [("IDS_MINI_RESULT_TIME", 0), ("IDS_BALANCE_RESULT_ITEMS", 1), ("IDS_BALANCE_RESULT_LEFT", 2)],
           top=86, step=46)
    lesson("tutorial_4.xml", "The jigsaw lesson: how pieces are moved, turned and fitted.", "IDS_TUTORIAL_4_TITLE",
           ["IDS_TUTORIAL_4_DRAG", "IDS_TUTORIAL_4_TURN", "IDS_TUTORIAL_4_SNAP", "IDS_TUTORIAL_4_HINT"])
    lesson("tutorial_5.xml", "The scales lesson: how things are weighed.", "IDS_TUTORIAL_5_TITLE",
           ["IDS_TUTORIAL_5_WEIGH", "IDS_TUTORIAL_5_DRAG", "IDS_TUTORIAL_5_LEVEL", "IDS_TUTORIAL_5_HINT"])


if __name__ == "__main__":
    main()
