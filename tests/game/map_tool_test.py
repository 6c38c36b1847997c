#!/usr/bin/env python3
"""The map tool against the board test fixtures: each drawing makes exactly
its committed map file, a map drawn back makes the same bytes, and faulty
drawings are refused with a message naming the line. The sample boards'
drawings make the sample's map files, and the piece layer fills a drawing's
empty cells the same way each time, without a run and with a move."""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
TOOL = os.path.join(ROOT, "tools", "maps", "make-map.py")
LAY = os.path.join(ROOT, "tools", "maps", "lay-pieces.py")
DATA = os.path.join(HERE, "data")
LEVELS = os.path.join(ROOT, "gamedata", "data", "levels", "mach3")
SAMPLE_DRAWINGS = [os.path.join(ROOT, "tools", "rules", "maps", f)
                   for f in sorted(os.listdir(os.path.join(ROOT, "tools", "rules", "maps")))] + [
    os.path.join(ROOT, "tools", "mach3", "maps", "first_swap.txt")]


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        drawings = sorted(f for f in os.listdir(DATA) if f.endswith(".txt"))
        assert drawings, "no drawings"
        for name in drawings:
            out = os.path.join(tmp, name + ".map")
            r = run(os.path.join(DATA, name), out)
            want = open(os.path.join(DATA, name[:-4] + ".map"), "rb").read()
            got = open(out, "rb").read() if r.returncode == 0 else b""
            if got != want:
                print(f"{name}: the tool's map differs from the fixture ({r.stderr.strip()})")
                failures += 1
            drawn = run("--draw", out)
            again = os.path.join(tmp, name + ".again.txt")
            open(again, "w").write(drawn.stdout)
            r2 = run(again, out + ".again")
            if r2.returncode != 0 or open(out + ".again", "rb").read() != want:
                print(f"{name}: drawing the map back does not give the same map")
                failures += 1
        bad = {
            "a b\nc\n": "row 1 has 1 cells",
            "a ?\n": "'?' in '?' is not a piece",
            "ai0\n": "needs a layer count",
            "2\n": "has no piece",
            "ak\n": "unknown modifier 'k'",
            "# nothing\n": "no rows",
        }
        for text, says in bad.items():
            path = os.path.join(tmp, "bad.txt")
            open(path, "w").write(text)
            r = run(path, os.path.join(tmp, "bad.map"))
            if r.returncode != 1 or says not in r.stderr or "bad.txt" not in r.stderr:
                print(f"{text!r}: expected a refusal saying {says!r}, got {r.returncode} {r.stderr!r}")
                failures += 1
        # The sample boards: each drawing makes the map its level plays.
        for drawing in SAMPLE_DRAWINGS:
            name = os.path.basename(drawing)[:-4]
            out = os.path.join(tmp, name + ".map")
            r = run(drawing, out)
            want = open(os.path.join(LEVELS, name + ".map"), "rb").read()
            if r.returncode != 0 or open(out, "rb").read() != want:
                print(f"{name}: the drawing does not make gamedata's {name}.map ({r.stderr.strip()})")
                failures += 1
        # The piece layer: the same pieces from the same drawing, every empty
        # cell filled, what the drawing holds kept; no run, a move.
        spec = importlib.util.spec_from_file_location("lay_pieces", LAY)
        lay = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(lay)
        empty = "_ . . . . _\n. . x . . .\n. 1ai1 . . sn .\n. . . . b .\n_ . . . . _\n"
        for level in ("swap_quad.xml", "swap_rhomb.xml", "swap_hex.xml", "chain_quad.xml", "chain_hex.xml"):
            results = []
            for _ in range(2):
                path = os.path.join(tmp, "lay.txt")
                open(path, "w").write("# cells to fill\n" + empty)
                r = subprocess.run([sys.executable, LAY, path, os.path.join(LEVELS, level), "3"],
                                   capture_output=True, text=True)
                results.append((r.returncode, open(path).read()))
            code, laid = results[0]
            if code != 0 or results[1] != results[0]:
                print(f"{level}: the piece layer failed or laid another board the second time ({r.stderr.strip()})")
                failures += 1
                continue
            game_type, cell_type, colours = lay.level_settings(os.path.join(LEVELS, level))
            _, rows = lay.make_map.parse_drawing(laid)
            _, before = lay.make_map.parse_drawing(empty)
            board = lay.Board([list(r) for r in rows], cell_type)
            kept = all(b == a for rb, ra in zip(before, rows) for b, a in zip(rb, ra) if b[1] >= 0 or b[0] < 0)
            filled = all(a[1] in range(colours) for rb, ra in zip(before, rows) for b, a in zip(rb, ra)
                         if b[0] >= 0 and b[1] < 0)
            if not laid.startswith("# cells to fill\n") or not kept or not filled or board.runs() or \
                    not board.has_move(game_type):
                print(f"{level}: the laid board keeps {kept}, fills {filled}, runs {board.runs()}:\n{laid}")
                failures += 1
        # A drawing whose pieces stand in a run is refused with its cells.
        path = os.path.join(tmp, "run.txt")
        open(path, "w").write("a a a b\nb c b c\n")
        r = subprocess.run([sys.executable, LAY, path, os.path.join(LEVELS, "swap_quad.xml")],
                           capture_output=True, text=True)
        if r.returncode != 1 or "run.txt" not in r.stderr or "(0,0) (1,0) (2,0)" not in r.stderr:
            print(f"a drawing with a run: expected a refusal naming its cells, got {r.returncode} {r.stderr!r}")
            failures += 1
    print("map tool:", "ok" if failures == 0 else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
