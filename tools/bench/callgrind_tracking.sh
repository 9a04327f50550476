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
bench="$build/bin/bench_tracking"
events="${1:-200}"
shift || true
noises=("$@")
[ ${#noises[@]} -gt 0 ] || noises=(0 1 2 5 10 20)
command -v valgrind >/dev/null || { echo "callgrind_tracking: valgrind is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "callgrind_tracking: no $bench; build the project first" >&2; exit 1; }
case "$events" in ''|*[!0-9]*) echo "callgrind_tracking: events must be a positive number" >&2; exit 2;; esac
[ "$events" -gt 0 ] || { echo "callgrind_tracking: events must be a positive number" >&2; exit 2; }
db_args=()
[ -z "${BENCH_DB:-}" ] || db_args=(--db "$BENCH_DB")
work="${KEEP_DIR:-$(mktemp -d)}"
mkdir -p "$work"
[ -n "${KEEP_DIR:-}" ] || trap 'rm -rf "$work"' EXIT

# inclusive instructions of the first function whose name matches $2 in the
# annotation $1 (0 when none does)
inclusive() {
  awk -v pat="$2" '$0 ~ pat { gsub(",", "", $1); print $1; found = 1; exit } END { if (!found) print 0 }' "$1"
}

printf '%-24s' "noise hits per plane"
for n in "${noises[@]}"; do printf ' %11s' "$n"; done
printf '  unit\n'
declare -A figure
stages=(clear decode search roads fits 3d total)
for n in "${noises[@]}"; do
  out="$work/callgrind.$n"
  log="$work/bench.$n.log"
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" --instr-atstart=no \
       "$bench" "${db_args[@]}" --chamber-only "$n" "$events" >"$log" 2>&1; then
    echo "callgrind_tracking: bench_tracking --chamber-only $n failed; see $log" >&2
    exit 1
  fi
  nev=$(sed -n 's/^chamber-only: \([0-9]*\) events.*/\1/p' "$log")
  [ -n "$nev" ] && [ "$nev" -gt 0 ] || { echo "callgrind_tracking: no events counted; see $log" >&2; exit 1; }
  ann="$work/annotate.$n"
  callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$ann" 2>/dev/null
  total=$(awk '/^totals:/ { print $2; exit }' "$out")
  if [ "${total:-0}" -eq 0 ]; then
    echo "callgrind_tracking: nothing counted; was bench_tracking built with valgrind's callgrind.h?" >&2
    exit 1
  fi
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
for s in "${stages[@]}"; do
  printf '%-24s' "${label[$s]}"
  for n in "${noises[@]}"; do printf ' %11s' "${figure[$s,$n]}"; done
  printf '  instructions/event\n'
done
