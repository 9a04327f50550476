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
tool=callgrind_trigger
bench="$build/bin/bench_trigger"
# shellcheck source=callgrind_common.sh
source "$top/tools/bench/callgrind_common.sh"
events="${1:-2000}"
shift || true
hits=("$@")
[ ${#hits[@]} -gt 0 ] || hits=(1 5 20)
callgrind_setup "$events"

declare -A figure
stages=(decode coarse fine total)
for n in "${hits[@]}"; do
  callgrind_count "$n" count --count "$n" "$events"
  figure[decode,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::Decode\(') / nev ))
  figure[coarse,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::CoarseProcess\(') / nev ))
  figure[fine,$n]=$(( $(inclusive "$ann" 'TOxTriggerPlane::FineProcess\(') / nev ))
  figure[total,$n]=$((total / nev))
done
declare -A label=([decode]="decode (both planes)" [coarse]="coarse + pairing" [fine]="fine + track match"
                  [total]="trigger plane total")
print_table "hits per plane" 9 "${hits[@]}"
