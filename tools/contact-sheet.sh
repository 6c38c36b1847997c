#!/usr/bin/env bash
# Lays the screenshots of a folder (the numbered PNGs the screens test saves,
# by default build/release/screens/campaign) side by side on one contact
# sheet, each under its file name, to look at what the player sees at every
# stage in one picture:
#
#   tools/contact-sheet.sh [folder] [sheet.png] [columns]
#
# The sheet goes to <folder>/../<album>-sheet.png unless named; 5 columns of
# pictures at half their size. Needs ImageMagick's montage (apt-get install
# imagemagick).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$top/build/release/screens/campaign}
folder=${folder%/}
sheet=${2:-$(dirname "$folder")/$(basename "$folder")-sheet.png}
columns=${3:-5}
if ! command -v montage >/dev/null; then
  echo "contact-sheet: needs ImageMagick's montage (apt-get install imagemagick)" >&2
  exit 1
fi
shopt -s nullglob
pictures=("$folder"/*.png)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "contact-sheet: no pictures in $folder (run the screens test first: ctest -R test_screens_e2e)" >&2
  exit 1
fi
montage -label "%t" "${pictures[@]}" -tile "${columns}x" -geometry 400x300+6+6 -pointsize 14 \
        -background '#303030' -fill white "$sheet"
echo "contact-sheet: ${#pictures[@]} pictures in $sheet"
