#!/usr/bin/env bash
# Makes the sample sound effects of gamedata/data/sounds with sox: short
# synthesised effects for every sound the program plays by a fixed id. Most
# are 16-bit WAV files; a few are Ogg Vorbis and Sun AU files, so that every
# reader of the sound loader has data to read. Run from anywhere; the files are
# committed, so the build does not need sox.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/gamedata/data/sounds
mkdir -p "$out"
command -v sox >/dev/null || { echo "make-sounds: needs sox (apt-get install sox libsox-fmt-all)"; exit 1; }

wav() { sox -n -r 22050 -c 1 -b 16 -e signed "$out/$1.wav" "${@:2}"; }
ogg() { sox -n -r 44100 -c 2 "$out/$1.ogg" "${@:2}"; }
mulaw() { sox -n -r 8000 -c 1 -e u-law "$out/$1.au" "${@:2}"; }
linear8() { sox -n -r 11025 -c 1 -b 8 -e signed "$out/$1.au" "${@:2}"; }

wav btn_down          synth 0.06 sine 880 fade 0 0.06 0.05 vol 0.6
wav btn_over          synth 0.04 sine 1320 fade 0 0.04 0.03 vol 0.3
wav ispy_hit          synth 0.25 pluck 1046 fade 0 0.25 0.2 vol 0.7
wav stat02            synth 0.25 sine 600-180 fade 0 0.25 0.1 vol 0.6
wav m3_thaw           synth 0.4 sine 300-1200 tremolo 18 60 fade 0 0.4 0.15 vol 0.5
wav m3_unblock        synth 0.18 square 220 fade 0 0.18 0.1 vol 0.3
wav town_build        synth 0.3 brownnoise fade 0 0.3 0.25 vol 0.5
wav town_sawmill      synth 0.35 sawtooth 140 tremolo 12 80 fade 0 0.35 0.1 vol 0.35
wav town_brickyard    synth 0.2 square 90 fade 0 0.2 0.15 vol 0.35
ogg region_complete   synth 0.8 pluck 523 pluck 659 fade 0 0.8 0.4 vol 0.6
ogg objective_complete synth 0.6 pluck 784 pluck 1046 fade 0 0.6 0.3 vol 0.6
mulaw town_smeltery   synth 0.3 pinknoise lowpass 900 fade 0 0.3 0.2 vol 0.6
mulaw town_mill       synth 0.3 sine 200-260 tremolo 6 50 fade 0 0.3 0.1 vol 0.5
linear8 town_smithy   synth 0.12 pluck 1760 fade 0 0.12 0.1 vol 0.7
linear8 town_bakery   synth 0.2 sine 660 tremolo 30 40 fade 0 0.2 0.1 vol 0.4
ls -l "$out"
