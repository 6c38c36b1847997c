#!/usr/bin/env bash
# Makes the sample music of gamedata/data/music: three short original loops
# synthesised with sox as Ogg Vorbis (the game's three tunes), and one small
# tracker module written by tools/make-module.py, so that both kinds of song
# have real data. Run from anywhere; the files are committed, so the build does
# not need sox.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/gamedata/data/music
mkdir -p "$out"
command -v sox >/dev/null || { echo "make-music: needs sox (apt-get install sox libsox-fmt-all)"; exit 1; }

# A chord progression of plucked notes over a soft pad, four bars each.
loop() {
  local name=$1; shift
  local parts=()
  for chord in "$@"; do
    sox -n -r 22050 -c 2 "$out/.part$((${#parts[@]})).wav" synth 1.5 pluck ${chord%%,*} pluck ${chord##*,} \
        sine ${chord%%,*} fade 0.02 1.5 0.3 vol 0.35
    parts+=("$out/.part$((${#parts[@]})).wav")
  done
  sox "${parts[@]}" -C 0 "$out/$name.ogg"
  rm -f "${parts[@]}"
}
loop music1 "C3,E4" "A2,C4" "F2,A3" "G2,B3"
loop music2 "D3,F4" "A2,E4" "B2,D4" "G2,B3"
loop music3 "E3,G4" "C3,E4" "D3,F4" "G2,D4"
python3 "$top/tools/make-module.py" "$out/tune.mod"

# Test data of the music tests: a short MP3 and a mono Ogg Vorbis file.
data=$top/tests/music/data
mkdir -p "$data"
sox -n -r 16000 -c 1 "$data/tone.mp3" synth 0.3 sine 440 vol 0.5
sox -n -r 11025 -c 1 "$data/mono.ogg" synth 0.5 sine 500 vol 0.5
ls -l "$out" "$data"
