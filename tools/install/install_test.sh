#!/usr/bin/env bash
# Installs the build into a temporary prefix and works from there alone, as
# a user of the install would: the installed corvane-evgen writes a run, the
# installed corvane replays it with replay_phys and fills kinecount's
# histograms, and corvane-replay replays it once more.  The libraries the
# programs resolve and the headers the interpreter parsed in each corvane
# session must all be the prefix's, none of the build or source tree.
# Usage: install_test.sh <build directory> <source directory> [cmake]
set -euo pipefail
build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd -P)"
cmake="${3:-cmake}"
run=1001
events=300
ours=(libOxFramework libCorvane libCVNormAna libreplaykit libkinecount)

fail() { echo "install test: $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/corvane-install.XXXXXX")"
scratch="$(cd "$scratch" && pwd -P)"
trap 'rm -rf "$scratch"' EXIT
case "$scratch/" in
  "$build"/*|"$source"/*) fail "the scratch directory $scratch must lie outside the build and source trees" ;;
esac
prefix="$scratch/prefix"
work="$scratch/run$run"

"$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; fail "cmake --install failed"; }

# a user's environment, not the test runner's: nothing points into the build
unset LD_LIBRARY_PATH ROOT_INCLUDE_PATH CORVANE_RAW_DATA_PATHS CORVANE_DB_DIR

for lib in "${ours[@]}"; do
  for file in "$lib.so" "${lib}_rdict.pcm" "$lib.rootmap"; do
    [ -f "$prefix/lib/$file" ] || fail "$file is not installed in $prefix/lib"
  done
done

# every installed program and library resolves our libraries in the prefix
for elf in "$prefix"/bin/* "$prefix"/lib/*.so; do
  resolved="$(ldd "$elf")"
  ! grep -q "not found" <<< "$resolved" || fail "$elf: $(grep 'not found' <<< "$resolved")"
  while read -r name path; do
    [ "$(realpath -m "$(dirname "$path")")" = "$prefix/lib" ] || fail "$elf takes $name from $path"
  done < <(sed -n -E 's/^\s*(lib(OxFramework|Corvane|CVNormAna|replaykit|kinecount)\.so) => (\S+).*/\1 \3/p' <<< "$resolved")
done

mkdir -p "$work"
# the generator's default source database is the prefix's sample set
"$prefix/bin/corvane-evgen" --run "$run" --events "$events" --out "$work" --all-noise \
  > "$scratch/evgen.log" 2>&1 \
  || { cat "$scratch/evgen.log"; fail "corvane-evgen failed"; }
cp "$prefix"/share/corvane/replay_phys.odef "$prefix"/share/corvane/replay_phys.cdef "$work"/
cd "$work"
export CORVANE_RAW_DATA_PATHS=. CORVANE_DB_DIR=DB

# Runs an entry point in the installed corvane (output in <name>.log and
# <name>.err) and checks that the session loaded our libraries from the
# prefix, parsed the headers named from the prefix and no file of the build
# or source tree (but ROOT's, which may live there).
# Usage: replay_from_prefix <name> <entry point> <header>...
replay_from_prefix() {
  local name="$1" line="$2" status=0
  shift 2
  # the interpreter's list of files comes last: it has a buffer of its own
  "$prefix/bin/corvane" -b -q -e "$line" \
    -e 'gSystem->ListLibraries(); std::cout << "ROOTSYS " << TROOT::GetRootSys() << std::endl;' \
    -e '.files' > "$name.log" 2> "$name.err" || status=$?
  [ "$status" -eq 0 ] || { tail -20 "$name.err"; fail "$line exited with $status"; }
  local lib loaded header file rootsys parsed
  for lib in "${ours[@]}"; do
    loaded="$(grep -E "^\S*/$lib\.so$" "$name.log")" || fail "$line: $lib was not loaded"
    [ "$(realpath -m "$(dirname "$loaded")")" = "$prefix/lib" ] || fail "$line: loaded $loaded"
  done
  rootsys="$(realpath -m "$(sed -n 's/^ROOTSYS //p' "$name.log")")"
  parsed="$(grep -E '^ /' "$name.log" | sed 's/^ //' | xargs realpath -m)"
  for header in "$@"; do
    grep -qxF "$prefix/include/corvane/$header" <<< "$parsed" || fail "$line: the installed $header was not parsed"
  done
  while read -r file; do
    case "$file" in
      "$prefix"/*|"$rootsys"/*) ;;
      "$build"/*|"$source"/*) fail "$line: the interpreter parsed $file" ;;
    esac
  done <<< "$parsed"
}

# Checks that tree "T" of a ROOT file holds every generated event and that
# most have a Corvane track (every generated proton is inside the acceptance).
check_tree() {
  local counts entries tracked
  counts="$("$prefix/bin/corvane" -b -q -e "TFile f(\"$1\"); auto t = f.Get<TTree>(\"T\");
    if (t) std::cout << \"T \" << t->GetEntries() << ' ' << t->GetEntries(\"CV.tr.n>0\") << std::endl;" \
    | sed -n 's/^T //p')"
  read -r entries tracked <<< "$counts"
  [ -n "$counts" ] || fail "no tree T in $1"
  [ "$entries" -eq "$events" ] || fail "tree T of $1 holds $entries events, not $events"
  [ $((2 * tracked)) -gt "$events" ] || fail "only $tracked of $events events of $1 have a Corvane track"
}

replay_from_prefix replay "replay_phys($run, -1)" replaykit.h TOxAnalyzer.h TOxCorvane.h
grep -qF "YOU JUST ANALYZED RUN number $run." replay.log || { tail -20 replay.log; fail "no end-of-run line"; }
check_tree "ROOTfiles/r58213_phys_$run.root"

replay_from_prefix kinecount "kinecount($run, -1)" kinecount.h
grep -qx "Number of entries: $events" kinecount.log || { cat kinecount.log; fail "kinecount did not read $events entries"; }

# corvane-replay runs with its defaults, which are the prefix's: the output
# definition, and the headers it parses (it starts itself again with them
# first in ROOT_INCLUDE_PATH).  Where strace can follow it, the headers it
# opened are checked like the interpreter's.
tracer=()
if command -v strace >/dev/null && strace -f -o /dev/null true 2>/dev/null; then
  # (a sanitizer build's leak check cannot run under ptrace)
  tracer=(env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
          strace -f -qq -e trace=open,openat -o "$scratch/replay.trace")
else
  echo "install test: strace cannot follow programs here; corvane-replay's headers are not checked"
fi
"${tracer[@]}" "$prefix/bin/corvane-replay" --run "$run" --raw . --db DB --out chamber.root \
  > chamber.log 2>&1 || { tail -20 chamber.log; fail "corvane-replay failed"; }
if [ ${#tracer[@]} -gt 0 ]; then
  opened="$(sed -n -E 's/.*open(at)?\(.*"([^"]+\.h)", [^)]*\) = [0-9]+.*/\2/p' "$scratch/replay.trace" |
            xargs -r realpath -m | sort -u)"
  grep -qxF "$prefix/include/corvane/TOxCorvane.h" <<< "$opened" \
    || fail "corvane-replay did not parse the installed TOxCorvane.h"
  while read -r file; do
    case "$file" in
      "$prefix"/*) ;;
      "$build"/*|"$source"/*) fail "corvane-replay parsed $file" ;;
    esac
  done <<< "$opened"
fi
check_tree chamber.root

echo "install test: $events events replayed from $prefix; libraries and headers from the prefix only"
