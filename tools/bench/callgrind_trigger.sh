#!/usr/bin/env bash
# Instructions per event of the trigger plane's per-event work (decode of
# both planes, coarse processing with the dE/E pairing, fine processing with
# the track matching), counted by callgrind over the events bench_trigger
# times:
#
#   tools/bench/callgrind_trigger.sh [events=2000] [hits per plane...=1 5 20]
#
# For each hit count it runs "bench_trigger --count", which counts only its
# second pass over the events (the first fills the storage the plane reuses),
# and prints the instructions per event in total and by stage.
# BUILD_DIR chooses the build (default: build/ of this checkout); KEEP_DIR
# keeps the callgrind files there.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$top/build}"
bench="$build/bin/bench_trigger"
events="${1:-2000}"
shift || true
hits=("$@")
[ ${#hits[@]} -gt 0 ] || hits=(1 5 20)
command -v valgrind >/dev/null || { echo "callgrind_trigger: valgrind is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "callgrind_trigger: no $bench; build the project first" >&2; exit 1; }
case "$events" in ''|*[!0-9]*|0) echo "callgrind_trigger: events must be a positive number" >&2; exit 2;; esac
work="${KEEP_DIR:-$(mktemp -d)}"
mkdir -p "$work"
[ -n "${KEEP_DIR:-}" ] || trap 'rm -rf "$work"' EXIT

# inclusive instructions of the first function whose name matches $2 in the
# annotation $1 (0 when none does)
inclusive() {
  awk -v pat="$2" '$0 ~ pat { gsub(",", "", $1); print $1; found = 1; exit } END { if (!found) print 0 }' "$1"
}

printf '%-24s' "hits per plane"
for n in "${hits[@]}"; do printf ' %9s' "$n"; done
printf '  unit\n'
declare -A figure
stages=(decode coarse fine total)
for n in "${hits[@]}"; do
  out="$work/callgrind.$n"
  log="$work/bench.$n.log"
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" --instr-atstart=no \
       "$bench" --count "$n" "$events" >"$log" 2>&1; then
    echo "callgrind_trigger: bench_trigger --count $n failed; see $log" >&2
    exit 1
  fi
  nev=$(sed -n 's/^count: \([0-9]*\) events.*/\1/p' "$log")
  [ -n "$nev" ] && [ "$nev" -gt 0 ] || { echo "callgrind_trigger: no events counted; see $log" >&2; exit 1; }
  ann="$work/annotate.$n"
  callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$ann" 2>/dev/null
  total=$(awk '/^totals:/ { print $2; exit }' "$out")
  if [ "${total:-0}" -eq 0 ]; then
    echo "callgrind_trigger: nothing counted; was bench_trigger built with valgrind's callgrind.h?" >&2
    exit 1
  fi
  figure[decode,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::Decode\(') / nev ))
  figure[coarse,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::CoarseProcess\(') / nev ))
  figure[fine,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::FineProcess\(') / nev ))
  figure[total,$n]=$((total / nev))
done
declare -A label=([decode]="decode (both planes)" [coarse]="coarse + pairing" [fine]="fine + track match"
                  [total]="trigger plane total")
for s in "${stages[@]}"; do
  printf '%-24s' "${label[$s]}"
  for n in "${hits[@]}"; do printf ' %9s' "${figure[$s,$n]}"; done
  printf '  instructions/event\n'
done
