#!/usr/bin/env python3
"""The map tool against the board test fixtures: each drawing makes exactly
its committed map file, a map drawn back makes the same bytes, and faulty
drawings are refused with a message naming the line."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "maps", "make-map.py")
DATA = os.path.join(HERE, "data")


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
    print("map tool:", "ok" if failures == 0 else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
