#!/usr/bin/env bash
# The main job, a physicist's day on generated data: installs and builds
# what is missing, generates a run of the whole set-up (Corvane arm, left
# arm, decoder data, beam line, scalers; all noise sources on), replays it
# with replaykit's replay_phys in the interpreter (answers on standard
# input), fills the missing-mass histograms with kinecount, and prints the
# reconstruction summary and the fitted missing-mass peak against the
# generated missing mass.
# Usage: replay_demo.sh [work directory (default ./out)] [events (default 10000)]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/setup.sh" >/dev/null
build="${BUILD_DIR:-$top/build}"
out="${1:-$top/out}"
events="${2:-10000}"
run=1001
work="$out/run$run"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

echo "== generating $events events of run $run in $work"
"$build/bin/corvane-evgen" --run "$run" --events "$events" --out "$work" --all-noise \
  > "$work/evgen.log" 2>&1 || { cat "$work/evgen.log"; exit 1; }
grep -E "^  (raw data|data acquisition|time):" "$work/evgen.log" || true

# the replay works in the run's directory: raw data and DB/ from the
# generator, the output- and cut-definition files beside them
cp "$top"/scripts/replay_*.odef "$top"/scripts/replay_*.cdef "$work"/
cd "$work"
export CORVANE_RAW_DATA_PATHS=.

echo
echo "== replay_phys($run) through replaykit (answers: default event count)"
printf '\n' | "$build/bin/corvane" -b -q -e "replay_phys($run)" > replay.log 2> replay.err
grep -v -E '^[0-9]+ events read$|^tree:|^patterns =|^maxlinklen|^time =|^Filling tree' replay.log
echo "(messages of the replay: $(wc -l < replay.err) lines in $work/replay.err)"
grep -q "YOU JUST ANALYZED RUN number $run" replay.log || { tail -20 replay.err; exit 1; }

echo
echo "== kinecount($run) on the physics replay"
"$build/bin/corvane" -b -q -e "kinecount($run, -1)" > kinecount.log 2>&1 || { cat kinecount.log; exit 1; }
grep -E "^(Will analyze|Number of entries)" kinecount.log

echo
"$build/bin/corvane-physics-summary" "ROOTfiles/r58213_phys_$run.root" "truth_$run.root"
