#!/usr/bin/env bash
# Makes the sample music of gamedata/data/music: the game's three tunes,
# composed and synthesised by tools/make-tunes.py (each over a minute and a
# half, mixed as a ring so that its loop has no seam) and encoded with sox as
# Ogg Vorbis of a modest bitrate, and one small tracker module written by
# tools/make-module.py, so that both kinds of song have real data. sox runs in
# its repeatable mode, so a second run writes the same files. Run from
# anywhere; the files are committed, so the build does not need sox.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/gamedata/data/music
mkdir -p "$out"
command -v sox >/dev/null || { echo "make-music: needs sox (apt-get install sox libsox-fmt-base libsox-fmt-mp3)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/tools/make-tunes.py" "$work"
for tune in music1 music2 music3; do
  sox -R "$work/$tune.wav" -C -1 "$out/$tune.ogg"
done
python3 "$top/tools/make-module.py" "$out/tune.mod"

# Test data of the music tests: a short MP3 and a mono Ogg Vorbis file.
data=$top/tests/music/data
mkdir -p "$data"
sox -R -n -r 16000 -c 1 "$data/tone.mp3" synth 0.3 sine 440 vol 0.5
sox -R -n -r 11025 -c 1 "$data/mono.ogg" synth 0.5 sine 500 vol 0.5
ls -l "$out" "$data"
