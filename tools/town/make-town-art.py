#!/usr/bin/env python3
"""Draws the sample town and writes its scene.

Everything here is our own: flat houses of walls, roofs, doors and windows
computed pixel by pixel, written as PNG through the writer of
tools/scenes/make-scene-art.py. Run from the repository root:
    python3 tools/town/make-town-art.py
It reads gamedata/data/xml/town.xml and draws every building slot the table
names at every level it has:
  - data/images/town/building<N>_<L>.png   strip of three cells: 0 shadow,
    1 the building (its opaque pixels are the click area), 2 highlighted;
  - data/images/town/button<N>_<L>.png     the building button, five states;
  - data/images/town/icon<N>.png           one cell per level (the dialogs);
  - the ground, scaffolding, smoke, decorations, flag, tip frame and
    scroll-bar pieces (the items' icons are tools/worldmap/make-world-map-art.py's);
and the scene data/scenes/town.xml (buildings "building<N>" with
"build<N>-<L>", "produce<N>-<L>" and "base<N>-<L>", decorations "decor<D>").
"""
import importlib.util
import math
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
_spec = importlib.util.spec_from_file_location("scene_art", os.path.join(HERE, "..", "scenes", "make-scene-art.py"))
_scene_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_scene_art)
write_png = _scene_art.write_png

DATA = os.path.join(ROOT, "gamedata", "data")
IMAGES = os.path.join(DATA, "images", "town")

CELL_W, CELL_H = 120, 100
# Where each slot stands in the picture (the centre of its cell) and its colours.
SLOT_PLACES = {0: (130, 250), 1: (330, 170), 2: (540, 220), 3: (250, 330), 4: (430, 320),
               5: (620, 340), 6: (110, 120), 7: (520, 90), 8: (700, 130)}
WALLS = {0: (214, 190, 150), 1: (170, 120, 70), 2: (160, 160, 165), 3: (190, 110, 90), 4: (120, 120, 130),
         5: (220, 210, 180), 6: (230, 190, 130), 7: (200, 200, 170), 8: (150, 170, 120)}
ROOF = (150, 60, 45)
DOOR = (90, 55, 30)
WINDOW = (250, 230, 140)
OUTLINE = (255, 220, 90)


def house(x, y, slot, level):
    """(r, g, b, a) of a house drawn in a CELL_W x CELL_H cell, or None."""
    wall = WALLS.get(slot, (200, 180, 150))
    storeys = min(level, 3)
    left, right = 22 - 6 * (storeys - 1), 98 + 6 * (storeys - 1)
    bottom = 96
    top = bottom - 26 - 18 * storeys
    roof_top = top - 22 - 4 * storeys
    if left <= x < right and top <= y < bottom:
        if 50 <= x < 64 and y >= bottom - 24:
            return DOOR + (255,)
        for s in range(storeys):
            wy = top + 8 + s * 18
            if wy <= y < wy + 10 and (left + 8 <= x < left + 20 or right - 20 <= x < right - 8):
                return WINDOW + (255,)
        return wall + (255,)
    if roof_top <= y < top:
        half = (right - left) / 2 + 6
        cx = (left + right) / 2
        if abs(x - cx) <= half * (y - roof_top) / max(1, top - roof_top):
            shade = 1.0 - 0.25 * ((y - roof_top) % 6 < 1)
            return tuple(int(c * shade) for c in ROOF) + (255,)
    if level >= 2 and right - 24 <= x < right - 14 and roof_top - 6 <= y < top - 8:
        return (110, 100, 95, 255)  # chimney
    return None


def building_strip(slot, level):
    def pixel(px, py):
        col, x, y = px // CELL_W, px % CELL_W, py
        p = house(x, y, slot, level)
        if col == 0:
            return (0, 0, 0, 90) if p else (0, 0, 0, 0)
        if p is None:
            if col == 2:
                for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2)):
                    if house(x + dx, y + dy, slot, level):
                        return OUTLINE + (255,)
            return (0, 0, 0, 0)
        if col == 2:
            return tuple(min(255, int(c * 1.2 + 20)) for c in p[:3]) + (255,)
        return p
    return pixel


def button_strip(slot, level, w=64, h=54):
    def pixel(px, py):
        state, x, y = px // w, px % w, py
        frame = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
        back = [(236, 210, 150), (250, 230, 170), (210, 180, 120), (170, 165, 155), (150, 145, 140)][state]
        if frame:
            return (90, 60, 30, 255)
        p = house(int((x - 2) * CELL_W / (w - 4)), int((y - 2) * CELL_H / (h - 4)), slot, level)
        if p is None:
            return back + (255,)
        if state >= 3:
            g = sum(p[:3]) // 3
            return (g, g, g, 255)
        return p
    return pixel


def icon_strip(slot, levels):
    def pixel(px, py):
        level = px // CELL_W + 1
        p = house(px % CELL_W, py, slot, level)
        return p if p else (0, 0, 0, 0)
    return pixel


def ground(x, y):
    road = abs(y - 300 - 40 * math.sin(x / 130.0)) < 14
    if road:
        return (196, 170, 120, 255)
    n = (x * 7 + y * 13) % 17
    return (96 + n, 150 + n, 70, 255)


def scaffold(x, y):
    if (x % 30 < 4) or (y % 24 < 4) or abs((x - y) % 60 - 30) < 2:
        return (140, 100, 50, 255) if 10 <= x < 110 and 10 <= y < 98 else (0, 0, 0, 0)
    return (0, 0, 0, 0)


def smoke(x, y):
    d = math.hypot(x - 16, y - 16)
    a = max(0.0, 1.0 - d / 16.0)
    return (220, 220, 225, int(200 * a))


def tree(x, y):
    if 26 <= x < 34 and 44 <= y < 60:
        return (100, 70, 40, 255)
    if math.hypot(x - 30, y - 28) < 22:
        return (50, 120 + (x * y) % 20, 50, 255)
    return (0, 0, 0, 0)


def well(x, y):
    if math.hypot((x - 30) / 1.4, y - 40) < 18 and y > 30:
        return (140, 140, 150, 255) if math.hypot((x - 30) / 1.4, y - 40) > 12 else (60, 110, 170, 255)
    if (14 <= x < 18 or 42 <= x < 46) and 10 <= y < 40:
        return (110, 80, 50, 255)
    if 8 <= y < 14 and 10 <= x < 50:
        return ROOF + (255,)
    return (0, 0, 0, 0)


def flag(x, y):
    if x < 3:
        return (90, 60, 30, 255)
    if y < 16 and x < 3 + (22 - y // 2):
        return (220, 40, 40, 255)
    return (0, 0, 0, 0)


def tip_frame(x, y, w=64, h=48):
    if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
        return (90, 60, 30, 240)
    return (250, 240, 210, 235)


def scroll_button(x, y, w=20, h=20):
    state = x // w
    x %= w
    back = [(170, 120, 60), (200, 150, 80), (130, 90, 40), (150, 140, 130), (150, 140, 130)][state]
    if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
        return (90, 60, 30, 255)
    return back + (255,)


def scroll_track(x, y):
    return (210, 190, 150, 255) if 2 <= y < 18 else (90, 60, 30, 255)


def town_table():
    tree_ = ET.parse(os.path.join(DATA, "xml", "town.xml"))
    slots = {}
    for b in tree_.getroot().iter("building"):
        slot = int(b.get("id"))
        levels = [int(lv.get("id")) for lv in b.iter("level")]
        if levels:
            slots[slot] = max(levels)
    return slots


def quad(w, h):
    return "%d;%d;%d;%d;%d;%d;%d;%d" % (-w // 2, -h // 2, w // 2, -h // 2, w // 2, h // 2, -w // 2, h // 2)


def scene(slots):
    out = ['<?xml version="1.0"?>',
           '<!-- The sample town, written by tools/town/make-town-art.py: the ground, every',
           '     building of data/xml/town.xml at every level (a build animation, a production',
           '     whose first frame is the resting look, and the base sprite that is the click',
           '     area) and two decorations. -->',
           '<body>',
           '  <object id="root">',
           '    <animation id="still" ftl="0.1"><key frame="0"/></animation>',
           '    <childs>',
           '      <object id="ground" type="sprite" texture="IMAGE_TOWN_GROUND">',
           '        <animation id="still" ftl="0.1"><key frame="0" position="400;210" quad="-400;-210;400;-210;400;210;-400;210"/></animation>',
           '      </object>']
    q = quad(CELL_W, CELL_H)
    for slot in sorted(slots):
        x, y = SLOT_PLACES[slot]
        out.append('      <object id="building%d" type="dummy">' % slot)
        out.append('        <animation id="still" ftl="0.1"><key frame="0" position="%d;%d"/></animation>' % (x, y))
        out.append('        <childs>')
        for level in range(1, slots[slot] + 1):
            tex = "IMAGE_TOWN_BUILDING%d_%d" % (slot, level)
            out += [
                '          <object id="build%d-%d" type="dummy">' % (slot, level),
                '            <animation id="build" ftl="0.1"><key frame="0"/><key frame="12"/></animation>',
                '            <childs>',
                '              <object id="house" type="sprite" texture="%s">' % tex,
                '                <animation id="build" ftl="0.1">',
                '                  <key frame="0" quad="%s" texture_cell="1;0" color="255,255,255,0" interp="1"/>' % q,
                '                  <key frame="12" quad="%s" texture_cell="1;0" color="255,255,255,255"/>' % q,
                '                </animation>',
                '              </object>',
                '              <object id="scaffold" type="sprite" texture="IMAGE_TOWN_SCAFFOLD">',
                '                <animation id="build" ftl="0.1">',
                '                  <key frame="0" quad="%s" scale="1;0.3" interp="1"/>' % q,
                '                  <key frame="8" quad="%s" scale="1;1"/>' % q,
                '                  <key frame="12" quad="%s" visible="0"/>' % q,
                '                </animation>',
                '              </object>',
                '            </childs>',
                '          </object>',
                '          <object id="produce%d-%d" type="dummy">' % (slot, level),
                '            <animation id="produce" ftl="0.1"><key frame="0"/><key frame="15"/></animation>',
                '            <childs>',
                '              <object id="base%d-%d" type="sprite" texture="%s">' % (slot, level, tex),
                '                <animation id="produce" ftl="0.1"><key frame="0" quad="%s" texture_cell="1;0"/></animation>' % q,
                '              </object>',
                '              <object id="smoke" type="sprite" texture="IMAGE_TOWN_SMOKE">',
                '                <animation id="produce" ftl="0.1">',
                '                  <key frame="0" position="30;-40" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,0" interp="1"/>',
                '                  <key frame="5" position="34;-60" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,255" interp="1"/>',
                '                  <key frame="15" position="44;-90" scale="1.8;1.8" quad="-16;-16;16;-16;16;16;-16;16" color="255,255,255,0"/>',
                '                </animation>',
                '              </object>',
                '            </childs>',
                '          </object>']
        out.append('        </childs>')
        out.append('      </object>')
    for number, (tex, x, y) in {1: ("IMAGE_TOWN_TREE", 240, 80), 2: ("IMAGE_TOWN_WELL", 440, 380)}.items():
        out += ['      <object id="decor%d" type="sprite" texture="%s">' % (number, tex),
                '        <animation id="still" ftl="0.1"><key frame="0" position="%d;%d" quad="-30;-30;30;-30;30;30;-30;30"/></animation>' % (x, y),
                '      </object>']
    out += ['    </childs>', '  </object>', '</body>', '']
    return "\n".join(out)


def main():
    os.makedirs(IMAGES, exist_ok=True)
    slots = town_table()
    for slot, levels in sorted(slots.items()):
        for level in range(1, levels + 1):
            write_png(os.path.join(IMAGES, "building%d_%d.png" % (slot, level)), CELL_W * 3, CELL_H,
                      building_strip(slot, level))
            write_png(os.path.join(IMAGES, "button%d_%d.png" % (slot, level)), 64 * 5, 54, button_strip(slot, level))
        write_png(os.path.join(IMAGES, "icon%d.png" % slot), CELL_W * levels, CELL_H, icon_strip(slot, levels))
    write_png(os.path.join(IMAGES, "ground.png"), 800, 420, ground)
    write_png(os.path.join(IMAGES, "scaffold.png"), CELL_W, CELL_H, scaffold)
    write_png(os.path.join(IMAGES, "smoke.png"), 32, 32, smoke)
    write_png(os.path.join(IMAGES, "tree.png"), 60, 60, tree)
    write_png(os.path.join(IMAGES, "well.png"), 60, 60, well)
    write_png(os.path.join(IMAGES, "flag.png"), 26, 32, flag)
    write_png(os.path.join(IMAGES, "tip.png"), 64, 48, tip_frame)
    write_png(os.path.join(IMAGES, "scroll_button.png"), 100, 20, scroll_button)
    write_png(os.path.join(IMAGES, "scroll_track.png"), 40, 20, scroll_track)
    with open(os.path.join(DATA, "scenes", "town.xml"), "w") as f:
        f.write(scene(slots))


if __name__ == "__main__":
    main()
