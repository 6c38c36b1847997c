#!/usr/bin/env bash
# Checks that includes in src/ run one way, from higher layers to lower ones:
#   platform <- util <- resources, script <- graphics, swtri, sound <- widgets
#   <- ui, scene <- campaign <- game <- screens <- app
# Folders of one layer may include each other. The one exception is the
# application object's header, app/KiteAppBase.h, which any layer may include.
# Tests, benchmarks and tools may include anything. Prints every upward include
# and fails when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

ranks='platform=0 util=1 resources=2 script=2 graphics=3 swtri=3 sound=3 widgets=4 ui=5 scene=5 campaign=6 game=7 screens=8 app=9'
exception=app/KiteAppBase.h

# file:line:text of every quoted include under src/.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src | awk -v ranks="$ranks" -v exception="$exception" '
BEGIN {
  n = split(ranks, pairs, " ")
  for (i = 1; i <= n; ++i) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] + 0 }
  bad = 0
}
{
  split($0, parts, ":")
  file = parts[1]; line = parts[2]
  split(file, path, "/"); from = path[2]
  if (!(from in rank)) {
    if (!(from in told)) print "layers: src/" from " is in no layer (add it to tools/check-layers.sh)"
    told[from] = 1; bad = 1; next
  }
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
  if (index(inc, "/") == 0) next                  # a header of the same folder
  if (index(inc, "..") > 0) {
    print "layers: " file ":" line ": relative include \"" inc "\" (name the folder instead)"; bad = 1; next
  }
  to = inc; sub(/\/.*$/, "", to)
  if (!(to in rank) || inc == exception) next
  if (rank[to] > rank[from]) {
    print "layers: " file ":" line ": " from " includes \"" inc "\" of the higher layer " to; bad = 1
  }
}
END {
  if (bad) exit 1
  print "layers: every include in src/ runs downward"
}'
