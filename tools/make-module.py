#!/usr/bin/env python3
"""Writes a small original four-channel tracker module (ProTracker "M.K."
layout) for the sample game data: two synthesised instruments, a bass line and
a melody over four orders. Usage: make-module.py <out.mod>"""
import math
import struct
import sys

ROWS = 64


def instrument(kind, length):
    """8-bit signed sample data of one waveform cycle repeated."""
    data = bytearray()
    period = 32
    for i in range(length):
        phase = (i % period) / period
        if kind == "square":
            v = 60 if phase < 0.5 else -60
        else:  # triangle
            v = int(100 * (4 * phase - 1 if phase < 0.5 else 3 - 4 * phase))
        data.append(v & 0xFF)
    return bytes(data)


# Amiga periods of the notes used (octave 2 and 3).
PERIODS = {"C2": 428, "D2": 381, "E2": 339, "F2": 320, "G2": 285, "A2": 254, "B2": 226,
           "C3": 214, "D3": 190, "E3": 170, "G3": 143, "A3": 127}


def cell(note, sample, effect=0, param=0):
    if note is None:
        return bytes(4)
    period = PERIODS[note]
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  ((sample & 0x0F) << 4) | effect, param])


def pattern(bass, melody):
    rows = []
    for r in range(ROWS):
        b = bass[(r // 8) % len(bass)] if r % 8 == 0 else None
        m = melody[(r // 4) % len(melody)] if r % 4 == 0 else None
        rows.append(cell(b, 1) + cell(m, 2) + bytes(8))
    return b"".join(rows)


def main():
    out = sys.argv[1]
    samples = [instrument("square", 64), instrument("triangle", 64)]
    header = b"Tamberlow tune".ljust(20, b"\0")
    for i in range(31):
        if i < len(samples):
            name = (b"square" if i == 0 else b"triangle").ljust(22, b"\0")
            words = len(samples[i]) // 2
            # length, finetune, volume, loop start, loop length (in words)
            header += name + struct.pack(">HBBHH", words, 0, 48, 0, words)
        else:
            header += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    orders = [0, 1, 0, 2]
    header += bytes([len(orders), 127]) + bytes(orders + [0] * (128 - len(orders))) + b"M.K."
    patterns = [
        pattern(["C2", "G2", "A2", "F2"], ["E3", "G3", "A3", "G3", "E3", "D3", "C3", "D3"]),
        pattern(["A2", "F2", "C2", "G2"], ["C3", "E3", "G3", "E3", "A3", "G3", "E3", "D3"]),
        pattern(["F2", "G2", "C2", "C2"], ["A3", "G3", "E3", "D3", "C3", "D3", "E3", "C3"]),
    ]
    with open(out, "wb") as f:
        f.write(header + b"".join(patterns) + b"".join(samples))


if __name__ == "__main__":
    main()
