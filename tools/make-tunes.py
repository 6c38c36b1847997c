#!/usr/bin/env python3
"""Composes and synthesises the game's three tunes as 16-bit stereo WAV files
at 22050 Hz; tools/make-music.sh encodes them as Ogg Vorbis.

Each tune is a small piece of our own: a chord progression in sections (an
opening, a theme, the theme again, a middle part, the theme once more and a
close that leads back to the opening), a melody made from a motif that follows
the chords, plucked arpeggios, a bass line, a soft pad and, for the festive
tune, light percussion. Everything is drawn from a fixed seed, so a run gives
the same samples every time.

The piece is mixed into a ring: a note (or an echo) that rings past the end of
the last bar goes on at the start of the first, exactly as it sounds when the
player loops the song, so the loop has no seam.

Usage: make-tunes.py <out folder>   (writes music1.wav, music2.wav, music3.wav)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# Scales as semitone steps from the key's root.
MAJOR = (0, 2, 4, 5, 7, 9, 11)
MINOR = (0, 2, 3, 5, 7, 8, 10)
DORIAN = (0, 2, 3, 5, 7, 9, 10)


class Random:
    """A small linear congruential generator, so that the tunes depend on no
    library's random numbers."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def uniform(self):
        return self.next() / 4294967296.0

    def choice(self, items):
        return items[self.next() % len(items)]


def freq(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


# ------------------------------------------------------------------ voices

_note_cache = {}


def render(voice, midi, seconds):
    """The mono samples of one note of a voice, cached: tunes repeat notes."""
    key = (voice, midi, round(seconds * RATE))
    if key in _note_cache:
        return _note_cache[key]
    f = freq(midi)
    n = int(seconds * RATE)
    two_pi = 2.0 * math.pi
    out = [0.0] * n
    if voice == "pluck":
        # A harp-like string: bright partials that die away faster than the fundamental.
        partials = ((1, 1.0, 2.2), (2, 0.45, 3.5), (3, 0.22, 5.5), (4, 0.12, 8.0), (5, 0.06, 11.0))
        for k, amp, decay in partials:
            if f * k > RATE / 2.2:
                continue
            w = two_pi * f * k / RATE
            d = math.exp(-decay / RATE)
            env = amp
            for i in range(n):
                out[i] += env * math.sin(w * i)
                env *= d
    elif voice == "bell":
        # A soft bell: a few inharmonic partials with a long ring.
        partials = ((1.0, 1.0, 1.6), (2.01, 0.35, 2.6), (3.02, 0.18, 4.0), (4.2, 0.08, 6.0))
        for k, amp, decay in partials:
            w = two_pi * f * k / RATE
            d = math.exp(-decay / RATE)
            env = amp
            for i in range(n):
                out[i] += env * math.sin(w * i)
                env *= d
    elif voice == "flute":
        # A breathy wind tone with a gentle vibrato that sets in after the attack.
        w = two_pi * f / RATE
        vib = two_pi * 5.0 / RATE
        attack, release = int(0.05 * RATE), int(0.12 * RATE)
        phase = 0.0
        for i in range(n):
            depth = 0.004 * min(1.0, i / (0.3 * RATE))
            phase += w * (1.0 + depth * math.sin(vib * i))
            env = min(1.0, i / attack) * min(1.0, (n - i) / release)
            out[i] = env * (math.sin(phase) + 0.18 * math.sin(2 * phase) + 0.08 * math.sin(3 * phase))
    elif voice == "bass":
        w = two_pi * f / RATE
        d = math.exp(-2.5 / RATE)
        env = 1.0
        release = int(0.05 * RATE)
        for i in range(n):
            tail = min(1.0, (n - i) / release, i / 40.0)
            out[i] = env * tail * (math.sin(w * i) + 0.3 * math.sin(2 * w * i) + 0.1 * math.sin(3 * w * i))
            env *= d
    elif voice == "pad":
        # Two slightly detuned soft saws (four harmonics each), slow to swell and to fade.
        attack, release = int(0.6 * RATE), int(0.8 * RATE)
        for detune in (0.997, 1.003):
            for k in range(1, 5):
                w = two_pi * f * detune * k / RATE
                amp = 0.5 / k
                for i in range(n):
                    out[i] += amp * math.sin(w * i)
        for i in range(n):
            out[i] *= min(1.0, i / attack) * min(1.0, (n - i) / release)
    else:
        raise ValueError(voice)
    _note_cache[key] = out
    return out


def noise_burst(rng, seconds, bright):
    """A short burst of noise, smoothed once (dull) or differenced (bright)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    last = 0.0
    for i in range(n):
        white = rng.uniform() * 2.0 - 1.0
        v = white - last if bright else 0.5 * (white + last)
        last = white
        out[i] = v * math.exp(-i / (0.25 * n))
    return out


def thump(seconds):
    """A soft low drum: a falling sine."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * (55.0 + 60.0 * math.exp(-t * 30.0)) / RATE
        out[i] = math.sin(phase) * math.exp(-t * 12.0)
    return out


class Ring:
    """The stereo mix of a whole loop; samples past the end wrap to the start."""

    def __init__(self, frames):
        self.n = frames
        self.left = [0.0] * frames
        self.right = [0.0] * frames

    def add(self, start, samples, gain, pan):
        """Adds mono samples at a frame, panned (-1 left .. 1 right)."""
        gl = gain * math.cos((pan + 1.0) * math.pi / 4.0)
        gr = gain * math.sin((pan + 1.0) * math.pi / 4.0)
        pos = start % self.n
        i = 0
        while i < len(samples):
            take = min(len(samples) - i, self.n - pos)
            part = samples[i:i + take]
            self.left[pos:pos + take] = [a + gl * b for a, b in zip(self.left[pos:pos + take], part)]
            self.right[pos:pos + take] = [a + gr * b for a, b in zip(self.right[pos:pos + take], part)]
            i += take
            pos = 0

    def echo(self, delay_l, delay_r, feedback, mix):
        """A crossed stereo echo run around the ring until it has settled, so
        that the echoes of the last bars sound over the first ones."""
        n = self.n
        dl, dr = int(delay_l * RATE), int(delay_r * RATE)
        wet_l, wet_r = [0.0] * n, [0.0] * n
        # Each pass feeds the echoes of the one before; a few passes make the
        # ring's echo what it is in the middle of a looping song.
        for _ in range(4):
            new_l = [self.left[i] + feedback * wet_r[i - dl] for i in range(n)]
            new_r = [self.right[i] + feedback * wet_l[i - dr] for i in range(n)]
            wet_l = [new_l[i - dl] for i in range(n)]
            wet_r = [new_r[i - dr] for i in range(n)]
        self.left = [a + mix * b for a, b in zip(self.left, wet_l)]
        self.right = [a + mix * b for a, b in zip(self.right, wet_r)]

    def write(self, path, peak=0.82):
        top = max(max(abs(v) for v in self.left), max(abs(v) for v in self.right))
        scale = peak * 32767.0 / top
        frames = bytearray()
        for a, b in zip(self.left, self.right):
            frames += struct.pack("<hh", int(round(a * scale)), int(round(b * scale)))
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(bytes(frames))


# ------------------------------------------------------------------ the music


class Tune:
    def __init__(self, name, seed, root, scale, bpm, beats, sections, melody_voice, arp_voice,
                 arp_pattern, percussion=False, melody_octave=0):
        self.name, self.seed, self.root, self.scale = name, seed, root, scale
        self.bpm, self.beats = bpm, beats
        self.sections = sections
        self.melody_voice, self.arp_voice, self.arp_pattern = melody_voice, arp_voice, arp_pattern
        self.percussion, self.melody_octave = percussion, melody_octave
        self.beat_frames = RATE * 60 // bpm
        assert self.beat_frames * bpm == RATE * 60, "a beat must be a whole number of frames"

    def pitch(self, degree, octave=0):
        """The MIDI note of a scale degree (degree 0 is the root; any integer)."""
        o, d = divmod(degree, len(self.scale))
        return self.root + 12 * (o + octave) + self.scale[d]

    def chord(self, degree):
        return [degree, degree + 2, degree + 4]


def melody_for(tune, rng, bars, motif_rhythm, high):
    """(start beat, length in beats, degree) of a melody over the chords of
    the bars: the motif's rhythm in every bar, strong beats on chord tones,
    the others stepping through the scale, a long note closing each phrase."""
    notes = []
    degree = 7 + (2 if high else 0)
    for b, chord_degree in enumerate(bars):
        tones = [t + 7 * o for t in tune.chord(chord_degree) for o in (0, 1, 2)]
        last_of_phrase = b % 4 == 3
        rhythm = [(0.0, float(tune.beats))] if last_of_phrase else motif_rhythm
        for start, length in rhythm:
            strong = start == int(start) and int(start) % 2 == 0
            if strong or last_of_phrase:
                # The nearest chord tone, kept in a singing range.
                target = degree + rng.choice((-2, -1, 0, 1, 2))
                degree = min(tones, key=lambda t: (abs(t - target), t))
            else:
                degree += rng.choice((-1, 1, 1, -2, 2, 0))
            low, top = (7, 14) if not high else (9, 16)
            while degree < low:
                degree += 2
            while degree > top:
                degree -= 2
            notes.append((b * tune.beats + start, length, degree))
    return notes


def compose(tune):
    rng = Random(tune.seed)
    bars = [chord for section in tune.sections for chord in section[1]]
    total_beats = len(bars) * tune.beats
    ring = Ring(total_beats * tune.beat_frames)
    bf = tune.beat_frames
    sec_per_beat = 60.0 / tune.bpm

    def at(beat):
        return int(round(beat * bf))

    # Pad: the chord of each bar, held, low and wide.
    for b, degree in enumerate(bars):
        for i, d in enumerate(tune.chord(degree)):
            ring.add(at(b * tune.beats), render("pad", tune.pitch(d, -1), (tune.beats + 0.8) * sec_per_beat),
                     0.035, (-0.6, 0.0, 0.6)[i])

    # Bass: the root on the first beat, the fifth half-way through the bar.
    for b, degree in enumerate(bars):
        ring.add(at(b * tune.beats), render("bass", tune.pitch(degree, -2), sec_per_beat * tune.beats * 0.6), 0.32, 0.0)
        if tune.beats == 4:
            ring.add(at(b * tune.beats + 2), render("bass", tune.pitch(degree + 4, -2), sec_per_beat * 1.8), 0.22, 0.0)
        else:
            ring.add(at(b * tune.beats + 2), render("bass", tune.pitch(degree + 4, -2), sec_per_beat * 0.9), 0.18, 0.0)

    # Arpeggios: the pattern's chord tones on the half beats, rising and falling.
    section_starts = []
    bar = 0
    for label, chords in tune.sections:
        section_starts.append((bar, label, len(chords)))
        bar += len(chords)
    for b, degree in enumerate(bars):
        tones = tune.chord(degree) + [degree + 7]
        for step, index in enumerate(tune.arp_pattern):
            beat = b * tune.beats + step * 0.5
            if beat >= (b + 1) * tune.beats:
                break
            pan = -0.5 + 0.25 * (index % 4)
            ring.add(at(beat), render(tune.arp_voice, tune.pitch(tones[index % 4]), 1.6), 0.11, pan)

    # Melody: a motif per section kind, the theme sections sharing theirs.
    themes = {}
    for start_bar, label, count in section_starts:
        if label == "open" or label == "close":
            continue
        kind = label.rstrip("'")
        if kind not in themes:
            motifs = {4: [[(0, 1), (1, 0.5), (1.5, 0.5), (2, 1.5), (3.5, 0.5)],
                          [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1)],
                          [(0, 0.5), (0.5, 0.5), (1, 1), (2, 2)]],
                      3: [[(0, 1), (1, 1), (2, 1)],
                          [(0, 2), (2, 1)],
                          [(0, 1.5), (1.5, 0.5), (2, 1)]]}[tune.beats]
            themes[kind] = (rng.choice(motifs), rng.next())
        rhythm, seed = themes[kind]
        phrase_rng = Random(seed + (1 if label.endswith("'") else 0))
        line = melody_for(tune, phrase_rng, bars[start_bar:start_bar + count], rhythm, kind == "B")
        for beat, length, degree in line:
            seconds = length * sec_per_beat * (0.95 if tune.melody_voice == "flute" else 2.2)
            ring.add(at(start_bar * tune.beats + beat),
                     render(tune.melody_voice, tune.pitch(degree, tune.melody_octave), seconds), 0.2, 0.15)

    # Percussion: a soft drum on the strong beats and a shaker between them.
    if tune.percussion:
        drum = thump(0.4)
        for b in range(len(bars)):
            for beat in range(0, tune.beats, 2):
                ring.add(at(b * tune.beats + beat), drum, 0.3, 0.0)
            for half in range(tune.beats * 2):
                if half % 2 == 1:
                    ring.add(at(b * tune.beats + half * 0.5), noise_burst(rng, 0.06, True), 0.05, 0.3)

    ring.echo(sec_per_beat * 0.75, sec_per_beat * 1.0, 0.35, 0.22)
    return ring


# Chord progressions as scale degrees, one per bar.
TUNES = [
    # The title's tune: a calm waltz in C major by the river.
    Tune("music1", 1101, 60, MAJOR, 84, 3,
         [("open", [0, 3, 0, 4]),
          ("A", [0, 5, 3, 4, 0, 5, 1, 4]),
          ("A'", [0, 5, 3, 4, 0, 3, 4, 0]),
          ("B", [3, 4, 2, 5, 3, 4, 1, 4]),
          ("A'", [0, 5, 3, 4, 0, 3, 4, 0]),
          ("B'", [3, 4, 2, 5, 1, 3, 4, 4]),
          ("close", [0, 3, 1, 4])],
         "flute", "pluck", [0, 1, 2, 3, 2, 1]),
    # The ending's tune: a festive dance in D dorian with a drum.
    Tune("music2", 2202, 62, DORIAN, 105, 4,
         [("open", [0, 6, 0, 6]),
          ("A", [0, 3, 6, 0, 0, 3, 4, 4]),
          ("A'", [0, 3, 6, 0, 2, 3, 6, 0]),
          ("B", [2, 3, 0, 4, 2, 3, 6, 4]),
          ("A'", [0, 3, 6, 0, 2, 3, 6, 0]),
          ("B'", [2, 3, 0, 4, 5, 3, 6, 6]),
          ("close", [0, 3, 6, 6])],
         "bell", "pluck", [0, 2, 1, 3, 2, 1, 3, 2], percussion=True),
    # The intro's tune: a hopeful air in E minor.
    Tune("music3", 3303, 64, MINOR, 90, 4,
         [("open", [0, 5, 3, 4]),
          ("A", [0, 5, 2, 6, 0, 5, 3, 4]),
          ("A'", [0, 5, 2, 6, 3, 4, 0, 0]),
          ("B", [5, 2, 6, 0, 5, 3, 4, 4]),
          ("A'", [0, 5, 2, 6, 3, 4, 0, 0]),
          ("close", [5, 3, 6, 4])],
         "flute", "pluck", [0, 1, 2, 1, 3, 1, 2, 1], melody_octave=-1),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-tunes.py <out folder>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for tune in TUNES:
        ring = compose(tune)
        ring.write(os.path.join(out, tune.name + ".wav"))
        print("%s: %.1f s" % (tune.name, ring.n / RATE))


if __name__ == "__main__":
    main()
