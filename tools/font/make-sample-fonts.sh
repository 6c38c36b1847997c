#!/usr/bin/env bash
# Makes the sample game's bitmap fonts in gamedata/data/fonts/ from the DejaVu
# faces of fonts-dejavu-core. Usage: tools/font/make-sample-fonts.sh <kitefont>
set -euo pipefail
kitefont=${1:?usage: make-sample-fonts.sh <path of kitefont>}
top=$(cd "$(dirname "$0")/../.." && pwd)
faces=/usr/share/fonts/truetype/dejavu
out=$top/gamedata/data/fonts
mkdir -p "$out"
"$kitefont" descriptor "$faces/DejaVuSans.ttf" 16 "$out/main16" --shadow 1,1
"$kitefont" descriptor "$faces/DejaVuSerif-Bold.ttf" 32 "$out/title32" --outline --glow glow --point-size 32
"$kitefont" descriptor "$faces/DejaVuSans-Bold.ttf" 40 "$out/text_big40"
"$kitefont" widthtable "$faces/DejaVuSans.ttf" 12 "$out/small12"
