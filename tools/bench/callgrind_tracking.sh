#!/usr/bin/env bash
# Instructions per event of the Corvane chamber's per-event work, counted by
# callgrind over the same events that bench_tracking times (the frozen
# tracking reference's runs, or runs generated from its database):
#
#   tools/bench/callgrind_tracking.sh [events=200] [noise hits per plane...=0 1 2 5 10 20]
#
# For each noise level it runs "bench_tracking --chamber-only", counts only
# its second pass over the events (the first one fills the reused storage;
# bench_tracking switches the instrumentation on and off itself), and prints the instructions per event in total and by stage:
# clear, decode with hit patterns, tree search, roads, road fits, and the 3D
# match and fit (coarse tracking less the projections' own tracking).
# BUILD_DIR chooses the build (default: build/ of this checkout); BENCH_DB
# another database than the reference's (bench_tracking --db, e.g. db/sample);
# KEEP_DIR keeps the callgrind files there.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$top/build}"
tool=callgrind_tracking
bench="$build/bin/bench_tracking"
# shellcheck source=callgrind_common.sh
source "$top/tools/bench/callgrind_common.sh"
events="${1:-200}"
shift || true
noises=("$@")
[ ${#noises[@]} -gt 0 ] || noises=(0 1 2 5 10 20)
callgrind_setup "$events"
db_args=()
[ -z "${BENCH_DB:-}" ] || db_args=(--db "$BENCH_DB")

declare -A figure
stages=(clear decode search roads fits 3d total)
for n in "${noises[@]}"; do
  callgrind_count "$n" chamber-only "${db_args[@]}" --chamber-only "$n" "$events"
  clear=$(inclusive "$ann" 'Rindle::MWDC::Clear\(')
  decode=$(inclusive "$ann" 'Rindle::MWDC::Decode\(')
  coarse=$(inclusive "$ann" 'Rindle::MWDC::CoarseTrack\(')
  track=$(inclusive "$ann" 'Rindle::Projection::Track\(\)')
  search=$(inclusive "$ann" 'Rindle::Projection::SearchTree\(')
  roads=$(inclusive "$ann" 'Rindle::Projection::MakeRoads\(')
  fits=$(inclusive "$ann" 'Rindle::Projection::FitRoads\(')
  figure[clear,$n]=$((clear / nev))
  figure[decode,$n]=$((decode / nev))
  figure[search,$n]=$((search / nev))
  figure[roads,$n]=$((roads / nev))
  figure[fits,$n]=$((fits / nev))
  figure[3d,$n]=$(((coarse - track) / nev))
  figure[total,$n]=$((total / nev))
done
declare -A label=([clear]="clear" [decode]="decode + hit patterns" [search]="tree search" [roads]="roads"
                  [fits]="road fits" [3d]="3D match + fit" [total]="chamber total")
print_table "noise hits per plane" 11 "${noises[@]}"
