#!/usr/bin/env bash
# The main job of the Corvane chamber replay: generates a small run with the
# event generator (raw-data segment, database, truth) and replays it through
# the analyzer with the arm "CV" (tree-search chamber "mwdc" and analytical
# optics "optics"), writing tree "T" with every "CV.*" variable, then prints
# the reconstruction summary against the truth.
# Usage: replay_main.sh [output directory (default ./out)] [events (default 2000)]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$top/build}"
out="${1:-$top/out}"
events="${2:-2000}"
run=1001
mkdir -p "$out"
"$build/bin/corvane-evgen" --run "$run" --events "$events" --out "$out/run$run" --random-hits=1 > "$out/evgen.log" 2>&1 || { cat "$out/evgen.log"; exit 1; }
echo "generated $events events: $out/run$run (log $out/evgen.log)"
"$build/bin/corvane-replay" --run "$run" --raw "$out/run$run" --db "$out/run$run/DB" \
  --out "$out/corvane_$run.root" --truth "$out/run$run/truth_$run.root" | grep -v '^\(tree:\|patterns =\|maxlinklen\|time =\|Filling tree\)'
