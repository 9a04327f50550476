#!/usr/bin/env bash
# Memory demonstration of the replay, run by hand (too long for the test
# suite): generates a run with every noise source of the event generator,
# replays it with corvane-replay while sampling the program's resident
# memory every few seconds, and checks that tree "T" holds every event of
# the run exactly once.
# Usage: tools/replay/memory_check.sh [output directory (default ./out/memcheck)] [events (default 200000)]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$top/build}"
out="${1:-$top/out/memcheck}"
events="${2:-200000}"
run=2001
mkdir -p "$out"
"$build/bin/corvane-evgen" --run "$run" --events "$events" --segment 50000 --all-noise \
  --out "$out/run$run" > "$out/evgen.log" 2>&1 || { cat "$out/evgen.log"; exit 1; }
echo "generated $events events with every noise source: $out/run$run"

"$build/bin/corvane-replay" --run "$run" --raw "$out/run$run" --db "$out/run$run/DB" \
  --out "$out/replay_$run.root" > "$out/replay.log" 2>&1 &
pid=$!
: > "$out/rss.txt"
start=$(date +%s)
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
  [ -n "$rss" ] && echo "$(( $(date +%s) - start )) $rss" >> "$out/rss.txt"
  sleep 5
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { tail -20 "$out/replay.log"; echo "replay failed ($status)"; exit 1; }
grep "^Run \|wrote" "$out/replay.log" || true

# resident memory: first sample after the set-up, the largest and the last one
awk 'NR == 1 { next } { n++; if (n == 1) first = $2; if ($2 > max) max = $2; last = $2; t = $1 }
     END { if (n) printf "resident memory: %.1f MB after the set-up, %.1f MB at most, %.1f MB at the end (%d s)\n",
           first / 1024, max / 1024, last / 1024, t }' "$out/rss.txt"

# every event of the run in tree "T" exactly once
"$top/.venv/bin/python" - "$out/replay_$run.root" "$events" 2> /dev/null <<'PY'
import sys
import ROOT
path, expected = sys.argv[1], int(sys.argv[2])
numbers = ROOT.RDataFrame("T", path).AsNumpy(["Event_Branch.fEvtNum"])["Event_Branch.fEvtNum"]
unique = set(int(n) for n in numbers)
ok = len(numbers) == expected and unique == set(range(1, expected + 1))
print(f"tree T: {len(numbers)} entries, {len(unique)} distinct event numbers, "
      f"every event 1..{expected} once: {'yes' if ok else 'NO'}")
sys.exit(0 if ok else 1)
PY
