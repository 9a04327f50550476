# Shared by callgrind_tracking.sh and callgrind_trigger.sh (sourced, not
# run): the checks, the counted run of a benchmark under callgrind and the
# table of instructions per event.  The sourcing script sets `tool` (its
# name, for messages) and `bench` (the benchmark program) first.

# Checks valgrind, the benchmark and the event count $1; makes the work
# directory (KEEP_DIR keeps it, otherwise it goes at exit).
callgrind_setup() {
  command -v valgrind >/dev/null || { echo "$tool: valgrind is not installed" >&2; exit 1; }
  [ -x "$bench" ] || { echo "$tool: no $bench; build the project first" >&2; exit 1; }
  case "$1" in ''|*[!0-9]*|0) echo "$tool: events must be a positive number" >&2; exit 2;; esac
  [ "$1" -gt 0 ] || { echo "$tool: events must be a positive number" >&2; exit 2; }
  work="${KEEP_DIR:-$(mktemp -d)}"
  mkdir -p "$work"
  [ -n "${KEEP_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
}

# inclusive instructions of the first function whose name matches $2 in the
# annotation $1 (0 when none does)
inclusive() {
  awk -v pat="$2" '$0 ~ pat { gsub(",", "", $1); print $1; found = 1; exit } END { if (!found) print 0 }' "$1"
}

# callgrind_count LABEL LOGKEY ARGS...: runs the benchmark with ARGS under
# callgrind, the benchmark switching the instrumentation on for the pass it
# counts.  Sets nev (the events that pass counted, from the benchmark's line
# "LOGKEY: N events"), ann (the inclusive annotation) and total (every
# instruction counted).  LABEL names the run in the file names.
callgrind_count() {
  local label="$1" key="$2"
  shift 2
  local out="$work/callgrind.$label" log="$work/bench.$label.log"
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" --instr-atstart=no \
       "$bench" "$@" >"$log" 2>&1; then
    echo "$tool: $(basename "$bench") $* failed; see $log" >&2
    exit 1
  fi
  nev=$(sed -n "s/^$key: \\([0-9]*\\) events.*/\\1/p" "$log")
  [ -n "$nev" ] && [ "$nev" -gt 0 ] || { echo "$tool: no events counted; see $log" >&2; exit 1; }
  ann="$work/annotate.$label"
  callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$ann" 2>/dev/null
  total=$(awk '/^totals:/ { print $2; exit }' "$out")
  if [ "${total:-0}" -eq 0 ]; then
    echo "$tool: nothing counted; was $(basename "$bench") built with valgrind's callgrind.h?" >&2
    exit 1
  fi
}

# print_table HEADING WIDTH LEVEL...: one row per entry of `stages` (named
# by `label`), one column of `figure[stage,level]` per level
print_table() {
  local heading="$1" width="$2" s n
  shift 2
  printf '%-24s' "$heading"
  for n in "$@"; do printf " %${width}s" "$n"; done
  printf '  unit\n'
  for s in "${stages[@]}"; do
    printf '%-24s' "${label[$s]}"
    for n in "$@"; do printf " %${width}s" "${figure[$s,$n]}"; done
    printf '  instructions/event\n'
  done
}
